#!/usr/bin/env node
// The package's install script. In a checkout it runs the developer build (scripts/build.js).
// Installed as a dependency it uses the prebuilt addon when that loads in this Node, and
// otherwise builds the addon alone from source (no tests, no warnings as errors) in a
// temporary directory, keeping only build/quorvane.node.
'use strict';

const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { BUILD_NEEDS, nodeIsRecentEnough } = require('./requirements');

const root = path.resolve(__dirname, '..');
const target = `${process.platform}-${process.arch}`;
const prebuilt = path.join(root, 'prebuilds', target, 'quorvane.node');

function fail(message) {
  console.error(`quorvane: ${message}`);
  process.exit(1);
}

if (!nodeIsRecentEnough()) {
  fail(`Node.js ${process.versions.node} is too old; quorvane needs Node.js 20.16 or later.`);
}

const checkout = fs.existsSync(path.join(root, '.git')) && fs.existsSync(path.join(root, 'tests', 'unit'));
if (checkout && process.env._PACOTE_NO_PREPARE_ !== undefined) {
  // npm is preparing a git dependency in a clone, which it then packs without any build output;
  // the addon is built where the package is finally installed.
  console.log('quorvane: preparing a git dependency; the addon is built when the package is installed');
  process.exit(0);
}
if (checkout) {
  const result = spawnSync(process.execPath, [path.join(__dirname, 'build.js')], { cwd: root, stdio: 'inherit' });
  process.exit(result.status ?? 1);
}

function loads(file) {
  try {
    return typeof require(file).start === 'function';
  } catch {
    return false;
  }
}

if (fs.existsSync(prebuilt) && loads(prebuilt)) {
  console.log(`quorvane: using the prebuilt addon for ${target}`);
  process.exit(0);
}

console.log(`quorvane: no prebuilt addon for ${target} loads in this Node; building the addon from source with CMake`);

const jobs = process.env.CMAKE_BUILD_PARALLEL_LEVEL || String(Math.max(1, os.availableParallelism?.() ?? os.cpus().length));
const buildDir = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvane-build-'));
const logFile = path.join(buildDir, 'build.log');

// Runs a build step with its output (both streams, in order) kept in the log, which is shown
// only when the build fails.
function step(what, command, args) {
  const log = fs.openSync(logFile, 'a');
  const result = spawnSync(command, args, { cwd: root, stdio: ['ignore', log, log] });
  fs.closeSync(log);
  if (result.error) {
    const reason = result.error.code === 'ENOENT' ? `${command} is not installed` : result.error.message;
    return `cannot run ${command}: ${reason}`;
  }
  return result.status === 0 ? null : `${what} failed (exit code ${result.status ?? result.signal})`;
}

const problem =
  step('the CMake configuration', 'cmake', [
    '-S', root,
    '-B', buildDir,
    '-G', 'Ninja',
    '-DCMAKE_BUILD_TYPE=Release',
    '-DQUORVANE_BUILD_TESTS=OFF',
    '-DQUORVANE_BUILD_FUZZ=OFF',
    '-DQUORVANE_BUILD_BENCH=OFF',
    '-DQUORVANE_WERROR=OFF',
    `-DQUORVANE_NODE=${process.execPath}`,
  ]) ?? step('the build', 'cmake', ['--build', buildDir, '--target', 'quorvane_addon', '--parallel', jobs]);

if (!problem) {
  fs.mkdirSync(path.join(root, 'build'), { recursive: true });
  fs.copyFileSync(path.join(buildDir, 'quorvane.node'), path.join(root, 'build', 'quorvane.node'));
}
const log = fs.existsSync(logFile) ? fs.readFileSync(logFile, 'utf8') : '';
fs.rmSync(buildDir, { recursive: true, force: true });
if (problem) {
  if (log) process.stderr.write(log.endsWith('\n') ? log : `${log}\n`);
  fail(`${problem}. Building the addon needs ${BUILD_NEEDS}. Install them, then run \`npm rebuild quorvane\`.`);
}
