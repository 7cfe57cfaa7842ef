'use strict';
// The JS surface of the addon: start's terminal output, its errors, the browser targets file,
// standard streams that cannot be written, and runs in worker threads.

const test = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const browserslist = require('browserslist');

const {
  entry, makeTempDir, childEnv, runNode, plain, colored, failureOutput, successOutput, withoutElapsed,
} = require('./helpers');

const CREATED_RC = "Created missing '.browserslistrc' file with 'defaults'";
const CREATED_DIRS = 'Configuration and directories created successfully at `./quorvane`.';

const CALL_WATCH = `
process.stdout.write('before\\n');
const returned = start('watch');
process.stdout.write('returned ' + typeof returned + '\\n');
`;

test('the package exports exactly start', (t) => {
  const dir = makeTempDir(t);
  const result = runNode('process.stdout.write(JSON.stringify(Object.keys(require(' + JSON.stringify(entry) + '))));', { cwd: dir });
  assert.equal(result.stdout, '["start"]');
  assert.equal(result.status, 0);
});

for (const [name, env, style] of [
  ['NO_COLOR=1', { NO_COLOR: '1' }, plain],
  ['CLICOLOR_FORCE=1', { CLICOLOR_FORCE: '1', NO_COLOR: '1' }, colored],
  ['output redirected', {}, plain],
]) {
  test(`an unknown mode word gives the failure report (${name})`, (t) => {
    const dir = makeTempDir(t);
    fs.writeFileSync(path.join(dir, '.browserslistrc'), 'defaults');
    const result = runNode(CALL_WATCH, { cwd: dir, env });
    assert.equal(result.stdout, 'before\n' + failureOutput(style, 'Invalid input: watch') + 'returned undefined\n');
    assert.equal(result.stderr, 'Error: Invalid input: watch\n');
    assert.equal(result.status, 1);
  });
}

test('mode words are exact byte strings and extra arguments are ignored', (t) => {
  const dir = makeTempDir(t);
  fs.writeFileSync(path.join(dir, '.browserslistrc'), 'defaults');
  const result = runNode(`start('Build'); start(''); start('watch', 'build');`, { cwd: dir, env: { NO_COLOR: '1' } });
  assert.equal(
    result.stdout,
    failureOutput(plain, 'Invalid input: Build') + failureOutput(plain, 'Invalid input: ') + failureOutput(plain, 'Invalid input: watch'),
  );
  assert.equal(result.stderr, 'Error: Invalid input: Build\nError: Invalid input: \nError: Invalid input: watch\n');
});

test('a missing .browserslistrc is created with defaults before the mode is looked at', (t) => {
  const dir = makeTempDir(t);
  const result = runNode(`start('watch');`, { cwd: dir, env: { NO_COLOR: '1' } });
  assert.equal(fs.readFileSync(path.join(dir, '.browserslistrc'), 'utf8'), 'defaults');
  assert.equal(result.stdout, failureOutput(plain, 'Invalid input: watch'));
});

test('an existing .browserslistrc is left as it is', (t) => {
  const dir = makeTempDir(t);
  const text = '# our browsers\r\nlast 2 Chrome versions\r\nnot dead\n\n';
  fs.writeFileSync(path.join(dir, '.browserslistrc'), text);
  const result = runNode(`start('watch');`, { cwd: dir, env: { NO_COLOR: '1' } });
  assert.equal(fs.readFileSync(path.join(dir, '.browserslistrc'), 'utf8'), text);
  // The comment and the blank line do not stop the query from resolving.
  assert.equal(result.stdout, failureOutput(plain, 'Invalid input: watch'));
});

test('BROWSERSLIST_CONFIG points at the latest run\'s file', (t) => {
  const first = makeTempDir(t);
  const second = makeTempDir(t);
  const result = runNode(
    `process.chdir(${JSON.stringify(first)}); start('watch');
     process.stderr.write(process.env.BROWSERSLIST_CONFIG + '\\n');
     process.chdir(${JSON.stringify(second)}); start('watch');
     process.stderr.write(process.env.BROWSERSLIST_CONFIG + '\\n');`,
    { cwd: first, env: { NO_COLOR: '1' } },
  );
  const lines = result.stderr.split('\n').filter((line) => !line.startsWith('Error: '));
  assert.deepEqual(lines, [
    fs.realpathSync(path.join(first, '.browserslistrc')),
    fs.realpathSync(path.join(second, '.browserslistrc')),
    '',
  ]);
});

for (const [name, env, style] of [
  ['NO_COLOR=1', { NO_COLOR: '1' }, plain],
  ['CLICOLOR_FORCE=1', { CLICOLOR_FORCE: '1' }, colored],
]) {
  test(`an unresolvable browser query fails the run (${name})`, (t) => {
    const dir = makeTempDir(t);
    fs.writeFileSync(path.join(dir, '.browserslistrc'), 'defaults\nfoo bar\n');
    let reason;
    try {
      browserslist('defaults, foo bar');
    } catch (error) {
      reason = error.message;
    }
    assert.ok(reason);
    const message = `Invalid input: Failed to parse browserslist: ${reason}`;
    const result = runNode(`start('init');`, { cwd: dir, env });
    assert.equal(result.stdout, failureOutput(style, message));
    assert.equal(result.stderr, `Error: ${message}\n`);
  });
}

test('a .browserslistrc that is a directory cannot be read', (t) => {
  const dir = makeTempDir(t);
  fs.mkdirSync(path.join(dir, '.browserslistrc'));
  const result = runNode(`start('watch');`, { cwd: dir, env: { NO_COLOR: '1' } });
  assert.equal(result.stdout, failureOutput(plain, "Invalid input: Failed to read '.browserslistrc' file"));
  assert.equal(result.stderr, "Error: Invalid input: Failed to read '.browserslistrc' file\n");
});

test('a call without a string argument throws StringExpected and runs nothing', (t) => {
  const dir = makeTempDir(t);
  const result = runNode(
    `for (const args of [[], [42], [undefined], [{}], [null]]) {
       try { start(...args); console.log('no throw'); }
       catch (error) { console.log(JSON.stringify([error instanceof Error, error.code, error.message])); }
     }`,
    { cwd: dir, env: { NO_COLOR: '1' } },
  );
  const describe = (type) => JSON.stringify([true, 'StringExpected', `Expected a value of type string, got ${type}`]);
  assert.equal(
    result.stdout,
    ['undefined', 'number', 'undefined', 'object', 'null'].map(describe).join('\n') + '\n',
  );
  assert.equal(result.stderr, '');
  assert.equal(fs.existsSync(path.join(dir, '.browserslistrc')), false);
});

test('start runs in worker threads, each environment on its own', (t) => {
  const dir = makeTempDir(t);
  const result = runNode(
    `const { Worker } = require('node:worker_threads');
     const code = 'require(' + JSON.stringify(${JSON.stringify(entry)}) + ').start("in-worker")';
     const runWorker = () => new Promise((resolve, reject) => {
       const worker = new Worker(code, { eval: true });
       worker.on('error', reject);
       worker.on('exit', resolve);
     });
     (async () => {
       for (let i = 0; i < 2; i += 1) {
         const codeOf = await runWorker();
         process.stderr.write('worker exit ' + codeOf + '\\n');
       }
       await Promise.all([runWorker(), runWorker()]);
       start('on-main');
     })();`,
    { cwd: dir, env: { NO_COLOR: '1' } },
  );
  // The main thread's own failed run sets its exit code; the workers' runs do not.
  assert.equal(result.status, 1, result.stderr);
  assert.equal(fs.readFileSync(path.join(dir, '.browserslistrc'), 'utf8'), 'defaults');
  // Workers write concurrently, so only whole writes (banner, report) keep their shape.
  const count = (text, part) => text.split(part).length - 1;
  assert.equal(count(result.stdout, plain.banner), 5, result.stdout);
  assert.equal(count(result.stdout, failureOutput(plain, 'Invalid input: in-worker').slice(plain.banner.length)), 4);
  assert.ok(result.stdout.endsWith(failureOutput(plain, 'Invalid input: on-main')), result.stdout);
  assert.equal(result.stderr.split('Error: Invalid input: in-worker\n').length - 1, 4);
  assert.ok(result.stderr.includes('worker exit 1\nError: Invalid input: in-worker\nworker exit 1\n'), result.stderr);
  assert.ok(result.stderr.endsWith('Error: Invalid input: on-main\n'));
});

test('closed standard output does not crash the host', (t) => {
  const dir = makeTempDir(t);
  const result = runNode(
    `require('node:fs').closeSync(1); start('watch'); process.stderr.write('alive\\n');`,
    { cwd: dir, env: { NO_COLOR: '1' } },
  );
  assert.equal(result.status, 1);
  assert.equal(result.signal, null);
  assert.equal(result.stderr, 'Error: Invalid input: watch\nalive\n');
});

test('a broken standard output pipe does not crash the host', async (t) => {
  const dir = makeTempDir(t);
  const script = `const { start } = require(${JSON.stringify(entry)});
    require('node:fs').readSync(0, Buffer.alloc(3));
    start('watch');
    process.stderr.write('alive\\n');`;
  const child = spawn(process.execPath, ['-e', script], { cwd: dir, env: childEnv({ NO_COLOR: '1' }) });
  let stderr = '';
  child.stderr.setEncoding('utf8');
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  child.stdout.destroy();
  child.stdin.end('go\n');
  const [code, signal] = await new Promise((resolve) => child.on('close', (c, s) => resolve([c, s])));
  assert.equal(signal, null);
  assert.equal(code, 1);
  assert.equal(stderr, 'Error: Invalid input: watch\nalive\n');
});

test('each worker thread reports its own notices, and the main thread its own', (t) => {
  const dir = makeTempDir(t);
  const result = runNode(
    `const { Worker } = require('node:worker_threads');
     const code = 'require(' + JSON.stringify(${JSON.stringify(entry)}) + ').start("init")';
     const runWorker = () => new Promise((resolve, reject) => {
       const worker = new Worker(code, { eval: true });
       worker.on('error', reject);
       worker.on('exit', resolve);
     });
     (async () => {
       await runWorker();
       await runWorker();
       start('init');
       start('init');
     })();`,
    { cwd: dir, env: { NO_COLOR: '1' } },
  );
  assert.equal(result.status, 0, result.stderr);
  assert.equal(result.stderr, '');
  const exists = `Configuration file already exists at ${dir}.`;
  assert.equal(
    withoutElapsed(result.stdout),
    successOutput(plain, [CREATED_RC, CREATED_DIRS]) +
      successOutput(plain, [exists]) +
      successOutput(plain, [exists]) +
      successOutput(plain, [exists, exists]),
  );
});

test('the colour decision is taken once per process', (t) => {
  const dir = makeTempDir(t);
  fs.writeFileSync(path.join(dir, '.browserslistrc'), 'defaults');
  const result = runNode(
    `start('watch'); process.env.CLICOLOR_FORCE = '0'; process.env.NO_COLOR = '1'; start('watch');`,
    { cwd: dir, env: { CLICOLOR_FORCE: '1' } },
  );
  assert.equal(result.stdout, failureOutput(colored, 'Invalid input: watch').repeat(2));
  const plainFirst = runNode(`start('watch'); process.env.CLICOLOR_FORCE = '1'; start('watch');`, {
    cwd: dir,
    env: { NO_COLOR: '1' },
  });
  assert.equal(plainFirst.stdout, failureOutput(plain, 'Invalid input: watch').repeat(2));
});

test('closed standard error does not crash the host', (t) => {
  const dir = makeTempDir(t);
  const result = runNode(
    `require('node:fs').closeSync(2); start('watch'); process.stdout.write('alive\\n');`,
    { cwd: dir, env: { NO_COLOR: '1' } },
  );
  assert.equal(result.signal, null);
  assert.equal(result.status, 1);
  assert.equal(result.stdout, failureOutput(plain, 'Invalid input: watch') + 'alive\n');
});

test('a working directory that no longer exists fails the run with an IO error', (t) => {
  const dir = makeTempDir(t);
  const gone = path.join(dir, 'gone');
  fs.mkdirSync(gone);
  const result = runNode(
    `process.chdir(${JSON.stringify(gone)}); require('node:fs').rmdirSync(${JSON.stringify(gone)}); start('init');`,
    { cwd: dir, env: { NO_COLOR: '1' } },
  );
  const message = 'IO error: No such file or directory (os error 2)';
  assert.equal(result.stdout, failureOutput(plain, message));
  assert.equal(result.stderr, `Error: ${message}\n`);
  assert.deepEqual(fs.readdirSync(dir), []);
});
