// Whole-build benchmark: `start('build')` in a fresh Node process, single output and one sheet
// per source file, with the time of each phase from a benchmark build of the addon
// (QUORVANE_PHASE_TIMES), the floor of the machine, and the shapes that turn super-linear.
//
// Usage: node bench/build_bench.mjs [--sizes medium,large] [--runs N] [--shapes] [--only-shapes]
//                                   [--cap SECONDS] [--no-build] [--addon PATH]
//   --sizes   peerbench corpora to build (gen.mjs --dialect kv, seed 1); default medium
//   --shapes  also the shape table: each input at 4x steps, a row stopped once a step takes
//             more than --cap seconds (default 30)
// Builds build-phases/ (the addon with phase timers, and the read_floor tool) unless --no-build.
// Prints markdown tables; measures only, judges nothing.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..');
const args = process.argv.slice(2);
const flag = (name) => args.includes(name);
const value = (name, fallback) => (args.includes(name) ? args[args.indexOf(name) + 1] : fallback);
const sizes = value('--sizes', 'medium').split(',').filter(Boolean);
const runs = +value('--runs', 5);
const cap = +value('--cap', 30);
const peerGen = process.env.QUORVANE_PEERBENCH_GEN || path.resolve(root, '../../shared/peerbench/gen.mjs');
const buildDir = path.join(root, 'build-phases');
// --addon PATH measures another build of the addon instead (phase times only where it has them).
const addon = value('--addon', null) ? path.resolve(value('--addon')) : path.join(buildDir, 'quorvane.node');
const work = path.join(os.tmpdir(), 'quorvane-build-bench');
fs.mkdirSync(work, { recursive: true });

function sh(cmd, argv, opts = {}) {
  const r = spawnSync(cmd, argv, { encoding: 'utf8', maxBuffer: 1 << 26, ...opts });
  if (r.status !== 0) throw new Error(`${cmd} ${argv.join(' ')} failed (${r.status}): ${r.stderr || r.error}`);
  return r;
}

if (!flag('--no-build') && !value('--addon', null)) {
  sh('cmake', ['-S', root, '-B', buildDir, '-G', 'Ninja', '-DCMAKE_BUILD_TYPE=Release', '-DQUORVANE_PHASE_TIMES=ON',
    '-DQUORVANE_BUILD_TESTS=OFF', '-DQUORVANE_BUILD_BENCH=ON']);
  sh('cmake', ['--build', buildDir, '-j6']);
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x) => (x >= 100 ? x.toFixed(0) : x.toFixed(1));

// One fresh Node process running a command of the addon in `dir`: wall time and phase times,
// and the peak RSS when GNU time is there (not with a time limit: the limit must reach Node).
const gnuTime = fs.existsSync('/usr/bin/time') ? '/usr/bin/time' : null;
function runStart(dir, mode = 'build', timeoutS = 0) {
  const node = [process.execPath, '-e', `require(${JSON.stringify(addon)}).start(${JSON.stringify(mode)})`];
  const rssFile = path.join(work, 'rss.txt');
  const [cmd, ...argv] = gnuTime && !timeoutS ? [gnuTime, '-f', '%M', '-o', rssFile, ...node] : node;
  const t = process.hrtime.bigint();
  const r = spawnSync(cmd, argv, {
    cwd: dir, encoding: 'utf8', env: { ...process.env, NO_COLOR: '1' }, maxBuffer: 1 << 26,
    ...(timeoutS ? { timeout: timeoutS * 1000, killSignal: 'SIGKILL' } : {}),
  });
  const wall = Number(process.hrtime.bigint() - t) / 1e6;
  if (r.signal) return { wall, timedOut: true };
  if (!/Enchanted in/.test(r.stdout)) throw new Error(`${mode} in ${dir} failed:\n${r.stdout}\n${r.stderr}`);
  const phases = {};
  for (const m of r.stderr.matchAll(/^quorvane-phase (\S+) ([\d.]+) ms/gm)) phases[m[1]] = +m[2];
  const rssMb = gnuTime && !timeoutS ? +fs.readFileSync(rssFile, 'utf8').trim().split('\n').pop() / 1024 : NaN;
  return { wall, phases, rssMb };
}

function writeConfig(dir, config) {
  fs.mkdirSync(path.join(dir, 'quorvane/config'), { recursive: true });
  fs.writeFileSync(path.join(dir, '.browserslistrc'), 'defaults\n');
  fs.writeFileSync(path.join(dir, 'quorvane/config/quorvane.config.json'), JSON.stringify(config, null, 2));
  fs.rmSync(path.join(dir, 'out'), { recursive: true, force: true });
}
const project = (perFile, inputPaths = ['src/**/*.html', 'src/**/*.jsx']) =>
  ({ projectName: 'bench', inputPaths, outputDirPath: 'out', ...(perFile ? {} : { singleOutputFileName: 'app.css' }) });

function corpus(size) {
  const dir = path.join(work, `peer-${size}`);
  if (!fs.existsSync(path.join(dir, 'src'))) sh(process.execPath, [peerGen, '--size', size, '--seed', '1', '--dialect', 'kv', '--out', dir]);
  return dir;
}

// In-process costs that no build can avoid, each measured in a fresh Node process.
function nodeMs(code, dir = root) {
  const r = sh(process.execPath, ['-e', code], { cwd: dir });
  return +r.stdout.trim();
}
function floorParts(dir) {
  const starts = [];
  for (let i = 0; i < runs; i++) {
    const t = process.hrtime.bigint();
    sh(process.execPath, ['-e', '0']);
    starts.push(Number(process.hrtime.bigint() - t) / 1e6);
  }
  const load = [];
  for (let i = 0; i < runs; i++) {
    load.push(nodeMs(`const t=process.hrtime.bigint();const b=require('browserslist');require('lightningcss');b('defaults');console.log(Number(process.hrtime.bigint()-t)/1e6)`));
  }
  const reads = sh(path.join(buildDir, 'read_floor'), [path.join(dir, 'src')]).stdout;
  const read = +reads.match(/read_ms_\d+_threads ([\d.]+)/)[1];
  const readOne = +reads.match(/read_ms_1_thread ([\d.]+)/)[1];
  const list = +reads.match(/list_ms ([\d.]+)/)[1];
  return { start: median(starts), load: median(load), read, readOne, list };
}
// lightningcss on the sheets a build wrote, as the build calls it: one transform per sheet.
function minifyMs(outDir) {
  const code = `const {transform,browserslistToTargets}=require('lightningcss');const fs=require('fs'),path=require('path');
const targets=browserslistToTargets(require('browserslist')('defaults'));
const files=fs.readdirSync(${JSON.stringify(outDir)},{recursive:true}).filter(f=>f.endsWith('.css')).map(f=>fs.readFileSync(path.join(${JSON.stringify(outDir)},f)));
let best=1e9;for(let r=0;r<3;r++){const t=process.hrtime.bigint();for(const code of files)transform({filename:'a.css',code,minify:true,targets});best=Math.min(best,Number(process.hrtime.bigint()-t)/1e6);}
console.log(best)`;
  return nodeMs(code);
}

const PHASES = ['libraries', 'config', 'glob', 'walk', 'read', 'extract', 'merge', 'spells', 'generate', 'minify', 'write', 'lock', 'critical'];

console.log(`# quorvane build benchmark, ${new Date().toISOString()}, nproc ${os.availableParallelism?.() ?? os.cpus().length}, ${os.cpus()[0].model}\n`);
for (const size of flag('--only-shapes') ? [] : sizes) {
  const dir = corpus(size);
  const rows = [];
  for (const perFile of [false, true]) {
    writeConfig(dir, { projects: [project(perFile)] });
    runStart(dir);  // warms the file cache
    const results = [];
    for (let i = 0; i < runs; i++) results.push(runStart(dir));
    const phase = Object.fromEntries(PHASES.map((p) => [p, median(results.map((r) => r.phases[p] ?? 0))]));
    rows.push({ mode: perFile ? 'per-file' : 'single', wall: median(results.map((r) => r.wall)), rss: median(results.map((r) => r.rssMb)), phase });
    rows.at(-1).minifyFinal = minifyMs(path.join(dir, 'out'));
  }
  const floor = floorParts(dir);
  console.log(`## ${size} corpus (${dir}), median of ${runs} fresh processes\n`);
  console.log(`| mode | wall ms | peak RSS MB | ${PHASES.join(' | ')} |`);
  console.log(`|---|---:|---:|${PHASES.map(() => '---:').join('|')}|`);
  for (const r of rows) console.log(`| ${r.mode} | ${ms(r.wall)} | ${r.rss.toFixed(0)} | ${PHASES.map((p) => ms(r.phase[p])).join(' | ')} |`);
  console.log('\nread and extract are summed over the pool\'s threads; walk is the calling thread\'s share of the input walk (listings, metadata, waiting for the pool), merge its taking up of the scanned tokens; minify is the time inside lightningcss; glob is inside the configuration load but not in config.\n');
  console.log(`Floor parts: Node start-up ${ms(floor.start)} ms; loading lightningcss and browserslist (and resolving "defaults") ${ms(floor.load)} ms; ` +
    `parallel read of src/ ${ms(floor.read)} ms (one thread: ${ms(floor.readOne)} ms; listing the tree: ${ms(floor.list)} ms).\n`);
  console.log('| mode | floor ms (start + load + read + minify of the final sheets) | minify of the final sheets ms | build wall ms | build / floor |');
  console.log('|---|---:|---:|---:|---:|');
  for (const r of rows) {
    const f = floor.start + floor.load + floor.read + r.minifyFinal;
    console.log(`| ${r.mode} | ${ms(f)} | ${ms(r.minifyFinal)} | ${ms(r.wall)} | ${(r.wall / f).toFixed(2)} |`);
  }
  console.log('');
}

if (flag('--shapes') || flag('--only-shapes')) {
  const shapeDir = path.join(work, 'shape');
  const write = (rel, text) => {
    fs.mkdirSync(path.dirname(path.join(shapeDir, rel)), { recursive: true });
    fs.writeFileSync(path.join(shapeDir, rel), text);
  };
  const fresh = () => fs.rmSync(shapeDir, { recursive: true, force: true });
  const range = (n) => Array.from({ length: n }, (_, i) => i);
  const shapes = [
    ['one file with N distinct `md__p=Npx` spells', [1000, 4000, 16000, 64000], (n) => {
      write('src/a.html', `<p class="${range(n).map((i) => `md__p=${i + 1}px`).join(' ')}">`);
      writeConfig(shapeDir, { projects: [project(false, ['src/a.html'])] });
    }],
    // Not 16,000: before the template fix that step needs several GB.
    ['a `q!` template of N parts', [250, 1000, 4000], (n) => {
      write('src/a.html', `<p class="q!${range(n).map((i) => `p=${i + 1}px`).join('--')};">`);
      writeConfig(shapeDir, { projects: [project(false, ['src/a.html'])] });
    }],
    ['`shorten` on one file with N distinct tokens', [2500, 10000, 40000], (n) => {
      write('src/a.html', `<p class="${range(n).map((i) => `margin=${i + 1}px`).join(' ')}">`);
      writeConfig(shapeDir, { projects: [project(false, ['src/a.html'])] });
    }, 'shorten'],
    ['an `extends` chain of N scrolls, used by nothing', [250, 1000, 4000], (n) => {
      write('src/a.html', '<p class="c=red">');
      const scrolls = range(n).map((i) => ({ name: `s${i}`, spells: [`p=${i}px`], ...(i ? { extends: [`s${i - 1}`] } : {}) }));
      writeConfig(shapeDir, { scrolls, projects: [project(false, ['src/a.html'])] });
    }],
    ['N per-file outputs', [1000, 4000, 16000], (n) => {
      for (const i of range(n)) write(`src/d${i % 50}/f${i}.html`, `<p class="c=red p=${i % 40}px">`);
      writeConfig(shapeDir, { projects: [project(true, ['src'])] });
    }],
    ...['src/**', 'src'].map((input) => [`N files four directories deep, one sheet per file, input \`${input}\``, [400, 1600, 6400], (n) => {
      for (const i of range(n)) write(`src/a${i % 4}/b${i % 3}/c${i % 5}/d${i % 2}/f${i}.html`, `<p class="c=red p=${i % 40}px">`);
      writeConfig(shapeDir, { projects: [project(true, [input])] });
    }]),
    ['N distinct spells over 2,000 files', [12500, 50000, 200000], (n) => {
      const per = n / 2000;
      for (const f of range(2000)) write(`src/d${f % 20}/f${f}.html`, `<p class="${range(per).map((k) => `p=${f * per + k + 1}px`).join(' ')}">`);
      writeConfig(shapeDir, { projects: [project(false, ['src'])] });
    }],
    ['N configured variables (medium corpus, single output)', [62, 250, 1000, 4000], (n) => {
      fs.mkdirSync(shapeDir, { recursive: true });
      fs.symlinkSync(path.join(corpus('medium'), 'src'), path.join(shapeDir, 'src'));
      const variables = Object.fromEntries(range(n).map((i) => [`v${i}`, `${i}px`]));
      writeConfig(shapeDir, { variables, projects: [project(false)] });
    }],
  ];
  console.log('## Shapes (fresh process per step, wall ms; a row stops once a step exceeds the cap)\n');
  console.log(`| input | steps (4x) | times ms | ratio of the last two steps |`);
  console.log('|---|---|---|---:|');
  for (const [name, steps, make, mode = 'build'] of shapes) {
    const times = [];
    for (const n of steps) {
      fresh();
      make(n);
      const first = runStart(shapeDir, mode, cap);
      if (first.timedOut) {
        times.push(`>${cap * 1000}`);
        break;
      }
      let t = first.wall;
      if (t < 2000) {
        const more = [t];
        for (let i = 0; i < 2; i++) {
          if (mode === 'shorten') make(n);
          more.push(runStart(shapeDir, mode, cap).wall);
        }
        t = median(more);
      }
      times.push(ms(t));
    }
    const numeric = times.filter((x) => !String(x).startsWith('>')).map(Number);
    const ratio = numeric.length >= 2 ? (numeric.at(-1) / numeric.at(-2)).toFixed(1) : '';
    console.log(`| ${name} | ${steps.slice(0, times.length).join(', ')} | ${times.join(', ')} | ${ratio} |`);
  }
  fresh();
}
