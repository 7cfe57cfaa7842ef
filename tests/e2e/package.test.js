'use strict';
// The package's own surface: its metadata (types, exports, platforms, licence, published
// files), the entry loaded from CommonJS and from an ES module, and the entry's error when no
// addon is built. Installing the packed tarball is checked by scripts/pack-check.js.

const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL } = require('node:url');

const { root, entry, makeTempDir, childEnv } = require('./helpers');

const pkg = JSON.parse(fs.readFileSync(path.join(root, 'package.json'), 'utf8'));

test('the metadata points at files the package publishes', () => {
  assert.equal(pkg.license, 'MIT');
  assert.match(fs.readFileSync(path.join(root, 'LICENSE'), 'utf8'), /^MIT License\n/);
  assert.equal(pkg.types, 'index.d.ts');
  assert.deepEqual(pkg.exports['.'], { types: './index.d.ts', default: './index.js' });
  assert.deepEqual(pkg.os, ['linux']);
  for (const file of ['index.js', 'index.d.ts', 'LICENSE', 'prebuilds/', 'schema/', 'scripts/install.js', 'scripts/requirements.js']) {
    assert.ok(pkg.files.includes(file), file);
  }
  assert.equal(pkg.scripts.install, 'node scripts/install.js');
  for (const name of ['tests/', 'build/', 'bench/', 'fuzz/']) assert.ok(!pkg.files.includes(name), name);
  const declarations = fs.readFileSync(path.join(root, 'index.d.ts'), 'utf8');
  assert.match(declarations, /export type Mode = 'init' \| 'build' \| 'shorten';/);
  assert.match(declarations, /export declare function start\(mode: Mode\): void;/);
});

test('the entry loads from CommonJS and from an ES module', (t) => {
  if (entry !== path.join(root, 'index.js')) return t.skip('another build of the addon is under test');
  const dir = makeTempDir(t);
  const script = `import { start } from ${JSON.stringify(pathToFileURL(entry).href)};
    import quorvane from ${JSON.stringify(pathToFileURL(entry).href)};
    process.stdout.write(typeof start + ' ' + Object.keys(quorvane).join(','));`;
  const result = spawnSync(process.execPath, ['--input-type=module', '-e', script], { cwd: dir, env: childEnv(), encoding: 'utf8' });
  assert.equal(result.stdout, 'function start', result.stderr);
});

test('an entry with no addon says so, how to build it and what building needs', (t) => {
  const dir = makeTempDir(t);
  fs.mkdirSync(path.join(dir, 'scripts'));
  fs.copyFileSync(path.join(root, 'index.js'), path.join(dir, 'index.js'));
  fs.copyFileSync(path.join(root, 'scripts', 'requirements.js'), path.join(dir, 'scripts', 'requirements.js'));
  const needs = 'building needs Node.js >= 20.16, cmake >= 3.25, ninja (ninja-build) >= 1.10, g++ >= 12, pkg-config, ' +
    'libpcre2-dev >= 10.42 and libfmt-dev >= 9.1';
  const cases = [
    ['no addon', () => {}, 'the addon is not built (no prebuilds/linux-x64/quorvane.node and no build/quorvane.node)'],
    ['an addon that does not load', () => {
      fs.mkdirSync(path.join(dir, 'build'));
      fs.writeFileSync(path.join(dir, 'build', 'quorvane.node'), 'not a library');
    }, 'the addon does not load (build/quorvane.node: '],
  ];
  for (const [name, prepare, found] of cases) {
    prepare();
    const result = spawnSync(process.execPath, ['-e', `require(${JSON.stringify(path.join(dir, 'index.js'))})`], { encoding: 'utf8' });
    assert.notEqual(result.status, 0, name);
    const message = result.stderr.split('\n').find((line) => line.startsWith('Error: quorvane: ')) ?? result.stderr;
    const target = `${process.platform}-${process.arch}`;
    assert.ok(message.includes(found.replace('linux-x64', target)), `${name}: ${message}`);
    assert.ok(message.includes(`Build it with \`npm rebuild quorvane\`; ${needs}`), `${name}: ${message}`);
  }
});

test('deps.sh stops at once when Node.js is older than 20.16', (t) => {
  const dir = makeTempDir(t);
  for (const version of ['18.19.0', '20.15.1', '19.99.0']) {
    // A stand-in node that reports its version; nothing else on PATH changes.
    fs.writeFileSync(path.join(dir, 'node'), `#!/bin/sh\necho ${version}\n`, { mode: 0o755 });
    const result = spawnSync('bash', [path.join(root, 'scripts', 'deps.sh')], {
      env: { ...process.env, PATH: `${dir}${path.delimiter}${process.env.PATH}` },
      encoding: 'utf8',
    });
    assert.equal(result.status, 1, version);
    assert.equal(result.stdout, '', version);
    assert.equal(
      result.stderr,
      `quorvane needs Node.js 20.16 or later, but ${path.join(dir, 'node')} is version ${version}.\n` +
        "Install Node.js 20.16 or later (Debian 12's nodejs package is 18), then run this again.\n",
    );
  }
});
