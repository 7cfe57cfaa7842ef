'use strict';
// The lock file written by hand, as a stale, copied or crafted one would be: a build deletes
// only its own stale style sheets, and leaves everything else with a warning.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const { makeTempDir, runNode, plain, successOutput, withoutElapsed, writeTree } = require('./helpers');

function config(object) {
  return JSON.stringify(object, null, 2);
}

function build(dir) {
  const result = runNode(`start('build');`, { cwd: dir, env: { NO_COLOR: '1' } });
  return { ...result, stdout: withoutElapsed(result.stdout) };
}

function writeLock(dir, paths) {
  writeTree(dir, { 'quorvane/quorvane.lock.json': JSON.stringify({ paths }) });
}

function refused(paths) {
  return [...paths]
    .sort()
    .map((p) => `Warning: File ${p} is not a regular file inside the working directory or an output directory and was not deleted.\n`)
    .join('');
}

function assertKept(dir, files) {
  for (const [name, text] of Object.entries(files)) {
    assert.equal(fs.readFileSync(path.resolve(dir, name), 'utf8'), text, name);
  }
}

function listed(dir) {
  return JSON.parse(fs.readFileSync(path.join(dir, 'quorvane/quorvane.lock.json'), 'utf8')).paths;
}

test('a lock file listing project files, the configuration and .browserslistrc deletes none of them', (t) => {
  const dir = makeTempDir(t);
  const projectConfig = config({
    projects: [{ projectName: 'site', inputPaths: ['src'] }],
    // The working directory is the directory of a shared output.
    shared: [{ outputPath: 'theme.css', styles: ['m=0'] }],
    critical: [{ fileToInlinePaths: ['page.css'], styles: ['p=0'] }],
    lock: true,
  });
  const files = {
    '.browserslistrc': 'defaults',
    'NOTES.md': 'notes',
    'src/index.html': '<head></head><p class="c=red"></p>',
    'src/extra.css': '.x{}',
    'page.css': '<head></head>',
    'quorvane/config/quorvane.config.json': projectConfig,
    'quorvane/config/quorvane.brand.variables.json': '{"variables": {"brand": "red"}}',
    'quorvane/animations/spin.css': '@keyframes spin{}.QUORVANE_CSS_ANIMATION{animation-name:spin}',
  };
  writeTree(dir, { ...files, 'quorvane/dist/old.css': '.old{}', 'old-theme.css': '.old{}' });
  const kept = [
    'src/index.html', 'NOTES.md', 'quorvane/config/quorvane.config.json', '.browserslistrc',
    path.join(dir, 'src/extra.css'), 'page.css', 'quorvane/config/quorvane.brand.variables.json',
    'quorvane/animations/spin.css', 'quorvane/quorvane.lock.json',
  ];
  const stale = [path.join(dir, 'quorvane/dist/old.css'), 'old-theme.css'];
  writeLock(dir, [...kept, ...stale]);

  const result = build(dir);
  assert.equal(result.stdout, successOutput(plain, [
    "Loaded external variables from 'quorvane.brand.variables.json'",
    'External variable files were merged with configuration',
  ]));
  assert.equal(result.stderr, refused(kept));
  const { 'page.css': page, ...untouched } = files;
  assertKept(dir, untouched);
  assert.equal(fs.readFileSync(path.join(dir, 'page.css'), 'utf8'), '<head><style data-quorvane-critical-css>.p\\=0{padding:0}</style></head>');
  for (const p of stale) assert.equal(fs.existsSync(path.resolve(dir, p)), false, p);
  assert.deepEqual(listed(dir), [path.join(dir, 'quorvane/dist/extra.css'), path.join(dir, 'quorvane/dist/index.css'), 'theme.css']);
});

test('the directory of an absolute shared outputPath holds only its stale style sheets for deletion', (t) => {
  const dir = makeTempDir(t);
  const www = path.join(makeTempDir(t), 'srv', 'www');
  const site = {
    'index.html': '<html></html>',
    'img/logo.svg': '<svg></svg>',
    'img/old.css': '.img{}',
  };
  writeTree(www, { ...site, 'old.css': '.old{}' });
  writeTree(dir, {
    '.browserslistrc': 'defaults',
    'quorvane/config/quorvane.config.json': config({
      projects: [],
      shared: [{ outputPath: path.join(www, 'theme.css'), styles: ['m=0'] }],
      lock: true,
    }),
  });
  const kept = Object.keys(site).map((name) => path.join(www, name));
  writeLock(dir, [...kept, path.join(www, 'old.css')]);

  const result = build(dir);
  assert.equal(result.stdout, successOutput(plain));
  assert.equal(result.stderr, refused(kept));
  assertKept(www, site);
  assert.equal(fs.existsSync(path.join(www, 'old.css')), false);
  assert.equal(fs.readFileSync(path.join(www, 'theme.css'), 'utf8'), '.m\\=0{margin:0}');
});

test('an outputDirPath of "../.." never reaches into another project', (t) => {
  const top = makeTempDir(t);
  const dir = path.join(top, 'a', 'b');
  const other = {
    'index.html': '<html></html>',
    'other/index.html': '<html></html>',
    'other/dist/site.css': '.site{}',
  };
  writeTree(top, { ...other, 'stale.css': '.stale{}' });
  writeTree(dir, {
    '.browserslistrc': 'defaults',
    'src/app.html': '<p class="c=red"></p>',
    'quorvane/config/quorvane.config.json': config({
      projects: [{ projectName: 'site', inputPaths: ['src'], outputDirPath: '../..' }],
      lock: true,
    }),
  });
  const kept = ['../../index.html', path.join(top, 'other/index.html'), '../../other/dist/site.css'];
  writeLock(dir, [...kept, '../../stale.css']);

  const result = build(dir);
  assert.equal(result.stdout, successOutput(plain));
  assert.equal(result.stderr, refused(kept));
  assertKept(top, other);
  assert.equal(fs.existsSync(path.join(top, 'stale.css')), false);
  assert.equal(fs.readFileSync(path.join(top, 'app.css'), 'utf8'), '.c\\=red{color:red}');
});
