#!/usr/bin/env node
// Runs every test: builds if needed, then the unit tests under ctest, then the
// end-to-end tests that load the real addon in Node.
'use strict';

const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const os = require('node:os');

const root = path.resolve(__dirname, '..');
const buildDir = process.env.QUORVANE_BUILD_DIR
  ? path.resolve(process.env.QUORVANE_BUILD_DIR)
  : path.join(root, 'build');
const jobs = String(Math.max(1, os.availableParallelism?.() ?? os.cpus().length));

function run(command, args, options = {}) {
  const result = spawnSync(command, args, { cwd: root, stdio: 'inherit', ...options });
  if (result.error) {
    console.error(`quorvane: cannot run ${command}: ${result.error.message}`);
    process.exit(1);
  }
  if (result.status !== 0) process.exit(result.status ?? 1);
}

// The test build includes the fuzz targets, whose short smoke runs are part of ctest.
run(process.execPath, [path.join(__dirname, 'build.js')], {
  env: { ...process.env, QUORVANE_BUILD_FUZZ: process.env.QUORVANE_BUILD_FUZZ ?? '1' },
});
run('ctest', ['--test-dir', buildDir, '--output-on-failure', '-j', jobs]);

const e2eDir = path.join(root, 'tests', 'e2e');
const e2eTests = fs.existsSync(e2eDir)
  ? fs.readdirSync(e2eDir).filter((name) => name.endsWith('.test.js')).map((name) => path.join('tests', 'e2e', name))
  : [];
if (e2eTests.length > 0) run(process.execPath, ['--test', ...e2eTests]);
