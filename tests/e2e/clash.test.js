'use strict';
// Output paths that name a file the build also uses: the build fails before writing anything,
// naming the output path and its other role.

const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');

const { makeTempDir, runNode, plain, failureOutput, withoutElapsed, writeTree, readTree } = require('./helpers');

const PAGE = '<head></head><p class="c=red"></p>';

const cases = [
  {
    name: 'a single output file over the configuration',
    project: { singleOutputFileName: '../config/quorvane.config.json' },
    output: (dir) => `${dir}/quorvane/dist/../config/quorvane.config.json`,
    role: 'the configuration file',
  },
  {
    name: 'a shared output over a page it read',
    shared: [{ outputPath: 'src/index.html', styles: ['m=0'] }],
    output: () => 'src/index.html',
    role: 'an input file',
  },
  {
    name: 'a per-file output over the input it came from',
    project: { outputDirPath: 'src' },
    files: { 'src/theme.css': '.t{}' },
    output: (dir) => path.join(dir, 'src/theme.css'),
    role: 'an input file',
  },
  {
    name: 'a shared output over the lock file, by another path text',
    shared: [{ outputPath: './quorvane/../quorvane/quorvane.lock.json', styles: ['m=0'] }],
    files: { 'quorvane/quorvane.lock.json': '{"paths": []}' },
    output: () => './quorvane/../quorvane/quorvane.lock.json',
    role: 'the lock file',
  },
  {
    name: 'a shared output over a critical page',
    shared: [{ outputPath: 'page.html', styles: ['m=0'] }],
    critical: [{ fileToInlinePaths: ['page.html'], styles: ['p=0'] }],
    files: { 'page.html': PAGE },
    output: () => 'page.html',
    role: 'a critical page',
  },
  {
    name: 'a shared output over .browserslistrc',
    shared: [{ outputPath: '.browserslistrc', styles: ['m=0'] }],
    output: () => '.browserslistrc',
    role: 'the .browserslistrc file',
  },
];

test('an output path that is also another file of the build fails the build and writes nothing', (t) => {
  for (const c of cases) {
    const dir = makeTempDir(t);
    const configuration = {
      projects: [{ projectName: 'site', inputPaths: ['src'], ...c.project }],
      ...(c.shared && { shared: c.shared }),
      ...(c.critical && { critical: c.critical }),
      lock: true,
    };
    writeTree(dir, {
      '.browserslistrc': 'defaults',
      'src/index.html': PAGE,
      'quorvane/config/quorvane.config.json': JSON.stringify(configuration, null, 2),
      ...c.files,
    });
    const before = readTree(dir);
    const result = runNode(`start('build');`, { cwd: dir, env: { NO_COLOR: '1' } });
    const message = `Invalid input: Output path ${c.output(dir)} is also ${c.role}`;
    assert.equal(withoutElapsed(result.stdout), failureOutput(plain, message), c.name);
    assert.equal(result.stderr, `Error: ${message}\n`, c.name);
    assert.deepEqual(readTree(dir), before, c.name);
  }
});

test('inputs that read back the outputs of an earlier build rebuild them when the lock file lists them', (t) => {
  for (const lock of [true, false]) {
    const dir = makeTempDir(t);
    const configuration = {
      projects: [{ projectName: 'site', inputPaths: ['**/*'], singleOutputFileName: 'app.css' }],
      lock,
    };
    writeTree(dir, {
      '.browserslistrc': 'defaults',
      'src/index.html': PAGE,
      'quorvane/config/quorvane.config.json': JSON.stringify(configuration, null, 2),
    });
    const first = runNode(`start('build');`, { cwd: dir, env: { NO_COLOR: '1' } });
    assert.equal(first.stderr, '', `first build, lock ${lock}`);
    const built = readTree(dir);
    const second = runNode(`start('build');`, { cwd: dir, env: { NO_COLOR: '1' } });
    if (lock) {
      assert.equal(second.stderr, '', 'second build with the lock');
      assert.deepEqual(readTree(dir), built, 'the rebuild writes the same files');
    } else {
      // Without the lock nothing shows that the sheet is the engine's own, so it is kept.
      const message = `Invalid input: Output path ${path.join(dir, 'quorvane/dist/app.css')} is also an input file`;
      assert.equal(second.stderr, `Error: ${message}\n`, 'second build without the lock');
      assert.deepEqual(readTree(dir), built, 'nothing is written');
    }
  }
});
