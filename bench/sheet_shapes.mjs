// Build time of the sheet shapes that used to grow faster than their input, in 4x steps, so that
// a quadratic cost shows at a glance (each 4x step should take about 4x, not 16x).
//   node bench/sheet_shapes.mjs [CHECKOUT] [--limit-ms N]
// CHECKOUT is a built checkout (default: this one); a shape stops at the first step slower
// than the limit (default 20000 ms). Each build runs as a fresh Node process.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const args = process.argv.slice(2);
const limitAt = args.indexOf('--limit-ms');
const limit = limitAt >= 0 ? Number(args[limitAt + 1]) : 20000;
const positional = args.filter((a, i) => !a.startsWith('--') && (limitAt < 0 || i !== limitAt + 1));
const checkout = path.resolve(positional[0] ?? path.join(path.dirname(fileURLToPath(import.meta.url)), '..'));

function project(dir, { files, config = {} }) {
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(path.join(dir, 'quorvane/config'), { recursive: true });
  fs.mkdirSync(path.join(dir, 'src'), { recursive: true });
  fs.writeFileSync(path.join(dir, '.browserslistrc'), 'defaults\n');
  const base = { projects: [{ projectName: 'bench', inputPaths: ['src'], outputDirPath: 'out', singleOutputFileName: 'app.css' }] };
  fs.writeFileSync(path.join(dir, 'quorvane/config/quorvane.config.json'), JSON.stringify({ ...base, ...config }));
  for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(dir, 'src', name), text);
}

const page = (tokens) => `<div class="${tokens.join(' ')}"></div>\n`;

const shapes = [
  ['distinct md__p=Npx spells in one file', [625, 2500, 10000], (n) => ({
    files: { 'index.html': page(Array.from({ length: n }, (_, i) => `md__p=${i}px`)) },
  })],
  ['a q! template of N parts', [250, 1000, 4000], (n) => ({
    files: { 'index.html': page([`q!${Array.from({ length: n }, (_, i) => `p=${i}px`).join('--')};`]) },
  })],
  ['an extends chain of N scrolls used by nothing', [188, 750, 3000], (n) => ({
    files: { 'index.html': page(['c=red']) },
    config: { scrolls: Array.from({ length: n }, (_, i) => ({ name: `s${i}`, spells: [`p=${i}px`], ...(i ? { extends: [`s${i - 1}`] } : {}) })) },
  })],
  ['N configured variables, 2,000 spells without $', [250, 1000, 4000], (n) => ({
    files: { 'index.html': page(Array.from({ length: 2000 }, (_, i) => `m=${i}px`)) },
    config: { variables: Object.fromEntries(Array.from({ length: n }, (_, i) => [`v${i}`, `${i}px`])) },
  })],
  ['N files sharing 200 spells, one sheet per file', [125, 500, 2000], (n) => ({
    files: Object.fromEntries(Array.from({ length: n }, (_, f) => [`p${f}.html`,
      page(Array.from({ length: 200 }, (_, i) => `${['', 'md__', 'lg__'][i % 3]}p=${(i * 7 + f) % 300}px`))])),
    config: { projects: [{ projectName: 'bench', inputPaths: ['src'], outputDirPath: 'out' }] },
  })],
];

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvane-sheet-shapes-'));
console.log(`checkout ${checkout}, ${os.cpus().length} CPUs, ${os.cpus()[0]?.model}`);
for (const [name, steps, make] of shapes) {
  const row = [];
  for (const n of steps) {
    const dir = path.join(work, 'p');
    project(dir, make(n));
    const start = process.hrtime.bigint();
    const r = spawnSync(process.execPath, ['-e', `require(${JSON.stringify(checkout)}).start('build')`], {
      cwd: dir, env: { ...process.env, NO_COLOR: '1' }, encoding: 'utf8', timeout: limit * 3,
    });
    const ms = Number(process.hrtime.bigint() - start) / 1e6;
    if (r.status !== 0) {
      row.push(`${n}: failed (${r.signal ?? r.status})`);
      break;
    }
    row.push(`${n}: ${ms.toFixed(0)} ms`);
    if (ms > limit) break;
  }
  console.log(`${name}\n  ${row.join(', ')}`);
}
fs.rmSync(work, { recursive: true, force: true });
