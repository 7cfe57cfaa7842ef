'use strict';
// The built-in animation templates as the data files hold them, for the tests that check
// each template: whole templates in file order, one empty line between two of them.

const fs = require('node:fs');
const path = require('node:path');

const dataDir = path.join(__dirname, '..', '..', 'src', 'animations', 'data');

// [{ file, name, text }]; name is undefined for a chunk that does not open with its
// "@keyframes name {" line.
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

module.exports = { readTemplates };
