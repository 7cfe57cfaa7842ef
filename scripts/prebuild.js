#!/usr/bin/env node
// Builds the prebuilt addon that `npm pack` puts into the package: the addon alone, with PCRE2
// and fmt linked in statically and its symbols stripped, copied to
// prebuilds/<platform>-<arch>/quorvane.node. `--clean` removes prebuilds/ again (after packing).
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { root, buildJobs, run } = require('./common');

const prebuilds = path.join(root, 'prebuilds');

if (process.argv[2] === '--clean') {
  fs.rmSync(prebuilds, { recursive: true, force: true });
  process.exit(0);
}

const buildDir = path.join(root, 'build-prebuild');

run('cmake', [
  '-S', root,
  '-B', buildDir,
  '-G', 'Ninja',
  '-DCMAKE_BUILD_TYPE=Release',
  '-DQUORVANE_BUILD_TESTS=OFF',
  '-DQUORVANE_BUILD_FUZZ=OFF',
  '-DQUORVANE_BUILD_BENCH=OFF',
  '-DQUORVANE_WERROR=OFF',
  '-DQUORVANE_STATIC_DEPS=ON',
  '-DCMAKE_MODULE_LINKER_FLAGS=-s',
  `-DQUORVANE_NODE=${process.execPath}`,
]);
run('cmake', ['--build', buildDir, '--target', 'quorvane_addon', '--parallel', buildJobs]);

const target = path.join(prebuilds, `${process.platform}-${process.arch}`);
fs.rmSync(prebuilds, { recursive: true, force: true });
fs.mkdirSync(target, { recursive: true });
fs.copyFileSync(path.join(buildDir, 'quorvane.node'), path.join(target, 'quorvane.node'));
console.log(`quorvane: prebuilt addon written to ${path.relative(root, target)}/quorvane.node`);
