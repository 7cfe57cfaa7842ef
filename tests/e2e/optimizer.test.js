'use strict';
// The optimiser over the real lightningcss and browserslist, reached through the test-only
// probe addon: what the engine hands the library and how the library's failures come back.

const test = require('node:test');
const assert = require('node:assert/strict');
const lightningcss = require('lightningcss');

const { probePath } = require('./helpers');

process.env.BROWSERSLIST_IGNORE_OLD_DATA = '1';
const probe = require(probePath);

test('sheets are minified and printed without a trailing line break', () => {
  const cases = [
    ['', [], ''],
    ['.a { color: red; }\n.b { color: red; }\n', [], '.a,.b{color:red}'],
    ['.x { margin: 0px 0px 0px 0px }', ['chrome 109'], '.x{margin:0}'],
  ];
  for (const [css, browsers, expected] of cases) {
    assert.deepEqual(probe.optimize(css, browsers), { css: expected }, css);
  }
});

test('the targets reach the minifier and the printer', () => {
  const cases = [
    // Old browsers keep the colour syntax they understand; no targets means modern syntax.
    ['a{color:rgba(255,0,0,.5)}', ['ie 11'], 'a{color:rgba(255,0,0,.5)}'],
    ['a{color:rgba(255,0,0,.5)}', ['op_mini all'], 'a{color:#ff000080}'],
    ['a{color:rgba(255,0,0,.5)}', [], 'a{color:#ff000080}'],
    // The lowest Safari version decides about the prefix.
    ['a{user-select:none}', ['safari 16.0', 'safari 9.1'], 'a{-webkit-user-select:none;user-select:none}'],
    ['a{user-select:none}', ['chrome 120'], 'a{user-select:none}'],
  ];
  for (const [css, browsers, expected] of cases) {
    assert.deepEqual(probe.optimize(css, browsers), { css: expected }, `${css} for ${browsers}`);
  }
});

test('the library gets fixed options and packed targets', () => {
  let seen;
  const spy = (options) => {
    seen = { ...options, code: options.code.toString() };
    return lightningcss.transform(options);
  };
  probe.optimize('a{}', ['and_chr 120', 'chrome 109', 'ios_saf 15.2-15.3', 'op_mini all'], spy);
  assert.deepEqual(seen, {
    filename: '',
    code: 'a{}',
    minify: true,
    errorRecovery: false,
    sourceMap: false,
    analyzeDependencies: false,
    unusedSymbols: [],
    include: 0,
    exclude: 0,
    targets: { chrome: 109 << 16, ios_saf: (15 << 16) | (2 << 8) },
  });
  probe.optimize('a{}', ['op_mini all'], spy);
  assert.equal('targets' in seen, false);
});

test('each failing stage has its own text, with the library\'s description and place', () => {
  const withDrafts = (options) => lightningcss.transform({ ...options, drafts: { customMedia: true } });
  const withDependencies = (options) => lightningcss.transform({ ...options, analyzeDependencies: true });
  const cases = [
    ['a{}\n.b{color:rgb(1,2,}', [], undefined,
      'Invalid input: Failed to parse CSS: Unexpected token CloseCurlyBracket at line 2, column 18'],
    ['.a{{}', [], undefined, 'Invalid input: Failed to parse CSS: Unexpected end of input at line 1, column 4'],
    ['@media (--small) { a { color: red } }', ['chrome 80'], withDrafts,
      'Invalid input: Failed to minify CSS: Custom media query --small is not defined at line 1, column 1'],
    ['.a{--x:url(a.png)}', [], withDependencies,
      "Invalid input: Failed to generate CSS: Ambiguous url('a.png') in custom property. Relative paths are resolved " +
      'from the location the var() is used, not where the custom property is defined. Use an absolute URL instead at line 1, column 8'],
    ['a{}', [], () => { throw new TypeError('no such option'); }, 'Invalid input: Failed to parse CSS: no such option'],
  ];
  for (const [css, browsers, transform, message] of cases) {
    assert.deepEqual(probe.optimize(css, browsers, transform), { error: message }, css);
  }
});

test('one bad rule fails the whole sheet: no error recovery', () => {
  const result = probe.optimize('.ok{color:red}\n.bad{color:red;;}}\n@media screen and {a{}}\n.x{', []);
  assert.deepEqual(Object.keys(result), ['error']);
  assert.match(result.error, /^Invalid input: Failed to parse CSS: /);
});

test('the resolver combines the lines into one query', () => {
  const cases = [
    [['safari 15.6', 'safari 16.0'], [['safari', '16.0'], ['safari', '15.6']]],
    [['# comment', '', 'ios_saf 15.2-15.3 # range', '   '], [['ios_saf', '15.2-15.3']]],
    [[], []],
  ];
  for (const [lines, expected] of cases) {
    assert.deepEqual(probe.resolve(lines), expected, lines.join('|'));
  }
  const notDead = probe.resolve(['last 2 Chrome versions', 'not dead']);
  assert.equal(notDead.length, 2);
  assert.ok(notDead.every(([name]) => name === 'chrome'));
  assert.deepEqual(probe.resolve(['not dead']), {
    error: 'Write any browsers query (for instance, `defaults`) before `not dead`',
  });
});
