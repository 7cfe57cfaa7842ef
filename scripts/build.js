#!/usr/bin/env node
// Configures and builds the engine, its addon and its tests with CMake and Ninja.
// Used by `npm install` and before every test run; a build that is up to date costs little.
'use strict';

const { spawnSync } = require('node:child_process');
const path = require('node:path');
const os = require('node:os');

const root = path.resolve(__dirname, '..');
const buildDir = process.env.QUORVANE_BUILD_DIR
  ? path.resolve(process.env.QUORVANE_BUILD_DIR)
  : path.join(root, 'build');

function run(command, args) {
  const result = spawnSync(command, args, { cwd: root, stdio: 'inherit' });
  if (result.error) {
    console.error(`quorvane: cannot run ${command}: ${result.error.message}`);
    process.exit(1);
  }
  if (result.status !== 0) process.exit(result.status ?? 1);
}

const configure = [
  '-S', root,
  '-B', buildDir,
  '-G', 'Ninja',
  `-DCMAKE_BUILD_TYPE=${process.env.QUORVANE_BUILD_TYPE || 'Release'}`,
];
if (process.env.QUORVANE_SANITIZE === '1') configure.push('-DQUORVANE_SANITIZE=ON');
// The fuzz targets and their ctest smoke runs; left as configured when the variable is unset.
if (process.env.QUORVANE_BUILD_FUZZ === '1') configure.push('-DQUORVANE_BUILD_FUZZ=ON');
if (process.env.QUORVANE_BUILD_FUZZ === '0') configure.push('-DQUORVANE_BUILD_FUZZ=OFF');
run('cmake', configure);
// CMAKE_BUILD_PARALLEL_LEVEL, when set, limits the build's jobs as it does for cmake itself.
const jobs = process.env.CMAKE_BUILD_PARALLEL_LEVEL || String(Math.max(1, os.availableParallelism?.() ?? os.cpus().length));
run('cmake', ['--build', buildDir, '--parallel', jobs]);
