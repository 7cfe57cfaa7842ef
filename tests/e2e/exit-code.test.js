'use strict';
// A failed run fails the calling process: start sets process.exitCode to 1 (unless a non-zero
// code is already set), in the main thread and in a worker thread, and still returns undefined
// with its report and its line on standard error.

const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');

const { entry, makeTempDir, runNode, writeTree, plain, failureOutput } = require('./helpers');

const BROKEN = 'Invalid input: Failed to parse config. Serialization/Deserialization error: EOF while parsing an object at line 2 column 0';

// A project whose build succeeds (one spell in one page) and one whose configuration is broken.
function project(t, { broken }) {
  const dir = makeTempDir(t);
  const config = { projects: [{ projectName: 'main', inputPaths: ['src/**/*.html'] }] };
  writeTree(dir, {
    '.browserslistrc': 'defaults',
    'src/index.html': '<p class="c=red"></p>\n',
    'quorvane/config/quorvane.config.json': broken ? '{\n' : JSON.stringify(config),
  });
  return dir;
}

const REPORT = 'process.stdout.write("returned " + typeof returned + ", exitCode " + process.exitCode + "\\n");';

test('the exit code of the process follows the result of the run', (t) => {
  const cases = [
    { name: 'a successful build', broken: false, code: 'const returned = start("build");', status: 0, exitCode: 'undefined' },
    { name: 'a failed build', broken: true, code: 'const returned = start("build");', status: 1, exitCode: '1' },
    { name: 'an unknown mode', broken: false, code: 'const returned = start("watch");', status: 1, exitCode: '1' },
    { name: 'a success after a failure', broken: false, code: 'start("watch"); const returned = start("build");', status: 1, exitCode: '1' },
    { name: 'a code set before', broken: true, code: 'process.exitCode = 3; const returned = start("build");', status: 3, exitCode: '3' },
    { name: 'a zero code set before', broken: true, code: 'process.exitCode = 0; const returned = start("build");', status: 1, exitCode: '1' },
    { name: 'a code set after', broken: true, code: 'const returned = start("build"); process.exitCode = 0;', status: 0, exitCode: '0' },
  ];
  for (const { name, broken, code, status, exitCode } of cases) {
    const dir = project(t, { broken });
    const result = runNode(code + REPORT, { cwd: dir, env: { NO_COLOR: '1' } });
    assert.equal(result.status, status, `${name}: ${result.stderr}`);
    assert.ok(result.stdout.endsWith(`returned undefined, exitCode ${exitCode}\n`), `${name}: ${result.stdout}`);
    if (!broken && status === 0) assert.equal(result.stderr, '', name);
  }
});

test('a failed build keeps its report and its standard-error line', (t) => {
  const dir = project(t, { broken: true });
  const result = runNode('const returned = start("build");' + REPORT, { cwd: dir, env: { NO_COLOR: '1' } });
  assert.equal(result.stdout, failureOutput(plain, BROKEN) + 'returned undefined, exitCode 1\n');
  assert.equal(result.stderr, `Error: ${BROKEN}\n`);
  assert.equal(result.status, 1);
});

test('in a worker thread the worker\'s own exit code is set, not the main thread\'s', (t) => {
  for (const [broken, workerCode] of [[true, 1], [false, 0]]) {
    const dir = project(t, { broken });
    const result = runNode(
      `const { Worker } = require('node:worker_threads');
       const code = 'require(' + JSON.stringify(${JSON.stringify(entry)}) + ').start("build")';
       const worker = new Worker(code, { eval: true });
       worker.on('error', (error) => { throw error; });
       worker.on('exit', (code) => process.stderr.write('worker ' + code + ', main ' + process.exitCode + '\\n'));`,
      { cwd: dir, env: { NO_COLOR: '1' } },
    );
    assert.ok(result.stderr.endsWith(`worker ${workerCode}, main undefined\n`), result.stderr);
    assert.equal(result.status, 0, result.stderr);
  }
});
