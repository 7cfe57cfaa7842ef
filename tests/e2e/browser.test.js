'use strict';
// The built CSS in a real browser: a page made by quorvane that plays every built-in animation
// in headless Chromium and holds each against what its name promises, and that checks through
// computed styles that the engine's rules style real elements.
//
// Chromium comes from the system (QUORVANE_CHROMIUM, or `chromium` on PATH); it is never
// downloaded. Without it the test fails in CI and is skipped elsewhere.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL } = require('node:url');

const { makeTempDir, runNode, plain, successOutput, withoutElapsed, writeTree } = require('./helpers');
const rules = require('./browser_rules');

function findChromium() {
  if (process.env.QUORVANE_CHROMIUM) return process.env.QUORVANE_CHROMIUM;
  for (const dir of (process.env.PATH ?? '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const file = path.join(dir || '.', name);
      try {
        fs.accessSync(file, fs.constants.X_OK);
        return file;
      } catch {
        // not here
      }
    }
  }
  return null;
}

const chromiumPath = findChromium();
const skip =
  chromiumPath || process.env.CI === 'true'
    ? false
    : 'no Chromium found: install the chromium package or set QUORVANE_CHROMIUM to run the browser checks';

// The names of the built-in animations, from the data the table is built from.
function animationNames() {
  const dir = path.join(__dirname, '..', '..', 'src', 'animations', 'data');
  const names = [];
  for (const file of fs.readdirSync(dir).filter((name) => name.endsWith('.css'))) {
    for (const m of fs.readFileSync(path.join(dir, file), 'utf8').matchAll(/^@keyframes ([a-z0-9-]+) \{$/gm)) names.push(m[1]);
  }
  return names.sort();
}

// [id, class token]; the checks are in the test below.
const SPELLS = [
  ['escaped', 'p=1.5rem'],
  ['hash', 'bg-c=#0af'],
  ['area', 'md__c=red'],
  ['hover', 'hover:c=#00f'],
  ['focus', 'focus:bg-c=#ff0'],
  ['template', 'q!c=blue--font-w=700;'],
  ['scroll', 'card'],
  ['variable', 'c=$brand'],
  ['colour', 'c=q-darken(#336699_10)'],
  ['fluid', 'font-sz=mfs(16px_32px)'],
  ['critical', 'op=0.5'],
];

function page(names) {
  const boxes = names.map((name) => `<div class="a q-anim=${name}" data-name="${name}">Ab</div>`).join('\n');
  const spells = SPELLS.map(([id, token]) =>
    id === 'focus' ? `<button id="${id}" class="${token}">x</button>` : `<p id="${id}" class="${token}">x</p>`,
  ).join('\n');
  return `<!doctype html>
<html>
<head>
<meta charset="utf-8">
<title>quorvane in a browser</title>
<style>
body { margin: 0; font: 16px/1 sans-serif; color: #000; }
button { background-color: #ccc; border: 0; }
#anims { width: 1200px; }
div.a { display: inline-block; box-sizing: border-box; width: 100px; height: 60px; margin: 30px; line-height: 60px; }
.a { animation-duration: 1s; animation-fill-mode: both; }
</style>
<link rel="stylesheet" href="../quorvane/dist/index.css">
</head>
<body>
${spells}
<section id="anims">
${boxes}
</section>
</body>
</html>
`;
}

test('every built-in animation moves the way its name says, and the built CSS styles real elements', { skip }, async (t) => {
  assert.ok(chromiumPath, 'no Chromium found: the chromium package is needed in CI (or set QUORVANE_CHROMIUM)');
  const names = animationNames();
  assert.equal(names.length, 730);

  const dir = makeTempDir(t);
  writeTree(dir, {
    '.browserslistrc': 'defaults',
    'src/index.html': page(names),
    'quorvane/config/quorvane.config.json': JSON.stringify({
      variables: { brand: '#0af' },
      scrolls: [{ name: 'card', spells: ['m=7px', 'p=3px'] }],
      projects: [{ projectName: 'site', inputPaths: ['src/**/*.html'] }],
      critical: [{ fileToInlinePaths: ['src/index.html'], styles: ['op=0.5'] }],
    }),
  });
  const built = runNode(`start('build');`, { cwd: dir, env: { NO_COLOR: '1' } });
  assert.equal(built.stderr, '');
  assert.equal(withoutElapsed(built.stdout), successOutput(plain));
  // The critical spell reaches the page only through the block injected into it.
  assert.ok(!fs.readFileSync(path.join(dir, 'quorvane', 'dist', 'index.css'), 'utf8').includes('.op\\='));

  const { chromium } = require('playwright-core');
  const browser = await chromium.launch({
    executablePath: chromiumPath,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  t.after(() => browser.close());
  const tab = await browser.newPage({ viewport: { width: 1000, height: 800 } });
  // Only the page's own files: nothing may leave the machine.
  await tab.route(/^(?!file:)/, (route) => route.abort());
  await tab.goto(pathToFileURL(path.join(dir, 'src', 'index.html')).href);

  await t.test('animations', async () => {
    const played = await tab.evaluate(rules.sampleAnimations, rules.OFFSETS);
    assert.deepEqual(played.map((a) => a.name).sort(), names, 'every animation runs on its element');
    const failures = [];
    for (const a of played) failures.push(...rules.check(a).map((problem) => `${a.name}: ${problem}`));
    assert.ok(failures.length === 0, `${failures.length} problems:\n${failures.join('\n')}`);
  });

  await t.test('spells', async () => {
    const style = (id, property) => tab.$eval(`#${id}`, (el, p) => getComputedStyle(el)[p], property);
    const cases = [
      ['escaped', 'paddingTop', '24px'],
      ['hash', 'backgroundColor', 'rgb(0, 170, 255)'],
      ['area', 'color', 'rgb(255, 0, 0)'],
      ['template', 'color', 'rgb(0, 0, 255)'],
      ['template', 'fontWeight', '700'],
      ['scroll', 'marginTop', '7px'],
      ['scroll', 'paddingLeft', '3px'],
      ['variable', 'color', 'rgb(0, 170, 255)'],
      ['colour', 'color', 'rgb(38, 77, 115)'],
      ['fluid', 'fontSize', '26.4px'],
      ['critical', 'opacity', '0.5'],
      ['hover', 'color', 'rgb(0, 0, 0)'],
      ['focus', 'backgroundColor', 'rgb(204, 204, 204)'],
    ];
    for (const [id, property, want] of cases) assert.equal(await style(id, property), want, `${id} ${property}`);
    assert.equal(await tab.$$eval('style[data-quorvane-critical-css]', (found) => found.length), 1);

    await tab.hover('#hover');
    assert.equal(await style('hover', 'color'), 'rgb(0, 0, 255)', 'hover');
    await tab.focus('#focus');
    assert.equal(await style('focus', 'backgroundColor'), 'rgb(255, 255, 0)', 'focus');

    // Below the area's width the rule does not apply; the fluid size follows the window.
    await tab.setViewportSize({ width: 600, height: 800 });
    assert.equal(await style('area', 'color'), 'rgb(0, 0, 0)', 'area below its width');
    assert.equal(await style('fluid', 'fontSize'), '18.4px', 'fluid size at 600px');
  });
});
