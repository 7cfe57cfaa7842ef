// Every built-in animation template must be CSS that the real parser accepts without
// error recovery, and must minify to its keyframes and its placeholder rule.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { transform } = require('lightningcss');

const { readTemplates } = require('./animation_data');

const templates = readTemplates();

// Which names the table holds is checked by the unit tests; here, that the data files split
// into whole templates, so that the checks below see every one of them.
test('the data files split into one template per @keyframes line, each under a name of its own', () => {
  assert.ok(templates.length > 0);
  for (const t of templates) {
    assert.ok(t.name, `a template in ${t.file} does not start with its @keyframes line`);
    assert.equal(t.text.match(/^@keyframes /gm).length, 1, `${t.name} (${t.file}) runs into the next template`);
  }
  assert.equal(new Set(templates.map((t) => t.name)).size, templates.length);
});

test('every template parses and minifies without error recovery', () => {
  for (const t of templates) {
    let result;
    try {
      result = transform({ filename: 'a.css', code: Buffer.from(t.text), minify: true, errorRecovery: false });
    } catch (error) {
      assert.fail(`${t.name} (${t.file}): ${error.message}`);
    }
    assert.deepEqual(result.warnings, [], `${t.name} gave warnings`);
    const css = result.code.toString();
    assert.ok(css.startsWith(`@keyframes ${t.name}{`), `${t.name} minified to ${css}`);
    assert.match(css, new RegExp(`\\.QUORVANE_CSS_ANIMATION\\{[^}]*animation-name:${t.name}[;}]`), t.name);
  }
});

test('every declaration is one that the parser understands', () => {
  // Without error recovery a malformed rule fails the parse, but a known property with a
  // value it cannot read is kept as raw tokens; the visitor sees those as "unparsed".
  // The parser keeps the valid keyword "none" of the shadow properties that way too.
  const noneShadow = (declaration) =>
    ['text-shadow', 'box-shadow'].includes(declaration.value.propertyId?.property) &&
    declaration.value.value.length === 1 &&
    declaration.value.value[0].value?.type === 'ident' &&
    declaration.value.value[0].value.value === 'none';
  for (const t of templates) {
    const unread = [];
    transform({
      filename: 'a.css',
      code: Buffer.from(t.text),
      errorRecovery: false,
      visitor: {
        Declaration(declaration) {
          if (declaration.property === 'custom' || (declaration.property === 'unparsed' && !noneShadow(declaration))) {
            unread.push(declaration.value.propertyId?.property ?? declaration.value.name);
          }
        },
      },
    });
    assert.deepEqual(unread, [], `${t.name}: values not understood for ${unread.join(', ')}`);
  }
});
