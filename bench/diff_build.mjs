// Differential check of two builds of quorvane: both build the same generated projects under
// several configurations (single output, one sheet per file, `src/**` and `src` inputs, lock
// file, files that fail, entries that are not files, shared and critical sections with style
// files, external scrolls) and every written byte, the lock file, the critical pages, the
// terminal text (elapsed time masked) and the exit status must agree.
//
// Rebuilds over existing sheets (a success, a failing sheet, a failing read) are among them.
//
// Usage: node bench/diff_build.mjs OLD_CHECKOUT NEW_CHECKOUT [--files N] [--corpus DIR]
//   --files N     size of the generated corpus (default 2000); --corpus DIR uses a kv corpus
//                 made by the peerbench generator instead (a directory holding src/)
// Exits 1 on the first difference, naming it.
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const here = path.dirname(new URL(import.meta.url).pathname);
const args = process.argv.slice(2);
const value = (name, fallback) => (args.includes(name) ? args[args.indexOf(name) + 1] : fallback);
const positional = args.filter((a, i) => !a.startsWith('--') && !['--files', '--corpus'].includes(args[i - 1]));
if (positional.length !== 2) {
  console.error('usage: node bench/diff_build.mjs OLD_CHECKOUT NEW_CHECKOUT [--files N] [--corpus DIR]');
  process.exit(2);
}
const [oldCheckout, newCheckout] = positional.map((p) => path.resolve(p));
const files = +value('--files', 2000);
// The peer kit's generator sits in a `shared` directory beside the checkout or one level up.
const peerGen = process.env.QUORVANE_PEERBENCH_GEN
  || ['../../shared', '../../../shared'].map((up) => path.resolve(here, up, 'peerbench/gen.mjs')).find((p) => fs.existsSync(p))
  || path.resolve(here, '../../shared/peerbench/gen.mjs');

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvane-diff-'));
let corpus = value('--corpus', null);
if (!corpus) {
  corpus = path.join(work, 'corpus');
  const r = spawnSync(process.execPath, [peerGen, '--files', String(files), '--dialect', 'kv', '--out', corpus], { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`corpus generation failed: ${r.stderr}`);
}
corpus = path.resolve(corpus);

function snapshot(dir) {
  const out = {};
  if (!fs.existsSync(dir)) return out;
  for (const f of fs.readdirSync(dir, { recursive: true }).sort()) {
    const full = path.join(dir, f);
    if (fs.statSync(full).isFile()) out[f] = crypto.createHash('sha256').update(fs.readFileSync(full)).digest('hex');
  }
  return out;
}

// One build of a project laid out in `dir` with the given checkout; what it left behind.
// `prepare(dir)`, when given, lays down the outputs of an earlier build first (a rebuild).
function build(checkout, dir, prepare) {
  fs.rmSync(path.join(dir, 'out'), { recursive: true, force: true });
  fs.rmSync(path.join(dir, 'quorvane/quorvane.lock.json'), { force: true });
  // Critical pages start each build from their first text, kept in pages.orig.
  const pages = path.join(dir, 'pages');
  if (fs.existsSync(`${pages}.orig`)) {
    fs.rmSync(pages, { recursive: true, force: true });
    fs.cpSync(`${pages}.orig`, pages, { recursive: true });
  }
  if (prepare) prepare(dir);
  const r = spawnSync(process.execPath, ['-e', `require(${JSON.stringify(checkout)}).start('build')`], {
    cwd: dir, encoding: 'utf8', env: { ...process.env, NO_COLOR: '1' }, maxBuffer: 1 << 26,
  });
  const mask = (t) => (t || '').replace(/\d+(\.\d+)?\s*(ms|s)\b/g, 'N ms').replace(/^quorvane-phase .*\n/gm, '');
  const lock = path.join(dir, 'quorvane/quorvane.lock.json');
  return {
    status: r.status,
    stdout: mask(r.stdout),
    stderr: mask(r.stderr),
    out: snapshot(path.join(dir, 'out')),
    pages: snapshot(pages),
    lock: fs.existsSync(lock) ? [...JSON.parse(fs.readFileSync(lock, 'utf8')).paths].sort() : null,
  };
}

function project(name, config) {
  const dir = path.join(work, name);
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(path.join(dir, 'quorvane/config'), { recursive: true });
  fs.symlinkSync(path.join(corpus, 'src'), path.join(dir, 'src'));
  fs.writeFileSync(path.join(dir, '.browserslistrc'), 'defaults\n');
  fs.writeFileSync(path.join(dir, 'quorvane/config/quorvane.config.json'), JSON.stringify(config, null, 2));
  return dir;
}

// A small project of its own with the cases a generated corpus lacks.
function oddProject(name, config, layout) {
  const dir = path.join(work, name);
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(path.join(dir, 'quorvane/config'), { recursive: true });
  fs.writeFileSync(path.join(dir, '.browserslistrc'), 'defaults\n');
  fs.writeFileSync(path.join(dir, 'quorvane/config/quorvane.config.json'), JSON.stringify(config, null, 2));
  layout(dir);
  return dir;
}

const single = (inputPaths, extra = {}) => ({ projects: [{ projectName: 'p', inputPaths, outputDirPath: 'out', singleOutputFileName: 'app.css' }], ...extra });
const perFile = (inputPaths, extra = {}) => ({ projects: [{ projectName: 'p', inputPaths, outputDirPath: 'out' }], ...extra });
const globs = ['src/**/*.html', 'src/**/*.jsx'];

const cases = [
  ['single', project('single', single(globs, { lock: true }))],
  ['per-file', project('per-file', perFile(globs, { lock: true }))],
  ['single src/**', project('single-starstar', single(['src/**']))],
  ['per-file src/**', project('per-file-starstar', perFile(['src/**'], { lock: true }))],
  ['single src', project('single-dir', single(['src']))],
  ['two projects', project('two', { projects: [single(globs).projects[0], { ...perFile(['src/**/*.html']).projects[0], outputDirPath: 'out/pages' }] })],
];

// Errors and notices: a file that is not UTF-8 after good ones, a FIFO, a dangling link, a
// link cycle; the first failure in walk order must win in both modes.
const odd = (dir) => {
  for (let i = 0; i < 300; i++) {
    fs.mkdirSync(path.join(dir, `src/d${i % 7}`), { recursive: true });
    fs.writeFileSync(path.join(dir, `src/d${i % 7}/f${i}.html`), `<p class="c=red p=${i}px md__m=${i % 13}px">`);
  }
  fs.symlinkSync('nowhere', path.join(dir, 'src/d3/dangling.html'));
  fs.symlinkSync('..', path.join(dir, 'src/d4/up'));
  spawnSync('mkfifo', [path.join(dir, 'src/d5/pipe.html')]);
};
const bad = (dir) => {
  odd(dir);
  fs.writeFileSync(path.join(dir, 'src/d2/f100.html'), Buffer.from([0x63, 0x6c, 0x61, 0xff, 0xfe]));
  fs.writeFileSync(path.join(dir, 'src/d6/f300.html'), Buffer.from([0xff]));
};
cases.push(['notices single', oddProject('odd-single', single(['src', 'src/d1/f1.html']), odd)]);
cases.push(['notices per-file', oddProject('odd-per-file', perFile(['src', 'src/d1']), odd)]);
cases.push(['error single', oddProject('bad-single', single(['src/**/*.html']), bad)]);
cases.push(['error per-file', oddProject('bad-per-file', perFile(['src']), bad)]);

// Shared and critical sections: style entries that are files, links or spells, custom
// properties, empty sections, pages found by a pattern, an external scroll file, and a
// project directory whose name holds pattern characters.
const sectionsLayout = (dir) => {
  odd(dir);
  fs.mkdirSync(path.join(dir, 'styles'), { recursive: true });
  fs.writeFileSync(path.join(dir, 'styles/base.css'), '.base { color: red; margin: 0 }\n');
  fs.symlinkSync('base.css', path.join(dir, 'styles/linked.css'));
  fs.writeFileSync(path.join(dir, 'src/d0/card.html'), '<p class="card c=blue">');
  fs.writeFileSync(path.join(dir, 'quorvane/config/quorvane.x.scrolls.json'), JSON.stringify({ scrolls: [{ name: 'card', spells: ['p=1rem', 'bg-c=white'] }] }));
  for (const page of ['a', 'b']) {
    fs.mkdirSync(path.join(dir, 'pages.orig'), { recursive: true });
    fs.writeFileSync(path.join(dir, `pages.orig/${page}.html`), `<html><head><title>${page}</title></head><body></body></html>\n`);
  }
};
const sections = {
  shared: [
    { outputPath: 'out/shared.css', styles: ['styles/base.css', 'c=red', 'missing.css', 'card', 'styles/linked.css'],
      cssCustomProperties: [{ dataParam: 'theme', dataValue: 'dark', cssVariables: { bg: '#000', fg: '#fff' } }] },
    { outputPath: '', styles: ['m=0'] },
    { outputPath: 'out/none.css' },
  ],
  critical: [
    { fileToInlinePaths: ['pages/*.html'], styles: ['p=0', 'styles/base.css'] },
    { fileToInlinePaths: ['pages/none*.html'], styles: ['p=1px'] },
  ],
  lock: true,
};
cases.push(['sections', oddProject('sections [1]*?', single(['src/d0', 'src/d1'], sections), sectionsLayout)]);
cases.push(['sections per-file', oddProject('sections-per-file', perFile(['src/d0/*.html'], sections), sectionsLayout)]);
// A shared output at a FIFO fails the build, naming the output as configured.
const fifoOutput = (dir) => {
  sectionsLayout(dir);
  fs.mkdirSync(path.join(dir, 'fifo'));
  spawnSync('mkfifo', [path.join(dir, 'fifo/pipe.css')]);
};
cases.push(['error shared output', oddProject('bad-shared', single(['src/d0'], { shared: [{ outputPath: 'fifo/pipe.css', styles: ['c=red'] }] }), fifoOutput)]);
// Rebuilds over the sheets of an earlier build (made by the old checkout, or written here),
// where sheets can be staged beside their targets while later ones are made: a success, and
// failures in a sheet past the first few hundred, whose earlier sheets must stay as they were.
const earlier = (dir) => {
  const r = spawnSync(process.execPath, ['-e', `require(${JSON.stringify(oldCheckout)}).start('build')`], { cwd: dir, encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`the earlier build in ${dir} failed:\n${r.stdout}`);
};
const oldSheets = (dir) => {
  fs.mkdirSync(path.join(dir, 'out'), { recursive: true });
  for (let i = 0; i < 300; i++) fs.writeFileSync(path.join(dir, `out/f${i}.css`), `/* old ${i} */`);
};
const cssBad = (dir) => {
  odd(dir);
  fs.writeFileSync(path.join(dir, 'src/d5/f292.html'), '<p class="c=red w=calc(1px">');
  fs.writeFileSync(path.join(dir, 'src/d6/f293.html'), '<p class="1:c=red">');
};
const rebuilds = [
  ['per-file rebuild', project('per-file-again', perFile(globs, { lock: true })), earlier],
  ['notices per-file rebuild', oddProject('odd-per-file-again', perFile(['src', 'src/d1']), odd), oldSheets],
  ['css error per-file rebuild', oddProject('css-bad-again', perFile(['src']), cssBad), oldSheets],
  ['error per-file rebuild', oddProject('bad-per-file-again', perFile(['src']), bad), oldSheets],
];
cases.push(...rebuilds);

let differences = 0;
for (const [name, dir, prepare] of cases) {
  const a = build(oldCheckout, dir, prepare);
  const b = build(newCheckout, dir, prepare);
  const same = JSON.stringify(a) === JSON.stringify(b);
  const sheets = Object.keys(b.out).length;
  const last = b.stdout.trim().split('\n').pop().trim();
  console.log(`${same ? 'same' : 'DIFFERENT'}  ${name}: status ${b.status}, ${sheets} files written, ends "${last}"`);
  if (!same) {
    differences++;
    for (const key of ['status', 'stdout', 'stderr', 'lock', 'pages']) {
      if (JSON.stringify(a[key]) !== JSON.stringify(b[key])) console.log(`  ${key}:\n    old ${JSON.stringify(a[key])}\n    new ${JSON.stringify(b[key])}`);
    }
    const names = new Set([...Object.keys(a.out), ...Object.keys(b.out)]);
    for (const f of names) if (a.out[f] !== b.out[f]) console.log(`  out/${f}: old ${a.out[f] ?? 'missing'}, new ${b.out[f] ?? 'missing'}`);
  }
}
fs.rmSync(work, { recursive: true, force: true });
process.exit(differences ? 1 : 0);
