'use strict';
// A class token whose value, focus or effect would break out of its rule (a stray quote, a comment
// opener, a terminator, a control character) is not a spell: the sheet holds exactly the
// rules it holds without that token.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const { makeTempDir, runNode, plain, successOutput, withoutElapsed, writeTree } = require('./helpers');

const GOOD = ['p=1rem', "q!content='a;b'--c=red;", 'm=0', 'md__c=blue', '{_>_a}c=green', 'bg-c=#fff'];

// Each bad token goes in the middle of the class list, and in front of every good one.
const BAD = ["c='", 'c=red/*', "content='x", 'c=a;b', 'md__w=1px}', 'c=red\u0001', "content='a\\'", 'hover{x:c=red', '{a{b}c=red'];

function build(t, files) {
  const dir = makeTempDir(t);
  writeTree(dir, {
    '.browserslistrc': 'defaults',
    'quorvane/config/quorvane.config.json': JSON.stringify({
      projects: [{ projectName: 'site', inputPaths: ['src'] }],
    }),
    ...files,
  });
  const result = runNode(`start('build');`, { cwd: dir, env: { NO_COLOR: '1' } });
  assert.equal(withoutElapsed(result.stdout), successOutput(plain));
  assert.equal(result.stderr, '');
  return {
    html: fs.readFileSync(path.join(dir, 'quorvane/dist/page.css'), 'utf8'),
    jsx: fs.readFileSync(path.join(dir, 'quorvane/dist/app.css'), 'utf8'),
  };
}

function sources(tokens) {
  const list = tokens.join(' ');
  return {
    'src/page.html': `<head></head><body class="${list}"></body>`,
    'src/app.jsx': `export const App = () => <div className="${list}" />;`,
  };
}

test('a bad token drops only itself: every other rule of the sheet is byte-identical', (t) => {
  const expected = build(t, sources(GOOD));
  assert.notEqual(expected.html, '');
  for (const bad of BAD) {
    const middle = [...GOOD.slice(0, 2), bad, ...GOOD.slice(2)];
    assert.deepEqual(build(t, sources(middle)), expected, JSON.stringify(bad));
    assert.deepEqual(build(t, sources([bad, ...GOOD])), expected, JSON.stringify(bad));
  }
});
