'use strict';
// Whole runs of init, build and shorten in real temporary projects: the files written,
// the exact terminal text and the error reports.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const {
  root, makeTempDir, runNode, plain, colored, failureOutput, successOutput, withoutElapsed, writeTree, readTree,
} = require('./helpers');

const DEFAULT_CONFIG = fs.readFileSync(path.join(root, 'tests', 'fixtures', 'default.config.json'), 'utf8');
const CREATED_RC = "Created missing '.browserslistrc' file with 'defaults'";
const CREATED_DIRS = 'Configuration and directories created successfully at `./quorvane`.';

function config(object) {
  return JSON.stringify(object, null, 2);
}

function run(dir, code, env = { NO_COLOR: '1' }) {
  const result = runNode(code, { cwd: dir, env });
  return { ...result, stdout: withoutElapsed(result.stdout) };
}

test('init creates the layout and the default configuration, and a second init leaves it alone', (t) => {
  const dir = makeTempDir(t);
  const result = run(dir, `start('init'); start('init');`);
  assert.equal(
    result.stdout,
    successOutput(plain, [CREATED_RC, CREATED_DIRS]) +
      successOutput(plain, [CREATED_RC, CREATED_DIRS, `Configuration file already exists at ${dir}.`]),
  );
  assert.equal(result.stderr, '');
  assert.deepEqual(readTree(dir), {
    '.browserslistrc': 'defaults',
    'quorvane/config/quorvane.config.json': DEFAULT_CONFIG,
  });
});

test('init with forced colours styles the banner and the elapsed time', (t) => {
  const dir = makeTempDir(t);
  fs.writeFileSync(path.join(dir, '.browserslistrc'), 'defaults');
  const result = run(dir, `start('init');`, { CLICOLOR_FORCE: '1' });
  assert.equal(result.stdout, successOutput(colored, [CREATED_DIRS]));
});

const PAGE = `<!doctype html>
<html>
<head>
<title>t</title>
</head>
<body class="p=1rem md__hover:c=red">
  <p class="q!c=blue--font-w=700;">x</p>
  <div className={on ? 'bg-c=$brand' : 'op=0.5'}></div>
</body>
</html>
`;

function project(extra = {}) {
  return {
    '.browserslistrc': 'defaults',
    'src/index.html': PAGE,
    'quorvane/config/quorvane.config.json': config({
      variables: { brand: '#0af' },
      projects: [{ projectName: 'site', inputPaths: ['src/**/*.html'] }],
      ...extra,
    }),
  };
}

test('build writes one minified sheet per input file, media rules last', (t) => {
  const dir = makeTempDir(t);
  writeTree(dir, project());
  const result = run(dir, `start('build');`);
  assert.equal(result.stdout, successOutput(plain));
  assert.equal(result.stderr, '');
  assert.equal(
    fs.readFileSync(path.join(dir, 'quorvane/dist/index.css'), 'utf8'),
    '.p\\=1rem{padding:1rem}.q\\!c\\=blue--font-w\\=700\\;{color:#00f;font-weight:700}' +
      '.bg-c\\=\\$brand{background-color:#0af}.op\\=0\\.5{opacity:.5}' +
      '@media (width>=768px){.md__hover\\:c\\=red:hover{color:red}}',
  );
});

test('a single output file gathers every input, a token once', (t) => {
  const dir = makeTempDir(t);
  writeTree(dir, {
    '.browserslistrc': 'defaults',
    'pages/a.html': '<p class="c=red m=0"></p>',
    'pages/b.html': '<p class="m=0 p=2px"></p>',
    'quorvane/config/quorvane.config.json': config({
      projects: [{ projectName: 'one', inputPaths: ['pages'], outputDirPath: 'out', singleOutputFileName: 'app.css' }],
    }),
  });
  const result = run(dir, `start('build');`);
  assert.equal(result.stdout, successOutput(plain));
  assert.equal(fs.readFileSync(path.join(dir, 'out/app.css'), 'utf8'), '.c\\=red{color:red}.m\\=0{margin:0}.p\\=2px{padding:2px}');
});

test('shared and critical sections: custom properties, files and spells, HTML injection', (t) => {
  const dir = makeTempDir(t);
  writeTree(dir, {
    ...project({
      shared: [
        {
          outputPath: 'dist/shared.css',
          styles: ['base.css', 'c=$brand', 'base.css'],
          cssCustomProperties: [{ dataParam: 'theme', dataValue: 'dark', cssVariables: { fg: '#fff', bg: '#000' } }],
        },
        { outputPath: '', styles: ['c=red'] },
      ],
      critical: [{ fileToInlinePaths: ['src/index.html'], styles: ['m=0'] }, { fileToInlinePaths: [], styles: ['p=0'] }],
    }),
    'base.css': 'a { color: blue; }\n',
  });
  const first = run(dir, `start('build');`);
  assert.equal(first.stdout, successOutput(plain, ['Output path is empty. Skipping.', 'No file paths provided for inlining. Skipping.']));
  assert.equal(
    fs.readFileSync(path.join(dir, 'dist/shared.css'), 'utf8'),
    ':root[data-theme=dark]{--bg:#000;--fg:#fff}.c\\=\\$brand{color:#0af}a{color:#00f}',
  );
  const injected = PAGE.replace('</head>', '<style data-quorvane-critical-css>.m\\=0{margin:0}</style></head>');
  assert.equal(fs.readFileSync(path.join(dir, 'src/index.html'), 'utf8'), injected);
  // A second build replaces the injected block instead of adding another.
  run(dir, `start('build');`);
  assert.equal(fs.readFileSync(path.join(dir, 'src/index.html'), 'utf8'), injected);
});

test('the lock file removes outputs that a later build no longer produces', (t) => {
  const dir = makeTempDir(t);
  writeTree(dir, {
    ...project({ lock: true }),
    'src/about.html': '<p class="c=red"></p>',
  });
  run(dir, `start('build');`);
  const lockPath = path.join(dir, 'quorvane/quorvane.lock.json');
  const first = JSON.parse(fs.readFileSync(lockPath, 'utf8'));
  assert.deepEqual(first.paths.sort(), [path.join(dir, 'quorvane/dist/about.css'), path.join(dir, 'quorvane/dist/index.css')]);

  fs.rmSync(path.join(dir, 'src/about.html'));
  const second = run(dir, `start('build');`);
  assert.equal(second.stdout, successOutput(plain));
  assert.equal(second.stderr, '');
  assert.equal(fs.existsSync(path.join(dir, 'quorvane/dist/about.css')), false);
  assert.deepEqual(JSON.parse(fs.readFileSync(lockPath, 'utf8')).paths, [path.join(dir, 'quorvane/dist/index.css')]);

  // An old output that has gone already is reported on standard error.
  fs.writeFileSync(lockPath, JSON.stringify({ paths: [path.join(dir, 'gone.css'), path.join(dir, 'quorvane/dist/index.css')] }));
  const third = run(dir, `start('build');`);
  assert.equal(third.stderr, `Warning: File ${path.join(dir, 'gone.css')} does not exist and cannot be deleted.\n`);
});

test('a CSS error anywhere leaves every output, the lock file and the HTML files untouched', (t) => {
  const dir = makeTempDir(t);
  writeTree(dir, {
    ...project({ lock: true, critical: [{ fileToInlinePaths: ['src/index.html'], styles: ['m=0'] }] }),
    'src/z.html': '<p class="q-anim=no-such-animation"></p>',
  });
  const before = readTree(dir);
  const result = run(dir, `start('build');`);
  assert.equal(result.stdout, failureOutput(plain, 'Invalid spell format: no-such-animation'));
  assert.equal(result.stderr, 'Error: Invalid spell format: no-such-animation\n');
  assert.deepEqual(readTree(dir), before);
});

test('CSS that the optimiser rejects fails the build with the parse prefix, the token and its file', (t) => {
  const dir = makeTempDir(t);
  writeTree(dir, { ...project(), 'src/index.html': '<p class="c=red!"></p>' });
  const result = run(dir, `start('build');`);
  const message =
    "Invalid input: Failed to parse CSS: Unexpected token Delim('!') at line 1, column 20 (class token 'c=red!' in src/index.html)";
  assert.equal(result.stdout, failureOutput(plain, message));
  assert.equal(result.stderr, `Error: ${message}\n`);
  assert.equal(fs.existsSync(path.join(dir, 'quorvane/dist')), false);
});

test('a configuration that is not valid JSON fails with the reader text and is kept', (t) => {
  const dir = makeTempDir(t);
  const broken = '{\n  "projects": [],\n}';
  writeTree(dir, { '.browserslistrc': 'defaults', 'quorvane/config/quorvane.config.json': broken });
  const result = run(dir, `start('build');`);
  const message =
    'Invalid input: Failed to parse config. Serialization/Deserialization error: trailing comma at line 3 column 1';
  assert.equal(result.stdout, failureOutput(plain, message));
  assert.equal(result.stderr, `Error: ${message}\n`);
  assert.equal(fs.readFileSync(path.join(dir, 'quorvane/config/quorvane.config.json'), 'utf8'), broken);
});

test('a scroll that names itself ends the build with an error naming it', (t) => {
  const dir = makeTempDir(t);
  writeTree(dir, {
    ...project({ scrolls: [{ name: 'loop', spells: ['c=red', 'loop'] }] }),
    'src/index.html': '<p class="loop"></p>',
  });
  const result = run(dir, `start('build');`);
  const message = "Invalid input: Scroll 'loop' is used inside its own expansion";
  assert.equal(result.stdout, failureOutput(plain, message));
  assert.equal(result.stderr, `Error: ${message}\n`);
});

test('a write that fails reports the IO error after the outputs before it are written', (t) => {
  const dir = makeTempDir(t);
  writeTree(dir, project({ shared: [{ outputPath: 'taken', styles: ['c=red'] }] }));
  fs.mkdirSync(path.join(dir, 'taken'));
  const result = run(dir, `start('build');`);
  assert.equal(result.stdout, failureOutput(plain, 'IO error: Is a directory (os error 21)'));
  assert.ok(fs.existsSync(path.join(dir, 'quorvane/dist/index.css')));
});

test('shorten rewrites full property names to their aliases and reports the savings', (t) => {
  const dir = makeTempDir(t);
  const source = '<p class="align-items=center md__padding=1rem">x</p>\n<i class="align-items=center q!color=red--animation-delay=1s;"></i>\n';
  writeTree(dir, {
    '.browserslistrc': 'defaults',
    'src/a.html': source,
    'src/b.html': '<p class="algn-i=center">kept</p>',
    'src/logo.png': Buffer.from([0x89, 0x50, 0x4e, 0x47, 0xff, 0xfe]),
    'quorvane/config/quorvane.config.json': config({ projects: [{ projectName: 'site', inputPaths: ['src'] }] }),
  });
  const result = run(dir, `start('shorten');`);
  const shortened = '<p class="algn-i=center md__p=1rem">x</p>\n<i class="algn-i=center q!c=red--anim-dl=1s;"></i>\n';
  const saved = Buffer.byteLength(source) - Buffer.byteLength(shortened);
  assert.equal(result.stdout, successOutput(plain, [`4 spells shortened in 1 file, ${saved} B saved.`]));
  assert.equal(fs.readFileSync(path.join(dir, 'src/a.html'), 'utf8'), shortened);
  assert.equal(fs.readFileSync(path.join(dir, 'src/b.html'), 'utf8'), '<p class="algn-i=center">kept</p>');

  // Nothing left to shorten: no file is written and no notice is added.
  const again = run(dir, `start('shorten');`);
  assert.equal(again.stdout, successOutput(plain));
});

test('a section text that optimises to nothing is still written, listed and injected', (t) => {
  const dir = makeTempDir(t);
  const bare = [{ dataParam: 'theme', dataValue: 'dark', cssVariables: {} }];
  writeTree(dir, project({
    lock: true,
    shared: [{ outputPath: 'dist/bare.css', cssCustomProperties: bare }],
    critical: [{ fileToInlinePaths: ['src/index.html'], cssCustomProperties: bare }],
  }));
  const result = run(dir, `start('build');`);
  assert.equal(result.stdout, successOutput(plain));
  assert.equal(fs.readFileSync(path.join(dir, 'dist/bare.css'), 'utf8'), '');
  const lock = JSON.parse(fs.readFileSync(path.join(dir, 'quorvane/quorvane.lock.json'), 'utf8'));
  assert.deepEqual(lock.paths.sort(), [path.join(dir, 'quorvane/dist/index.css'), 'dist/bare.css'].sort());
  assert.equal(
    fs.readFileSync(path.join(dir, 'src/index.html'), 'utf8'),
    PAGE.replace('</head>', '<style data-quorvane-critical-css></style></head>'),
  );
});

test('sections that produce no text write nothing, say nothing and leave their HTML alone', (t) => {
  const dir = makeTempDir(t);
  const earlier = PAGE.replace('</head>', '<style data-quorvane-critical-css>old{}</style></head>');
  writeTree(dir, {
    ...project({
      lock: true,
      shared: [{ outputPath: 'dist/none.css' }, { outputPath: 'dist/foreign.css', styles: ['not-a-spell', 'missing.css'] }],
      critical: [{ fileToInlinePaths: ['src/index.html'], styles: ['not-a-spell'] }],
    }),
    'src/index.html': earlier,
  });
  const result = run(dir, `start('build');`);
  assert.equal(result.stdout, successOutput(plain));
  assert.equal(fs.existsSync(path.join(dir, 'dist')), false);
  assert.equal(fs.readFileSync(path.join(dir, 'src/index.html'), 'utf8'), earlier);
  const lock = JSON.parse(fs.readFileSync(path.join(dir, 'quorvane/quorvane.lock.json'), 'utf8'));
  assert.deepEqual(lock.paths, [path.join(dir, 'quorvane/dist/index.css')]);

  // `shared` present but empty: nothing more is written or listed.
  fs.writeFileSync(path.join(dir, 'quorvane/config/quorvane.config.json'), config({
    projects: [{ projectName: 'site', inputPaths: ['src/**/*.html'] }], shared: [], lock: true,
  }));
  assert.equal(run(dir, `start('build');`).stdout, successOutput(plain));
  assert.deepEqual(JSON.parse(fs.readFileSync(path.join(dir, 'quorvane/quorvane.lock.json'), 'utf8')).paths, [
    path.join(dir, 'quorvane/dist/index.css'),
  ]);
});

test('a failed write stops every later write: outputs, shared outputs, lock file, injection', (t) => {
  const cases = [
    { name: 'project output', obstacle: 'quorvane/dist/b.css', written: ['quorvane/dist/a.css'] },
    { name: 'shared output', obstacle: 'dist/one.css', written: ['quorvane/dist/a.css', 'quorvane/dist/b.css', 'quorvane/dist/c.css'] },
  ];
  for (const c of cases) {
    const dir = makeTempDir(t);
    writeTree(dir, {
      '.browserslistrc': 'defaults',
      'src/a.html': '<head></head><p class="c=red"></p>',
      'src/b.html': '<p class="c=green"></p>',
      'src/c.html': '<p class="c=blue"></p>',
      'quorvane/config/quorvane.config.json': config({
        projects: [{ projectName: 'site', inputPaths: ['src'] }],
        shared: [{ outputPath: 'dist/one.css', styles: ['p=1px'] }, { outputPath: 'dist/two.css', styles: ['p=2px'] }],
        critical: [{ fileToInlinePaths: ['src/a.html'], styles: ['m=0'] }],
        lock: true,
      }),
    });
    fs.mkdirSync(path.join(dir, c.obstacle), { recursive: true });
    const result = run(dir, `start('build');`);
    assert.equal(result.stdout, failureOutput(plain, 'IO error: Is a directory (os error 21)'), c.name);
    assert.equal(result.stderr, 'Error: IO error: Is a directory (os error 21)\n', c.name);
    const files = Object.keys(readTree(dir)).filter((name) => name.endsWith('.css') || name.endsWith('.json'));
    assert.deepEqual(files, [...c.written, 'quorvane/config/quorvane.config.json'].sort(), c.name);
    assert.equal(fs.readFileSync(path.join(dir, 'src/a.html'), 'utf8'), '<head></head><p class="c=red"></p>', c.name);
  }
});

test('a failed write among many sheets leaves every later sheet as it was, with no temporary behind', (t) => {
  const dir = makeTempDir(t);
  const names = Array.from({ length: 40 }, (_, i) => `f${String(i).padStart(2, '0')}`);
  const tree = {
    '.browserslistrc': 'defaults',
    'quorvane/config/quorvane.config.json': config({ projects: [{ projectName: 'site', inputPaths: ['src'] }] }),
    'quorvane/dist/f30.css': '/* old */',
  };
  names.forEach((name, i) => { tree[`src/${name}.html`] = `<p class="p=${i + 1}px"></p>`; });
  writeTree(dir, tree);
  fs.mkdirSync(path.join(dir, 'quorvane/dist/f17.css'));
  const result = run(dir, `start('build');`);
  assert.equal(result.stdout, failureOutput(plain, 'IO error: Is a directory (os error 21)'));
  const dist = fs.readdirSync(path.join(dir, 'quorvane/dist')).sort();
  assert.deepEqual(dist, [...names.slice(0, 18), 'f30'].map((name) => `${name}.css`));
  for (const name of names.slice(0, 17)) {
    assert.equal(fs.readFileSync(path.join(dir, `quorvane/dist/${name}.css`), 'utf8'), `.p\\=${+name.slice(1) + 1}px{padding:${+name.slice(1) + 1}px}`);
  }
  assert.equal(fs.readFileSync(path.join(dir, 'quorvane/dist/f30.css'), 'utf8'), '/* old */');
});

test('an absolute outputDirPath is used as it stands', (t) => {
  const dir = makeTempDir(t);
  const elsewhere = makeTempDir(t);
  writeTree(dir, {
    '.browserslistrc': 'defaults',
    'src/index.html': '<p class="c=red"></p>',
    'quorvane/config/quorvane.config.json': config({
      projects: [{ projectName: 'site', inputPaths: ['src'], outputDirPath: path.join(elsewhere, 'css') }],
    }),
  });
  const result = run(dir, `start('build');`);
  assert.equal(result.stdout, successOutput(plain));
  assert.deepEqual(readTree(elsewhere), { 'css/index.css': '.c\\=red{color:red}' });
  assert.equal(fs.existsSync(path.join(dir, 'quorvane/dist')), false);
});
