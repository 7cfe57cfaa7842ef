#!/usr/bin/env node
// Checks the package as users install it: `npm pack` (which builds the prebuilt addon), then
// the tarball installed into new projects in a temporary directory, each running a small build
// through require('quorvane'):
//   1. with a compiler on PATH (the prebuilt addon is used);
//   2. with PATH reduced to a directory holding only node and npm (no compiler, no cmake);
//   3. without the prebuilt addon: installed with --ignore-scripts (the entry says the addon is
//      not built), rebuilt without cmake and without a compiler (the install fails with what it
//      needs), then rebuilt with both (the addon alone is built from source).
'use strict';

const { spawnSync } = require('node:child_process');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const root = path.resolve(__dirname, '..');
const target = `${process.platform}-${process.arch}`;
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvane-pack-'));
const keep = process.env.QUORVANE_PACK_KEEP === '1';
process.on('exit', () => {
  if (keep) console.log(`pack-check: kept ${work}`);
  else fs.rmSync(work, { recursive: true, force: true });
});

// Node and npm alone, in a directory of their own: the PATH of a machine without build tools.
function findOnPath(name) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const file = path.join(dir, name);
    if (dir && fs.existsSync(file)) return fs.realpathSync(file);
  }
  throw new Error(`pack-check: ${name} is not on PATH`);
}
const nodeOnly = path.join(work, 'node-only-bin');
fs.mkdirSync(nodeOnly);
fs.symlinkSync(process.execPath, path.join(nodeOnly, 'node'));
fs.symlinkSync(findOnPath('npm'), path.join(nodeOnly, 'npm'));
const NODE_ONLY_PATH = nodeOnly;
// The same with cmake and ninja but no compiler.
const noCompiler = path.join(work, 'no-compiler-bin');
fs.mkdirSync(noCompiler);
for (const name of ['node', 'npm']) fs.symlinkSync(fs.readlinkSync(path.join(nodeOnly, name)), path.join(noCompiler, name));
for (const name of ['cmake', 'ninja']) fs.symlinkSync(findOnPath(name), path.join(noCompiler, name));

function run(command, args, { cwd, pathValue = process.env.PATH, env = {} } = {}) {
  const result = spawnSync(command, args, {
    cwd,
    env: { ...process.env, PATH: pathValue, ...env },
    encoding: 'utf8',
    maxBuffer: 64 * 1024 * 1024,
  });
  if (result.error) throw result.error;
  return { status: result.status, output: result.stdout + result.stderr };
}

function must(result, what) {
  if (result.status !== 0) {
    process.stderr.write(result.output);
    throw new Error(`pack-check: ${what} failed (exit code ${result.status})`);
  }
  return result.output;
}

// npm with no shell looked up on PATH (scripts run under /bin/sh) and no network round trips
// for packages already in the cache.
function npm(args, cwd, pathValue) {
  return run('npm', [...args, '--script-shell=/bin/sh', '--no-audit', '--no-fund', '--prefer-offline', '--foreground-scripts'], {
    cwd,
    pathValue,
  });
}

function newProject(name) {
  const dir = path.join(work, name);
  fs.mkdirSync(dir);
  fs.writeFileSync(path.join(dir, 'package.json'), JSON.stringify({ name, version: '1.0.0', private: true }, null, 2));
  return dir;
}

// A small site built through the installed package, from CommonJS and from an ES module.
function smallBuild(dir, pathValue) {
  const files = {
    '.browserslistrc': 'defaults',
    'src/index.html': '<main class="c=red md__p=1rem">quorvane</main>\n',
    'quorvane/config/quorvane.config.json': JSON.stringify({
      projects: [{ projectName: 'site', inputPaths: ['src/**/*.html'], outputDirPath: 'dist', singleOutputFileName: 'site.css' }],
    }),
  };
  for (const [name, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
    fs.writeFileSync(path.join(dir, name), text);
  }
  const env = { NO_COLOR: '1', BROWSERSLIST_IGNORE_OLD_DATA: '1' };
  for (const args of [
    ['-e', "require('quorvane').start('build')"],
    ['--input-type=module', '-e', "import { start } from 'quorvane'; start('build');"],
  ]) {
    fs.rmSync(path.join(dir, 'dist'), { recursive: true, force: true });
    const output = must(run('node', args, { cwd: dir, pathValue, env }), `the build in ${path.basename(dir)} (${args[0]})`);
    assert.match(output, /Spells cast successfully/);
    const css = fs.readFileSync(path.join(dir, 'dist', 'site.css'), 'utf8');
    assert.ok(css.includes('.c\\=red{color:red}'), css);
    assert.ok(css.includes('@media (width>=768px){.md__p\\=1rem{padding:1rem}}'), css);
  }
}

const started = Date.now();
const step = (text) => console.log(`pack-check: ${text} (${((Date.now() - started) / 1000).toFixed(1)} s)`);

// The tarball and what it holds.
const packDir = path.join(work, 'pack');
fs.mkdirSync(packDir);
must(run('npm', ['pack', '--pack-destination', packDir], { cwd: root }), 'npm pack');
const [tarballName] = fs.readdirSync(packDir).filter((name) => name.endsWith('.tgz'));
const tarball = path.join(packDir, tarballName);
assert.equal(fs.existsSync(path.join(root, 'prebuilds')), false, 'npm pack leaves no prebuilds/ in the tree');
const unpacked = path.join(work, 'unpacked');
fs.mkdirSync(unpacked);
must(run('tar', ['xzf', tarball, '-C', unpacked]), 'unpacking the tarball');
const pkg = path.join(unpacked, 'package');
for (const file of ['index.js', 'index.d.ts', 'LICENSE', 'scripts/install.js', 'schema/quorvane.config.schema.json', `prebuilds/${target}/quorvane.node`]) {
  assert.ok(fs.existsSync(path.join(pkg, file)), `the tarball holds ${file}`);
}
for (const dir of ['build', 'tests', 'node_modules']) {
  assert.equal(fs.existsSync(path.join(pkg, dir)), false, `the tarball holds no ${dir}/`);
}
// The prebuilt addon needs the C and C++ runtimes only.
const dynamic = must(run('readelf', ['-d', path.join(pkg, 'prebuilds', target, 'quorvane.node')]), 'readelf');
const needed = [...dynamic.matchAll(/\(NEEDED\)\s+Shared library: \[([^\]]+)\]/g)].map((match) => match[1]);
const runtimes = /^(libc\.so\.6|libm\.so\.6|libstdc\+\+\.so\.6|libgcc_s\.so\.1|ld-linux[-\w.]*\.so\.\d+)$/;
assert.ok(needed.length > 0, dynamic);
for (const library of needed) assert.match(library, runtimes, `the prebuilt addon needs ${library}`);
step(`packed ${tarballName}; the prebuilt addon needs ${needed.join(', ')}`);

// 1. With a compiler on PATH.
const withCompiler = newProject('with-compiler');
const installed = must(npm(['install', tarball], withCompiler), 'installing with a compiler on PATH');
assert.match(installed, new RegExp(`quorvane: using the prebuilt addon for ${target}`));
smallBuild(withCompiler);
assert.equal(fs.existsSync(path.join(withCompiler, 'node_modules', 'quorvane', 'build')), false);
step('installed and built with a compiler on PATH');

// 2. With PATH reduced to node and npm.
const withoutCompiler = newProject('without-compiler');
const bare = must(npm(['install', tarball], withoutCompiler, NODE_ONLY_PATH), 'installing without a compiler on PATH');
assert.match(bare, new RegExp(`quorvane: using the prebuilt addon for ${target}`));
smallBuild(withoutCompiler, NODE_ONLY_PATH);
step('installed and built with PATH reduced to node and npm');

// 3. Without the prebuilt addon.
fs.rmSync(path.join(pkg, 'prebuilds'), { recursive: true });
const sourceTarball = path.join(packDir, 'quorvane-source.tgz');
must(run('tar', ['czf', sourceTarball, '-C', unpacked, 'package']), 'packing the tarball without prebuilds');
const fromSource = newProject('from-source');
must(npm(['install', '--ignore-scripts', sourceTarball], fromSource), 'installing with --ignore-scripts');
const unbuilt = run('node', ['-e', "require('quorvane')"], { cwd: fromSource });
assert.notEqual(unbuilt.status, 0);
assert.match(unbuilt.output, /quorvane: the addon is not built .*Build it with `npm rebuild quorvane`; building needs Node\.js >= 20\.16, cmake >= 3\.25.*libpcre2-dev.*libfmt-dev/);

const noTools = npm(['rebuild', 'quorvane'], fromSource, NODE_ONLY_PATH);
assert.notEqual(noTools.status, 0, noTools.output);
assert.match(noTools.output, /quorvane: cannot run cmake: cmake is not installed\. Building the addon needs Node\.js >= 20\.16, cmake >= 3\.25.*`npm rebuild quorvane`/);
const compilerMissing = npm(['rebuild', 'quorvane'], fromSource, noCompiler);
assert.notEqual(compilerMissing.status, 0, compilerMissing.output);
assert.match(compilerMissing.output, /quorvane: the CMake configuration failed \(exit code 1\)\. Building the addon needs Node\.js >= 20\.16, cmake >= 3\.25, ninja \(ninja-build\) >= 1\.10, g\+\+ >= 12.*`npm rebuild quorvane`/);
assert.match(compilerMissing.output, /CMAKE_CXX_COMPILER/);

const rebuilt = must(npm(['rebuild', 'quorvane'], fromSource), 'building from source');
assert.match(rebuilt, new RegExp(`quorvane: no prebuilt addon for ${target} loads in this Node; building the addon from source with CMake`));
assert.deepEqual(fs.readdirSync(path.join(fromSource, 'node_modules', 'quorvane', 'build')), ['quorvane.node']);
smallBuild(fromSource);
step('without the prebuilt addon: not built, no build tools, no compiler, built from source');
