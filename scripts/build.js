#!/usr/bin/env node
// Configures and builds the engine, its addon and its tests with CMake and Ninja.
// Used by `npm install` and before every test run; a build that is up to date costs little.
'use strict';

const { root, buildDir, buildJobs, run } = require('./common');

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
run('cmake', ['--build', buildDir, '--parallel', buildJobs]);
