// Every built-in animation template must be CSS that the real parser accepts without
// error recovery, and must minify to its keyframes and its placeholder rule.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { transform } = require('lightningcss');

const dataDir = path.join(__dirname, '..', '..', 'src', 'animations', 'data');

// A data file holds whole templates, one empty line between two of them.
function readTemplates() {
  const templates = [];
  for (const file of fs.readdirSync(dataDir).filter((name) => name.endsWith('.css')).sort()) {
    const text = fs.readFileSync(path.join(dataDir, file), 'utf8');
    for (const chunk of text.split(/(?<=\}\n)\n(?=@keyframes )/)) {
      const name = /^@keyframes ([a-z0-9-]+) \{\n/.exec(chunk)?.[1];
      templates.push({ file, name, text: chunk });
    }
  }
  return templates;
}

const templates = readTemplates();

test('the data files hold 730 templates with distinct names', () => {
  assert.equal(templates.length, 730);
  for (const t of templates) assert.ok(t.name, `a template in ${t.file} does not start with its @keyframes line`);
  assert.equal(new Set(templates.map((t) => t.name)).size, 730);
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
