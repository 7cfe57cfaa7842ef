#!/usr/bin/env node
// Runs every test: builds if needed, then the unit tests under ctest, then the
// end-to-end tests that load the real addon in Node.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { root, buildDir, processorJobs, run } = require('./common');

// The test build includes the fuzz targets, whose short smoke runs are part of ctest.
run(process.execPath, [path.join(__dirname, 'build.js')], {
  env: { ...process.env, QUORVANE_BUILD_FUZZ: process.env.QUORVANE_BUILD_FUZZ ?? '1' },
});
run('ctest', ['--test-dir', buildDir, '--output-on-failure', '-j', processorJobs]);

const e2eDir = path.join(root, 'tests', 'e2e');
const e2eTests = fs.existsSync(e2eDir)
  ? fs.readdirSync(e2eDir).filter((name) => name.endsWith('.test.js')).map((name) => path.join('tests', 'e2e', name))
  : [];
if (e2eTests.length > 0) run(process.execPath, ['--test', ...e2eTests]);
