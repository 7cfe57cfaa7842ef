'use strict';
// start on a real terminal: a tmux pane of a chosen width runs the child, and the screen it
// leaves behind is compared, so that whatever the spinner drew must be gone from it.

const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const { entry, makeTempDir, childEnv } = require('./helpers');

const hasTmux = spawnSync('tmux', ['-V']).status === 0;

// Runs `code` under tmux in a pane `width` columns wide and gives the pane's text once the
// child has ended. browserslist is slowed down so that the spinner runs through all its
// frames, the wide ones included, before the report is written.
function runOnTerminal(t, { cwd, width, code }) {
  const socket = `quorvane-e2e-${process.pid}-${Math.random().toString(36).slice(2)}`;
  const tmux = (...args) => spawnSync('tmux', ['-L', socket, ...args], { encoding: 'utf8' });
  t.after(() => tmux('kill-server'));
  const script = path.join(cwd, '..', `${path.basename(cwd)}-child.js`);
  t.after(() => fs.rmSync(script, { force: true }));
  fs.writeFileSync(
    script,
    `const real = require(${JSON.stringify(require.resolve('browserslist'))});
     require.cache[${JSON.stringify(require.resolve('browserslist'))}].exports = (...args) => {
       const until = Date.now() + 2000;
       while (Date.now() < until);
       return real(...args);
     };
     const { start } = require(${JSON.stringify(entry)});
     ${code}`,
  );
  const env = childEnv({ TERM: 'xterm-256color' });
  const exports = Object.entries(env)
    .filter(([name]) => /^[A-Za-z_][A-Za-z0-9_]*$/.test(name))
    .map(([name, value]) => `export ${name}=${shellQuote(value)};`)
    .join(' ');
  const command = `${exports} unset NO_COLOR CLICOLOR CLICOLOR_FORCE; cd ${shellQuote(cwd)} && ` +
    `${shellQuote(process.execPath)} ${shellQuote(script)}; tmux -L ${socket} wait-for -S done; sleep 60`;
  const started = tmux('new-session', '-d', '-x', String(width), '-y', '50', command);
  assert.equal(started.status, 0, started.stderr);
  const waited = spawnSync('tmux', ['-L', socket, 'wait-for', 'done'], { timeout: 60000 });
  assert.equal(waited.status, 0, 'the child did not finish on the terminal');
  return tmux('capture-pane', '-p', '-J').stdout.replace(/\n+$/, '\n');
}

function shellQuote(text) {
  return `'${String(text).replace(/'/g, `'\\''`)}'`;
}

const SPINNER_PIECES = ['|(\u2022', '(|\u00ac', '\\(\u00b0o\u00b0)/', '(\u2229', '\u2283', '\uff5e'];

for (const [width, mode, report] of [
  [80, 'init', '\u30fd(\u2022 \u03b5 \u2022)\uff89  Spells cast successfully.'],
  [12, 'init', '\u30fd(\u2022 \u03b5 \u2022)\uff89  Spells cast successfully.'],
  [12, 'watch', ' |(x ~ x)|'],
]) {
  test(`the spinner leaves nothing on a terminal ${width} columns wide (${mode})`, { skip: !hasTmux && 'tmux is not installed' }, (t) => {
    const dir = makeTempDir(t);
    fs.writeFileSync(path.join(dir, '.browserslistrc'), 'defaults');
    const screen = runOnTerminal(t, { cwd: dir, width, code: `start(${JSON.stringify(mode)});` });
    for (const piece of SPINNER_PIECES) assert.ok(!screen.includes(piece), `${piece} left on\n${screen}`);
    // Joined rows (-J) give the logical lines back, whatever the width.
    const lines = screen.split('\n');
    const face = lines.findIndex((line) => line.includes(report));
    assert.ok(face > 0, screen);
    assert.deepEqual(lines.slice(0, face).map((line) => line.trimEnd()), ['', ' Quorvane CSS   Ritual initiated', '']);
  });
}
