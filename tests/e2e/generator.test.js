'use strict';
// Single spells built end to end through the real addon and optimiser: one input file per
// spell, so each output sheet holds exactly that spell's minified CSS.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const { makeTempDir, runNode, plain, successOutput, withoutElapsed, writeTree } = require('./helpers');

const ROTATE_IN =
  '@keyframes rotate-in{0%{opacity:0;transform:rotate(-200deg)}to{opacity:1;transform:translate(0,0)}}';
const FADE_IN = '@keyframes fade-in{0%{opacity:0}to{opacity:1}}';

// [class token, minified sheet]
const CASES = [
  ['md__hover:c=$primary', '@media (width>=768px){.md__hover\\:c\\=\\$primary:hover{color:#0af}}'],
  // A class that starts with a digit needs its digit escaped, or the sheet does not parse.
  ['2xl__c=red', '@media (width>=1536px){.\\32 xl__c\\=red{color:red}}'],
  ['2xl__hover:bg=blue', '@media (width>=1536px){.\\32 xl__hover\\:bg\\=blue:hover{background:#00f}}'],
  // In a template the class text follows ".q\\!": nothing to escape; inner areas keep their order.
  ['q!2xl__c=red--sm__bg=blue;',
    '@media (width>=1536px){.q\\!2xl__c\\=red--sm__bg\\=blue\\;{color:red}}' +
    '@media (width>=640px){.q\\!2xl__c\\=red--sm__bg\\=blue\\;{background:#00f}}'],
  ['screen_and_(max-width:_600px)__c=red', '@media screen and (width<=600px){.screen_and_\\(max-width\\:_600px\\)__c\\=red{color:red}}'],
  ['{_>_p}hover:c=red', '.\\{_\\>_p\\}hover\\:c\\=red:hover>p{color:red}'],
  ['q-anim=rotate-in', `.q-anim\\=rotate-in{transform-origin:50%;animation-name:rotate-in}${ROTATE_IN}`],
  ['sm__anim=fade-in_1s', `${FADE_IN}@media (width>=640px){.sm__anim\\=fade-in_1s{animation:1s fade-in}}`],
  ['font-sz=mfs(16px_32px)', '.font-sz\\=mfs\\(16px_32px\\){font-size:clamp(16px,2vw + 6.4px,32px)}'],
  ['font-sz=mrs(16px_32px)',
    '.font-sz\\=mrs\\(16px_32px\\){font-size:16px}' +
    '@media screen and (width>=480px){.font-sz\\=mrs\\(16px_32px\\){font-size:calc(2vw + 6.4px)}}' +
    '@media screen and (width>=1280px){.font-sz\\=mrs\\(16px_32px\\){font-size:32px}}'],
  ['font-sz=mfs(1px_2px)!important', '.font-sz\\=mfs\\(1px_2px\\)\\!important{font-size:clamp(1px,.125vw + .4px,2px)!important}'],
  ['c=q-darken(#336699_10)', '.c\\=q-darken\\(\\#336699_10\\){color:#264d73}'],
  ['c=q-mix(#ff000080_#0000ff_50)', '.c\\=q-mix\\(\\#ff000080_\\#0000ff_50\\){color:#800080c0}'],
];

test('single spells minify to the expected rules', (t) => {
  const dir = makeTempDir(t);
  const tree = {
    '.browserslistrc': 'defaults',
    'quorvane/config/quorvane.config.json': JSON.stringify({
      variables: { primary: '#0af' },
      projects: [{ projectName: 'site', inputPaths: ['src'] }],
    }),
  };
  CASES.forEach(([token], i) => {
    tree[`src/s${i}.html`] = `<p class="${token}"></p>`;
  });
  writeTree(dir, tree);
  const result = runNode(`start('build');`, { cwd: dir, env: { NO_COLOR: '1' } });
  assert.equal(result.stderr, '');
  assert.equal(withoutElapsed(result.stdout), successOutput(plain));
  CASES.forEach(([token, css], i) => {
    assert.equal(fs.readFileSync(path.join(dir, `quorvane/dist/s${i}.css`), 'utf8'), css, token);
  });
});

test('a space in a spell stays in its selector and is reported once for every space', (t) => {
  const dir = makeTempDir(t);
  writeTree(dir, {
    '.browserslistrc': 'defaults',
    'quorvane/config/quorvane.config.json': JSON.stringify({
      projects: [],
      shared: [{ outputPath: 'out.css', styles: ['c=red blue', 'nope=a b'] }],
    }),
  });
  const result = runNode(`start('build');`, { cwd: dir, env: { NO_COLOR: '1' } });
  const notice = "HTML does not support spaces. To separate values use underscore ('_') instead";
  // The unknown property gives no rule, but its space is still reported.
  assert.equal(withoutElapsed(result.stdout), successOutput(plain, [notice, notice]));
  assert.equal(fs.readFileSync(path.join(dir, 'out.css'), 'utf8'), '.c\\=red blue{color:red blue}');
});
