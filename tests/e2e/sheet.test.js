'use strict';
// Project sheets over the real lightningcss: media rules of one query grouped and repeated
// outer selectors stood in for give the very sheet of the plain join; a sheet the library
// rejects names the class token and its file; a spell reused by many sheets keeps its notices;
// rebuilds past the sheets held at once, and workers that fail, leave the same results.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const { root, probePath, makeTempDir, runNode, plain, failureOutput, successOutput, withoutElapsed, writeTree } =
  require('./helpers');

process.env.BROWSERSLIST_IGNORE_OLD_DATA = '1';
const probe = require(probePath);

const SPACE_NOTICE = "HTML does not support spaces. To separate values use underscore ('_') instead";

// A small deterministic generator, so that a failing corpus can be made again.
function random(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

function pick(next, items) {
  return items[Math.floor(next() * items.length)];
}

// Tokens of the shapes a project has: screen sizes and raw queries, effects, focus, fluid sizes,
// animations, colours, templates small and large, duplicates in other orders.
function corpus(seed, count) {
  const next = random(seed);
  const areas = ['', '', 'sm', 'md', 'lg', 'xl', '2xl', '(prefers-color-scheme:_dark)', 'print', '(min-width:_900px)',
    '(min-width:_768px)', 'screen_and_(max-width:_600px)'];
  const properties = ['p', 'm', 'c', 'bg', 'w', 'h', 'd', 'fs', 'gap', 'mt', 'px', '--brand'];
  const values = () => pick(next, ['0', '1px', `${Math.floor(next() * 40)}px`, '1rem', 'red', 'blue', '#fff',
    'flex', 'none', 'calc(100%_-_2px)', 'mrs(14px,24px)', 'var(--x)', 'rgba(0,0,0,.5)', 'auto', '50%']);
  const effects = ['', '', '', 'hover', 'focus', 'hover,focus', 'active', 'first-child'];
  const tokens = [];
  // A template splits its parts at "--", so its parts hold none.
  const one = (inTemplate = false) => {
    const area = pick(next, areas);
    const effect = pick(next, effects);
    const focus = next() < 0.05 ? '{>_li}' : '';
    const property = pick(next, inTemplate ? properties.slice(0, -1) : properties);
    let value = values();
    while (inTemplate && value.includes('--')) value = values();
    return `${area ? `${area}__` : ''}${focus}${effect ? `${effect}:` : ''}${property}=${value}`;
  };
  for (let i = 0; i < count; i++) {
    const roll = next();
    if (roll < 0.03) {
      tokens.push(pick(next, ['q-anim=fade-in', 'animation=spin_1s', 'md__q-anim=bounce']));
    } else if (roll < 0.06) {
      const parts = 1 + Math.floor(next() * (next() < 0.3 ? 600 : 5));
      tokens.push(`q!${Array.from({ length: parts }, () => one(true)).join('--')};`);
    } else {
      tokens.push(one());
    }
  }
  return [...new Set(tokens)];
}

// The class tokens of the example project's sources.
function exampleTokens() {
  const tokens = [];
  const walk = (dir) => {
    for (const name of fs.readdirSync(dir).sort()) {
      const file = path.join(dir, name);
      if (fs.statSync(file).isDirectory()) {
        walk(file);
        continue;
      }
      const text = fs.readFileSync(file, 'utf8');
      for (const match of text.matchAll(/class(?:Name)?="([^"]*)"/g)) tokens.push(...match[1].split(/\s+/).filter(Boolean));
    }
  };
  walk(path.join(root, 'examples', 'basic', 'src'));
  return [...new Set(tokens)];
}

test('grouping and stand-ins leave every sheet exactly as the plain join gives it', () => {
  const sheets = [
    ['example project', exampleTokens()],
    ['one query per width', Array.from({ length: 600 }, (_, i) => `${pick(random(i), ['sm', 'md', 'lg'])}__p=${i}px`)],
    ['a template of many parts', [`q!${Array.from({ length: 900 }, (_, i) => `p=${i}px`).join('--')};`, 'c=red']],
    ['a template with media and effects', [
      `q!${Array.from({ length: 400 }, (_, i) => `${i % 3 ? 'md__' : ''}${i % 5 ? '' : 'hover:'}m=${i}px`).join('--')};`,
      'md__c=red', 'lg__c=blue']],
  ];
  for (let seed = 1; seed <= 12; seed++) sheets.push([`generated corpus ${seed}`, corpus(seed, 400)]);
  for (const [name, tokens] of sheets) {
    assert.ok(tokens.length > 0, name);
    const grouped = probe.sheet(tokens, true);
    const joined = probe.sheet(tokens, false);
    assert.deepEqual(grouped, joined, name);
    assert.ok('css' in joined, `${name}: ${joined.error}`);
  }
});

test('a sheet the library rejects fails as before, naming the class token and its first file', (t) => {
  const cases = [
    // [case, files, project settings, failing token, file named, tokens of the failing sheet in order]
    ['a braced media query', {
      'src/a.jsx': 'export const A = () => <div className={clsx("(prefers-color-scheme:_dark)__c=red", "p=1rem")} />;\n',
    }, { singleOutputFileName: 'app.css' }, 'clsx(prefers-color-scheme:_dark)__c=red,', 'src/a.jsx'],
    ['a template with a space', {
      'src/a.jsx': 'export const A = () => <div className={clsx("q!c=red--hover:m=0 ;", "p=1rem")} />;\n',
    }, { singleOutputFileName: 'app.css' }, 'clsxq!c=red--hover:m=0', 'src/a.jsx'],
    ['an effect that is no pseudo-class', {
      'src/index.html': '<div class="p=1rem c=blue"></div>\n',
      'src/page.html': '<div class="md__c=red 1:c=red m=0"></div>\n',
    }, { singleOutputFileName: 'app.css' }, '1:c=red', 'src/page.html'],
    ['an unclosed function', {
      'src/index.html': '<div class="p=1rem w=calc(100%_-_1px md__c=red"></div>\n',
    }, { singleOutputFileName: 'app.css' }, 'w=calc(100%_-_1px', 'src/index.html'],
    ['an unclosed function, one sheet per file', {
      'src/a.html': '<div class="p=1rem"></div>\n',
      'src/b.html': '<div class="c=red w=calc(100%_-_1px"></div>\n',
    }, {}, 'w=calc(100%_-_1px', 'src/b.html'],
  ];
  for (const [name, files, settings, token, file] of cases) {
    const dir = makeTempDir(t);
    const project = { projectName: 'app', inputPaths: ['src'], outputDirPath: 'out', ...settings };
    writeTree(dir, {
      '.browserslistrc': 'defaults',
      'quorvane/config/quorvane.config.json': JSON.stringify({ projects: [project] }),
      ...files,
    });
    const result = runNode("start('build')", { cwd: dir, env: { NO_COLOR: '1' } });
    const suffix = ` (class token '${token}' in ${file})`;
    const message = result.stdout.split('\n').find((line) => line.includes('Failed to parse CSS'));
    assert.ok(message, `${name}: ${result.stdout}`);
    assert.ok(message.endsWith(suffix), `${name}: ${message}`);
    assert.match(message, / Invalid input: Failed to parse CSS: .+ at line \d+, column \d+ \(class token /, name);
    assert.equal(result.stdout, failureOutput(plain, message.slice(message.indexOf('Invalid input'))), name);
    assert.equal(fs.existsSync(path.join(dir, 'out')), false, name);
  }
});

test('the text before the token is the library error of the sheet as joined', () => {
  const tokens = ['p=1rem', 'w=calc(100%_-_1px', 'md__c=red', 'md__p=2px'];
  const joined = probe.sheet(tokens, false);
  assert.deepEqual(probe.sheet(tokens, true), joined);
  assert.match(joined.error, /^Invalid input: Failed to parse CSS: .+ at line 1, column \d+$/);
});

test('a spell in many sheets queues its notices for every sheet, in order', (t) => {
  const dir = makeTempDir(t);
  const files = {};
  for (const name of ['a', 'b', 'c']) {
    files[`src/${name}.jsx`] = 'export const A = () => <div className="q!c=red m=0; p=1rem md__p=2rem" />;\n';
  }
  writeTree(dir, {
    '.browserslistrc': 'defaults',
    'quorvane/config/quorvane.config.json': JSON.stringify({ projects: [{ projectName: 'app', inputPaths: ['src'], outputDirPath: 'out' }] }),
    ...files,
  });
  const result = runNode("start('build')", { cwd: dir, env: { NO_COLOR: '1' } });
  assert.equal(withoutElapsed(result.stdout), successOutput(plain, Array(6).fill(SPACE_NOTICE)));
  const sheets = ['a', 'b', 'c'].map((name) => fs.readFileSync(path.join(dir, 'out', `${name}.css`), 'utf8'));
  assert.equal(new Set(sheets).size, 1);
  assert.match(sheets[0], /\.q\\!c\\=red m\\=0\\;\{color:red m=0\}/);
});

// Enough sources for the sheets to be minified by worker threads.
function manyFiles(count, tokensOf) {
  const files = {};
  for (let i = 0; i < count; i++) files[`src/p${String(i).padStart(3, '0')}.html`] = `<div class="${tokensOf(i).join(' ')}"></div>\n`;
  return files;
}

function perFileProject(dir, files) {
  writeTree(dir, {
    '.browserslistrc': 'defaults',
    'quorvane/config/quorvane.config.json': JSON.stringify({ projects: [{ projectName: 'app', inputPaths: ['src'], outputDirPath: 'out' }] }),
    ...files,
  });
}

test('many sheets come out as each sheet alone gives it, with every notice', (t) => {
  const dir = makeTempDir(t);
  const tokensOf = (i) => [`p=${i % 7}px`, `md__m=${i}px`, `lg__c=${i % 2 ? 'red' : 'blue'}`, 'md__p=1rem',
    ...(i % 10 === 3 ? ['q!c=red m=0;'] : []), ...corpus(i + 100, 30)];
  perFileProject(dir, manyFiles(120, tokensOf));
  const result = runNode("start('build')", { cwd: dir, env: { NO_COLOR: '1' } });
  const notices = Array(12 * 2).fill(SPACE_NOTICE);
  assert.equal(withoutElapsed(result.stdout), successOutput(plain, notices));
  for (let i = 0; i < 120; i++) {
    const name = `p${String(i).padStart(3, '0')}`;
    const css = fs.readFileSync(path.join(dir, 'out', `${name}.css`), 'utf8');
    if (i % 10 === 3) {
      assert.match(css, /\.q\\!c\\=red m\\=0\\;\{color:red m=0\}/, name);
    } else {
      assert.equal(css, probe.sheet(tokensOf(i), false).css, name);
    }
  }
});

test('among many sheets the first failing one in walk order decides the error', (t) => {
  const dir = makeTempDir(t);
  perFileProject(dir, manyFiles(100, (i) => {
    if (i === 40) return ['c=red', 'w=calc(1px'];
    if (i === 60) return ['1:c=red'];
    if (i === 80) return ['q-anim=no-such-animation'];
    return [`p=${i}px`, 'md__c=red'];
  }));
  const result = runNode("start('build')", { cwd: dir, env: { NO_COLOR: '1' } });
  const message = result.stdout.split('\n').find((line) => line.includes('Invalid input'));
  assert.ok(message, result.stdout);
  assert.ok(message.endsWith(" (class token 'w=calc(1px' in src/p040.html)"), message);
  assert.equal(fs.existsSync(path.join(dir, 'out')), false);
});

// A rebuild over sheets of an earlier build, with more sources than the build holds in memory
// at once: sheets are staged beside their targets while later ones are made.
function staleOutputs(dir, count) {
  fs.mkdirSync(path.join(dir, 'out'), { recursive: true });
  for (let i = 0; i < count; i++) fs.writeFileSync(path.join(dir, 'out', `p${String(i).padStart(3, '0')}.css`), `/* old ${i} */`);
}

function outputsOf(dir) {
  const out = path.join(dir, 'out');
  return Object.fromEntries(fs.readdirSync(out).sort().map((name) => [name, fs.readFileSync(path.join(out, name), 'utf8')]));
}

test('a rebuild over the sheets of an earlier build writes what a first build writes, with every notice', (t) => {
  const tokensOf = (i) => [`p=${i % 7}px`, `md__m=${i}px`, ...(i % 100 === 3 ? ['q!c=red m=0;'] : []), ...corpus(i + 7, 6)];
  const fresh = makeTempDir(t);
  const again = makeTempDir(t);
  perFileProject(fresh, manyFiles(600, tokensOf));
  perFileProject(again, manyFiles(600, tokensOf));
  staleOutputs(again, 600);
  const first = runNode("start('build')", { cwd: fresh, env: { NO_COLOR: '1' } });
  const second = runNode("start('build')", { cwd: again, env: { NO_COLOR: '1' } });
  assert.equal(withoutElapsed(first.stdout), successOutput(plain, Array(6 * 2).fill(SPACE_NOTICE)));
  assert.equal(withoutElapsed(second.stdout), withoutElapsed(first.stdout));
  assert.deepEqual(outputsOf(again), outputsOf(fresh));
});

test('a rebuild that fails in a late sheet leaves every earlier sheet as it was, and no temporary', (t) => {
  const dir = makeTempDir(t);
  perFileProject(dir, manyFiles(600, (i) => {
    if (i === 450) return ['c=red', 'w=calc(1px'];
    if (i === 520) return ['1:c=red'];
    return [`p=${i}px`, 'md__c=red', ...(i % 100 === 3 ? ['q!c=red m=0;'] : [])];
  }));
  staleOutputs(dir, 600);
  const before = outputsOf(dir);
  const result = runNode("start('build')", { cwd: dir, env: { NO_COLOR: '1' } });
  const message = result.stdout.split('\n').find((line) => line.includes('Invalid input'));
  assert.ok(message, result.stdout);
  assert.ok(message.endsWith(" (class token 'w=calc(1px' in src/p450.html)"), message);
  assert.equal(result.status, 1);
  // Every old sheet as it was, and nothing beside them (a staged temporary would show here).
  assert.deepEqual(outputsOf(dir), before);
});

// Worker threads that cannot load lightningcss, or whose transform fails on every sheet: every
// sheet is then minified on the calling thread, with the same bytes, notices and errors.
const BROKEN_WORKERS = {
  'cannot load': `if (/lightningcss/.test(request)) throw new Error('no lightningcss here');`,
  'fail every sheet': `if (/lightningcss/.test(request)) return { transform: () => { throw new Error('broken'); } };`,
};

function brokenWorkersEnv(dir, how) {
  const preload = path.join(dir, 'broken-workers.js');
  fs.writeFileSync(preload, `const { isMainThread } = require('node:worker_threads');
if (!isMainThread) {
  const Module = require('node:module');
  const load = Module._load;
  Module._load = function (request, ...rest) {
    ${BROKEN_WORKERS[how]}
    return load.call(this, request, ...rest);
  };
}
`);
  return { NO_COLOR: '1', NODE_OPTIONS: `--require ${preload}` };
}

test('sheets the workers cannot minify come out as the calling thread makes them', (t) => {
  const tokensOf = (i) => [`p=${i % 7}px`, `md__m=${i}px`, ...(i % 50 === 3 ? ['q!c=red m=0;'] : []), ...corpus(i + 3, 8)];
  const good = makeTempDir(t);
  perFileProject(good, manyFiles(300, tokensOf));
  const expected = runNode("start('build')", { cwd: good, env: { NO_COLOR: '1' } });
  for (const how of Object.keys(BROKEN_WORKERS)) {
    const dir = makeTempDir(t);
    perFileProject(dir, manyFiles(300, tokensOf));
    staleOutputs(dir, 300);
    const result = runNode("start('build')", { cwd: dir, env: brokenWorkersEnv(dir, how) });
    assert.equal(withoutElapsed(result.stdout), withoutElapsed(expected.stdout), how);
    assert.deepEqual(outputsOf(dir), outputsOf(good), how);
  }
  const failing = makeTempDir(t);
  perFileProject(failing, manyFiles(300, (i) => (i === 270 ? ['c=red', 'w=calc(1px'] : tokensOf(i))));
  const plainRun = runNode("start('build')", { cwd: failing, env: { NO_COLOR: '1' } });
  assert.match(plainRun.stdout, /class token 'w=calc\(1px' in src\/p270\.html/);
  const brokenRun = runNode("start('build')", { cwd: failing, env: brokenWorkersEnv(failing, 'fail every sheet') });
  assert.equal(brokenRun.stdout, plainRun.stdout);
});
