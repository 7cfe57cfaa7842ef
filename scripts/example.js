#!/usr/bin/env node
// Runs a build of the example project: copies examples/basic to build/example (so the
// checked-in sources stay as they are), runs start('build') there and shows what it wrote.
'use strict';

const fs = require('node:fs');
const path = require('node:path');

const { root, buildDir } = require('./common');

const source = path.join(root, 'examples', 'basic');
const target = path.join(buildDir, 'example');

fs.rmSync(target, { recursive: true, force: true });
fs.cpSync(source, target, { recursive: true });
process.chdir(target);

require(path.join(root, 'index.js')).start(process.argv[2] || 'build');

const written = [];
const walk = (dir) => {
  for (const entry of fs.readdirSync(dir, { withFileTypes: true }).sort((a, b) => (a.name < b.name ? -1 : 1))) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) walk(full);
    else if (/\.css$/.test(entry.name) && full.includes(`${path.sep}dist${path.sep}`)) written.push(full);
    else if (entry.name === 'quorvane.lock.json') written.push(full);
  }
};
walk(target);
for (const file of written) {
  process.stdout.write(`--- ${path.relative(target, file)}\n${fs.readFileSync(file, 'utf8')}\n`);
}
const html = path.join(target, 'src', 'index.html');
const critical = fs.readFileSync(html, 'utf8').match(/<style data-quorvane-critical-css>.*?<\/style>/s);
if (critical) process.stdout.write(`--- src/index.html (injected)\n${critical[0]}\n`);
