'use strict';
// Builds and shortens under faults: the user's files keep owner, links and place, and hold
// either their old text or their new one whatever goes wrong (a killed process, a full disk,
// a file-size limit, an edit or a deletion meanwhile); only regular files are read or
// replaced; critical CSS cannot leave its block; shorten rewrites whole tokens only.

const test = require('node:test');
const assert = require('node:assert/strict');
const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const { entry, childEnv, makeTempDir, writeTree, readTree } = require('./helpers');

const isRoot = process.getuid && process.getuid() === 0;
const USER = 1000;
const BLOCK_OPEN = '<style data-quorvane-critical-css>';

function config(object) {
  return { '.browserslistrc': 'defaults', 'quorvane/config/quorvane.config.json': JSON.stringify(object, null, 2) };
}

function script(code) {
  return `const { start } = require(${JSON.stringify(entry)});\n${code}`;
}

// Runs start(mode) in a child Node process; `uid` runs it as that user.
function run(dir, mode, { uid, timeout = 20000, prefix = [], before = '' } = {}) {
  const ids = uid === undefined ? {} : { uid, gid: uid };
  const args = [...prefix, process.execPath, '-e', script(`${before}start(${JSON.stringify(mode)});`)];
  const result = spawnSync(args[0], args.slice(1), {
    cwd: dir, env: childEnv({ NO_COLOR: '1' }), encoding: 'utf8', timeout, ...ids,
  });
  if (result.error) throw result.error;
  return result;
}

// The same run, started without waiting: resolves with the child's exit once it ends.
function runAsync(dir, mode) {
  const child = spawn(process.execPath, ['-e', script(`start(${JSON.stringify(mode)});`)], {
    cwd: dir, env: childEnv({ NO_COLOR: '1' }), stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stdout = '';
  child.stdout.on('data', (chunk) => { stdout += chunk; });
  child.stderr.resume();
  const done = new Promise((resolve) => child.on('close', (status, signal) => resolve({ status, signal, stdout })));
  return { child, done };
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function chownTree(dir, uid) {
  fs.chownSync(dir, uid, uid);
  for (const name of fs.readdirSync(dir, { recursive: true })) fs.lchownSync(path.join(dir, name), uid, uid);
}

function temporaries(dir) {
  return fs.readdirSync(dir, { recursive: true }).filter((name) => /(^|\/)\.qv-[A-Za-z0-9]{10}$/.test(name));
}

// A directory that another user can reach: the test's own temporary root is private to root.
function sharedTempDir(t) {
  const dir = makeTempDir(t);
  fs.chmodSync(dir, 0o755);
  return dir;
}

const PAGE = '<html><head><title>t</title></head><body><p class="m=0">x</p></body></html>\n';
const BLOCK = `${BLOCK_OPEN}.m\\=0{margin:0}</style>`;
const INJECTED = PAGE.replace('</head>', `${BLOCK}</head>`);
const SOURCE = '<p class="color=red align-items=center">x</p>\n';
const SHORTENED = '<p class="c=red algn-i=center">x</p>\n';

function pageProject(extra = {}) {
  return config({
    projects: [{ projectName: 'p', inputPaths: ['src'], outputDirPath: 'out', singleOutputFileName: 'app.css' }],
    critical: [{ fileToInlinePaths: ['site/index.html'], styles: ['m=0'] }],
    ...extra,
  });
}

test('a user\'s files keep their owner, mode, hard links and place in a read-only directory', (t) => {
  if (!isRoot) return t.skip('needs root to hand files to another user');
  const cases = [
    {
      name: 'owner and mode of a page and a source, written by root',
      mode: 'build',
      layout(dir) { fs.chmodSync(path.join(dir, 'site/index.html'), 0o640); chownTree(dir, USER); },
      check(dir) {
        for (const file of ['site/index.html', 'src/a.html']) {
          const st = fs.statSync(path.join(dir, file));
          assert.deepEqual([st.uid, st.gid], [USER, USER], file);
        }
        assert.equal(fs.statSync(path.join(dir, 'site/index.html')).mode & 0o7777, 0o640);
        assert.equal(fs.readFileSync(path.join(dir, 'site/index.html'), 'utf8'), INJECTED);
      },
    },
    {
      name: 'owner of a source that shorten rewrites as root',
      mode: 'shorten',
      layout(dir) { chownTree(dir, USER); },
      check(dir) {
        const st = fs.statSync(path.join(dir, 'src/a.html'));
        assert.deepEqual([st.uid, st.gid], [USER, USER]);
        assert.equal(fs.readFileSync(path.join(dir, 'src/a.html'), 'utf8'), SHORTENED);
      },
    },
    {
      name: 'a hard link to the page sees the new text',
      mode: 'build',
      layout(dir) { fs.linkSync(path.join(dir, 'site/index.html'), path.join(dir, 'linked.html')); },
      check(dir) { assert.equal(fs.readFileSync(path.join(dir, 'linked.html'), 'utf8'), INJECTED); },
    },
    {
      name: 'a writable page and source in read-only directories, run by their owner',
      mode: 'build',
      uid: USER,
      layout(dir) { chownTree(dir, USER); fs.chmodSync(path.join(dir, 'site'), 0o555); },
      check(dir) { assert.equal(fs.readFileSync(path.join(dir, 'site/index.html'), 'utf8'), INJECTED); },
    },
    {
      name: 'shorten in a read-only directory, run by the owner',
      mode: 'shorten',
      uid: USER,
      layout(dir) { chownTree(dir, USER); fs.chmodSync(path.join(dir, 'src'), 0o555); },
      check(dir) { assert.equal(fs.readFileSync(path.join(dir, 'src/a.html'), 'utf8'), SHORTENED); },
    },
  ];
  for (const c of cases) {
    const dir = sharedTempDir(t);
    writeTree(dir, { ...pageProject(), 'site/index.html': PAGE, 'src/a.html': SOURCE });
    c.layout(dir);
    const result = run(dir, c.mode, { uid: c.uid });
    assert.equal(result.stderr, '', c.name);
    c.check(dir);
    assert.deepEqual(temporaries(dir), [], c.name);
  }
});

test('a file-size limit in the middle of a write leaves the old text', (t) => {
  // The limit is just above the page's size: the page's new text is the first write beyond it.
  const big = PAGE.replace('x</p>', `${'x'.repeat(40000)}</p>`);
  const limit = big.length + 10;
  const cases = [
    { name: 'page with one link (temporary file and rename)', layout() {} },
    { name: 'page with two links (rewritten in place)', layout(dir) { fs.linkSync(path.join(dir, 'site/index.html'), path.join(dir, 'other.html')); } },
  ];
  for (const c of cases) {
    const dir = makeTempDir(t);
    writeTree(dir, { ...pageProject(), 'site/index.html': big, 'src/a.html': SOURCE });
    c.layout(dir);
    // Node turns SIGXFSZ into an event when it is listened to, so the write fails with EFBIG.
    const result = run(dir, 'build', { prefix: ['prlimit', `--fsize=${limit}`], before: "process.on('SIGXFSZ', () => {});\n" });
    assert.equal(result.stderr, 'Error: IO error: File too large (os error 27)\n', c.name);
    assert.equal(fs.readFileSync(path.join(dir, 'site/index.html'), 'utf8'), big, c.name);
    assert.deepEqual(temporaries(dir), [], c.name);
  }
});

test('a full disk leaves the old text', (t) => {
  if (!isRoot) return t.skip('needs root to mount a small tmpfs');
  const cases = [
    { name: 'page with one link (temporary file and rename)', layout() {} },
    { name: 'page with two links (rewritten in place)', layout(mnt) { fs.linkSync(path.join(mnt, 'index.html'), path.join(mnt, 'other.html')); } },
  ];
  const page = PAGE.replace('x</p>', `${'x'.repeat(64 * 1024 - PAGE.length)}</p>`);  // whole pages of memory
  for (const c of cases) {
    const dir = makeTempDir(t);
    const mnt = path.join(dir, 'mnt');
    fs.mkdirSync(mnt);
    const mounted = spawnSync('mount', ['-t', 'tmpfs', '-o', 'size=256k', 'tmpfs', mnt]);
    if (mounted.status !== 0) return t.skip('cannot mount a tmpfs here');
    try {
      writeTree(dir, {
        ...config({
          projects: [{ projectName: 'p', inputPaths: ['src'], outputDirPath: 'out', singleOutputFileName: 'app.css' }],
          critical: [{ fileToInlinePaths: [path.join(mnt, 'index.html')], styles: ['m=0'] }],
        }),
        'src/a.html': SOURCE,
      });
      fs.writeFileSync(path.join(mnt, 'index.html'), page);
      c.layout(mnt);
      // Fill every free block.
      const fd = fs.openSync(path.join(mnt, 'filler'), 'w');
      const chunk = Buffer.alloc(4096, 0x61);
      try { for (;;) fs.writeSync(fd, chunk); } catch (error) { assert.equal(error.code, 'ENOSPC'); }
      try { for (;;) fs.writeSync(fd, chunk, 0, 1); } catch (error) { assert.equal(error.code, 'ENOSPC'); }
      fs.closeSync(fd);
      const result = run(dir, 'build');
      assert.equal(result.stderr, 'Error: IO error: No space left on device (os error 28)\n', c.name);
      assert.equal(fs.readFileSync(path.join(mnt, 'index.html'), 'utf8'), page, c.name);
      assert.deepEqual(temporaries(mnt), [], c.name);
    } finally {
      spawnSync('umount', [mnt]);
    }
  }
});

// A project of many pages and sources: big enough that a kill lands in the middle of the writes.
function largeProject(dir, mode) {
  const files = {};
  const pages = [];
  for (let i = 0; i < 300; i++) {
    files[`src/f${i}.html`] = `<p class="color=red p=${i}px align-items=center md__m=${i}px">${'t'.repeat(3000)}</p>\n`;
  }
  for (let i = 0; i < 60; i++) {
    files[`site/p${i}.html`] = PAGE.replace('x</p>', `${'y'.repeat(20000)}</p>`);
    pages.push(`site/p${i}.html`);
  }
  writeTree(dir, {
    ...config({
      projects: [{ projectName: 'p', inputPaths: ['src'], outputDirPath: 'out' }],
      critical: mode === 'build' ? [{ fileToInlinePaths: pages, styles: ['m=0'] }] : undefined,
    }),
    ...files,
  });
}

test('a process killed at random moments leaves every file whole', async (t) => {
  for (const mode of ['build', 'shorten']) {
    const reference = makeTempDir(t);
    largeProject(reference, mode);
    const before = readTree(reference);
    const started = Date.now();
    const full = run(reference, mode);
    const duration = Date.now() - started;
    assert.equal(full.stderr, '');
    const after = readTree(reference);
    for (let round = 0; round < 3; round++) {
      const dir = makeTempDir(t);
      largeProject(dir, mode);
      const { child, done } = runAsync(dir, mode);
      await sleep(40 + Math.random() * duration);
      child.kill('SIGKILL');
      await done;
      for (const [name, text] of Object.entries(readTree(dir))) {
        if (/(^|\/)\.qv-[A-Za-z0-9]{10}$/.test(name)) continue;  // a temporary file the kill left
        if (name === 'quorvane/quorvane.lock.json') continue;
        const whole = text === before[name] || text === after[name];
        assert.ok(whole, `${mode}, round ${round}: ${name} is neither its old nor its new text`);
      }
    }
  }
});

test('the engine\'s temporary files are never inputs and stale ones are removed', (t) => {
  const dir = makeTempDir(t);
  writeTree(dir, {
    ...config({ lock: true, projects: [{ projectName: 'p', inputPaths: ['src'], outputDirPath: 'out' }] }),
    'src/a.html': '<p class="m=0"></p>',
    'src/.qv-AbCdEfGhIj': '<p class="p=0"></p>',
    'out/.qv-OldOldOld1': 'left by a killed build',
    'out/.qv-NewNewNew1': 'being written by another build',
  });
  const hourAgo = new Date(Date.now() - 2 * 3600 * 1000);
  fs.utimesSync(path.join(dir, 'out/.qv-OldOldOld1'), hourAgo, hourAgo);
  const result = run(dir, 'build');
  assert.equal(result.stderr, '');
  assert.deepEqual(fs.readdirSync(path.join(dir, 'out')).sort(), ['.qv-NewNewNew1', 'a.css']);
  const lock = fs.readFileSync(path.join(dir, 'quorvane/quorvane.lock.json'), 'utf8');
  assert.equal(JSON.parse(lock).paths.length, 1, lock);
  assert.ok(!lock.includes('.qv-'), lock);
  const shortened = run(dir, 'shorten');
  assert.equal(shortened.stderr, '');
  assert.equal(fs.readFileSync(path.join(dir, 'src/.qv-AbCdEfGhIj'), 'utf8'), '<p class="p=0"></p>');
});

// A page large enough that reading, injecting and writing it takes most of the build, so an
// edit or a deletion at a random moment of the build falls between its read and its write.
const HUGE = PAGE.replace('x</p>', `${'z'.repeat(30 * 1024 * 1024)}</p>`);

test('an edit or a deletion during a build is never undone', async (t) => {
  const cases = [
    {
      name: 'an edit',
      act(page) { fs.appendFileSync(page, '<!-- the user\'s edit -->'); },
      check(page, result) {
        const text = fs.readFileSync(page, 'utf8');
        assert.ok(text.includes('<!-- the user\'s edit -->'), 'the edit is kept');
        assert.ok(text.split(BLOCK_OPEN).length <= 2, 'at most one block');
        if (result.status === 0 && !result.stdout.includes('kept changing')) assert.ok(text.includes(BLOCK));
      },
    },
    {
      name: 'a deletion',
      act(page) { fs.rmSync(page); },
      check(page) { assert.equal(fs.existsSync(page), false, 'the page stays deleted'); },
    },
  ];
  for (const c of cases) {
    for (let round = 0; round < 3; round++) {
      const dir = makeTempDir(t);
      writeTree(dir, { ...pageProject(), 'site/index.html': HUGE, 'src/a.html': SOURCE });
      const { done } = runAsync(dir, 'build');
      await sleep(60 + Math.random() * 200);
      c.act(path.join(dir, 'site/index.html'));
      const result = await done;
      c.check(path.join(dir, 'site/index.html'), result);
    }
  }
});

test('a FIFO or a device at a file the engine reads fails or is passed over, never hangs', (t) => {
  const kinds = [
    { name: 'FIFO', make(file) { spawnSync('mkfifo', [file]); } },
    { name: 'link to /dev/zero', make(file) { fs.symlinkSync('/dev/zero', file); } },
  ];
  const places = [
    { file: 'quorvane/config/quorvane.config.json', stdout: (f) => `IO error: ${f} is not a regular file` },
    { file: 'quorvane/quorvane.lock.json', stdout: (f) => `IO error: ${f} is not a regular file` },
    { file: 'site/index.html', stdout: (f) => `IO error: ${f} is not a regular file` },
    { file: '.browserslistrc', stdout: () => "Invalid input: Failed to read '.browserslistrc' file" },
    { file: 'quorvane/config/quorvane.x.scrolls.json', stdout: (f) => `${f} is not a regular file` },
  ];
  for (const kind of kinds) {
    for (const place of places) {
      const dir = makeTempDir(t);
      writeTree(dir, { ...pageProject({ lock: true }), 'site/index.html': PAGE, 'src/a.html': SOURCE });
      const file = path.join(dir, place.file);
      fs.rmSync(file, { force: true });
      kind.make(file);
      const result = run(dir, 'build', { timeout: 10000 });
      assert.equal(result.signal, null, `${kind.name} at ${place.file}: the run ended by itself`);
      assert.ok(result.stdout.includes(place.stdout(file)), `${kind.name} at ${place.file}: ${result.stdout}`);
    }
  }
});

test('an output at a device or a FIFO is refused, not replaced', (t) => {
  if (!isRoot) return t.skip('needs root to make a device node');
  // A private null device, so that a faulty build could never replace the system's own.
  const device = (dir) => path.join(dir, 'devnull');
  const cases = [
    { name: 'shared output at a device', outputPath: (dir) => device(dir), make() {} },
    { name: 'output linked to a device', outputPath: () => 'null.css', make(dir) { fs.symlinkSync(device(dir), path.join(dir, 'null.css')); } },
    { name: 'output at a FIFO', outputPath: () => 'pipe.css', make(dir) { spawnSync('mkfifo', [path.join(dir, 'pipe.css')]); } },
  ];
  for (const c of cases) {
    const dir = makeTempDir(t);
    if (spawnSync('mknod', ['-m', '666', device(dir), 'c', '1', '3']).status !== 0) return t.skip('cannot make a device node here');
    const outputPath = c.outputPath(dir);
    writeTree(dir, {
      ...config({
        projects: [{ projectName: 'p', inputPaths: ['src'], outputDirPath: 'out', singleOutputFileName: 'app.css' }],
        shared: [{ outputPath, styles: ['m=0'] }],
      }),
      'src/a.html': SOURCE,
    });
    c.make(dir);
    const result = run(dir, 'build', { timeout: 10000 });
    assert.equal(result.stderr, `Error: IO error: ${outputPath} is not a regular file\n`, c.name);
    assert.ok(!fs.statSync(path.resolve(dir, outputPath)).isFile(), `${c.name}: still no regular file`);
    assert.ok(fs.statSync(device(dir)).isCharacterDevice(), c.name);
    assert.deepEqual(temporaries(dir), [], c.name);
  }
});

test('critical CSS cannot break out of its block, and a rebuild keeps one block', (t) => {
  const attempts = [
    'a::after{content:"</style><script>alert(1)</script>"}',
    "a::after{content:'</STYLE ><script>alert(1)</script>'}",
  ];
  for (const css of attempts) {
    const dir = makeTempDir(t);
    writeTree(dir, {
      ...config({
        projects: [{ projectName: 'p', inputPaths: ['src'], outputDirPath: 'out', singleOutputFileName: 'app.css' }],
        critical: [{ fileToInlinePaths: ['site/index.html'], styles: ['evil.css'] }],
      }),
      'evil.css': css,
      'src/a.html': SOURCE,
      'site/index.html': PAGE,
    });
    for (let build = 0; build < 2; build++) {
      const result = run(dir, 'build');
      assert.equal(result.stderr, '', css);
    }
    const html = fs.readFileSync(path.join(dir, 'site/index.html'), 'utf8');
    const open = html.indexOf(BLOCK_OPEN);
    const close = html.search(/<\/style/i);
    assert.ok(open >= 0, css);
    assert.equal(html.indexOf(BLOCK_OPEN, open + 1), -1, `${css}: one block`);
    assert.equal(html.slice(close), '</style></head><body><p class="m=0">x</p></body></html>\n', `${css}: the block ends where the engine ends it`);
    assert.ok(html.includes('<\\/'), css);
  }
});

test('shorten rewrites whole tokens only, and the next build makes the same CSS', (t) => {
  const cases = [
    { name: 'a suffix of another spell', html: '<p class="color=red background-color=red"></p>' },
    { name: 'a prefix of another token', html: '<p class="color=red color=red-x"></p>' },
    { name: 'the same spell twice', html: '<p class="color=red"></p><i class="color=red"></i>' },
    { name: 'a spell inside a template', html: '<p class="q!color=red--padding-top=1px; color=red"></p>' },
    { name: 'a spell inside a longer token', html: '<p class="hover:color=red my-color=red"></p>' },
    { name: 'the component in the effects', html: '<p class="color:color=red {_>_color}color=red"></p>' },
  ];
  for (const c of cases) {
    const dir = makeTempDir(t);
    writeTree(dir, {
      ...config({ projects: [{ projectName: 'p', inputPaths: ['src'], outputDirPath: 'out', singleOutputFileName: 'app.css' }] }),
      'src/a.html': c.html,
    });
    assert.equal(run(dir, 'build').stderr, '', c.name);
    const css = fs.readFileSync(path.join(dir, 'out/app.css'), 'utf8');
    assert.equal(run(dir, 'shorten').stderr, '', c.name);
    assert.notEqual(fs.readFileSync(path.join(dir, 'src/a.html'), 'utf8'), c.html, `${c.name}: shortened`);
    fs.rmSync(path.join(dir, 'out'), { recursive: true });
    assert.equal(run(dir, 'build').stderr, '', c.name);
    // The selectors name the new tokens; every rule keeps its declarations, in the same order.
    const declarations = (text) => text.match(/\{[^{}]*\}/g);
    assert.deepEqual(declarations(fs.readFileSync(path.join(dir, 'out/app.css'), 'utf8')), declarations(css), c.name);
  }
});
