'use strict';
// Input paths that name nothing, in whole runs: the build reports them and goes on, shorten
// passes them over, and neither reaches the file whose name comes before a NUL byte.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const { makeTempDir, runNode, plain, successOutput, withoutElapsed, writeTree } = require('./helpers');

const LONG = '<p class="align-items=center"></p>';
const SHORT = '<p class="algn-i=center"></p>';

function run(dir, code) {
  const result = runNode(code, { cwd: dir, env: { NO_COLOR: '1' } });
  return { ...result, stdout: withoutElapsed(result.stdout) };
}

test('a path with a NUL byte names nothing for the build and for shorten', (t) => {
  const cases = [
    { name: 'one sheet', outputs: { singleOutputFileName: 'all.css' }, written: ['all.css'] },
    { name: 'one sheet per file', outputs: {}, written: ['b.css'] },
  ];
  for (const c of cases) {
    const dir = makeTempDir(t);
    const inputs = ['src/a.html\u0000junk', 'src\u0000', 'src/b.html'];
    writeTree(dir, {
      '.browserslistrc': 'defaults',
      'src/a.html': LONG,
      'src/b.html': LONG,
      'quorvane/config/quorvane.config.json': JSON.stringify({
        projects: [{ projectName: 'site', inputPaths: inputs, ...c.outputs }],
      }),
    });
    const build = run(dir, `start('build');`);
    const notices = [`Invalid path: ${dir}/src/a.html\u0000junk`, `Invalid path: ${dir}/src\u0000`];
    assert.equal(build.stdout, successOutput(plain, notices), c.name);
    assert.deepEqual(fs.readdirSync(path.join(dir, 'quorvane/dist')), c.written, c.name);

    const shorten = run(dir, `start('shorten');`);
    assert.equal(shorten.stdout, successOutput(plain, ['1 spell shortened in 1 file, 5 B saved.']), c.name);
    assert.equal(shorten.stderr, '', c.name);
    assert.equal(fs.readFileSync(path.join(dir, 'src/a.html'), 'utf8'), LONG, c.name);
    assert.equal(fs.readFileSync(path.join(dir, 'src/b.html'), 'utf8'), SHORT, c.name);
  }
});
