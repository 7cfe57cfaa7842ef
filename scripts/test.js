#!/usr/bin/env node
// Runs every test: builds if needed, then the unit tests under ctest, then the
// end-to-end tests that load the real addon in Node.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { root, buildDir, processorJobs, run } = require('./common');

// The test build includes the fuzz targets, whose short smoke runs are part of ctest.
run(process.execPath, [path.join(__dirname, 'build.js')], {
  env: { ...process.env, QUORVANE_BUILD_FUZZ: process.env.QUORVANE_BUILD_FUZZ ?? '1' },
});
run('ctest', ['--test-dir', buildDir, '--output-on-failure', '-j', processorJobs]);

const e2eDir = path.join(root, 'tests', 'e2e');
let e2eTests = fs.existsSync(e2eDir)
  ? fs.readdirSync(e2eDir).filter((name) => name.endsWith('.test.js')).map((name) => path.join('tests', 'e2e', name))
  : [];
let e2eEnv = process.env;
if (process.env.QUORVANE_SANITIZE === '1') {
  // A sanitized addon needs the sanitizer runtimes loaded before Node itself. Every process the
  // tests start inherits them, so the browser check and the packaging test (Chromium, npm and
  // compilers of their own) run only in the plain build.
  const runtime = (name) => spawnSync('gcc', [`-print-file-name=${name}`], { encoding: 'utf8' }).stdout.trim();
  const preload = [runtime('libasan.so'), runtime('libubsan.so')].join(':');
  e2eEnv = { ...process.env, LD_PRELOAD: preload, ASAN_OPTIONS: process.env.ASAN_OPTIONS ?? 'detect_leaks=0' };
  e2eTests = e2eTests.filter((file) => !/(^|\/)(browser|package)\.test\.js$/.test(file));
  console.log('quorvane: sanitized build: the browser check and the packaging test are left to the plain build');
}
if (e2eTests.length > 0) run(process.execPath, ['--test', ...e2eTests], { env: e2eEnv });
