'use strict';
// Shared pieces of the end-to-end tests: where the addon is, a scratch working directory,
// and a child Node process that calls start with a controlled terminal environment.

const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const root = path.resolve(__dirname, '..', '..');
const buildDir = process.env.QUORVANE_BUILD_DIR ? path.resolve(process.env.QUORVANE_BUILD_DIR) : path.join(root, 'build');
const addonPath = process.env.QUORVANE_ADDON ? path.resolve(process.env.QUORVANE_ADDON) : path.join(buildDir, 'quorvane.node');
const probePath = path.join(buildDir, 'quorvane_probe.node');
const defaultAddon = path.join(root, 'build', 'quorvane.node');

// The package entry for the default build; for another build (QUORVANE_BUILD_DIR or
// QUORVANE_ADDON, e.g. a sanitizer build) a stand-in entry that exports that addon's start.
function standInEntry() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvane-entry-'));
  const file = path.join(dir, 'index.js');
  fs.writeFileSync(file, `'use strict';\nmodule.exports = { start: require(${JSON.stringify(addonPath)}).start };\n`);
  // Readable by the other users that some tests run the child as.
  fs.chmodSync(dir, 0o755);
  fs.chmodSync(file, 0o644);
  process.on('exit', () => fs.rmSync(dir, { recursive: true, force: true }));
  return file;
}
// The package entry prefers a prebuilt addon; one left in the checkout by an interrupted
// `npm pack` would be tested in place of the build, so then the stand-in is used too.
const prebuiltLeft = fs.existsSync(path.join(root, 'prebuilds'));
const entry = addonPath === defaultAddon && !prebuiltLeft ? path.join(root, 'index.js') : standInEntry();

function makeTempDir(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvane-e2e-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  return dir;
}

// The child's environment: the colour variables only as given, stable library output.
function childEnv(extra = {}) {
  const env = { ...process.env };
  for (const name of ['NO_COLOR', 'CLICOLOR', 'CLICOLOR_FORCE', 'TERM', 'BROWSERSLIST_CONFIG']) delete env[name];
  env.BROWSERSLIST_IGNORE_OLD_DATA = '1';
  return { ...env, ...extra };
}

// Runs `code` in a child Node process in `cwd`; `start` is bound to the package's export.
function runNode(code, { cwd, env = {} } = {}) {
  const script = `const { start } = require(${JSON.stringify(entry)});\n${code}`;
  const result = spawnSync(process.execPath, ['-e', script], { cwd, env: childEnv(env), encoding: 'utf8' });
  if (result.error) throw result.error;
  return { stdout: result.stdout, stderr: result.stderr, status: result.status, signal: result.signal };
}

const ESC = '\x1b';
const plain = {
  banner: '\n Quorvane CSS   Ritual initiated\n\n',
  cursed: ' Cursed! ',
};
const colored = {
  banner: `\n${ESC}[38;5;15m${ESC}[48;5;55m Quorvane CSS ${ESC}[0m  Ritual initiated\n\n`,
  cursed: `${ESC}[38;5;15m${ESC}[41m Cursed! ${ESC}[0m`,
};

// The whole standard output of a failed run.
function failureOutput(style, message) {
  return `${style.banner}\r${ESC}[2K |(x ~ x)|\n\n${style.cursed} ${message}\n`;
}

plain.enchanted = (time) => ` Enchanted in ${time}! `;
colored.enchanted = (time) => `${ESC}[38;5;15m${ESC}[48;5;55m Enchanted in ${time}! ${ESC}[0m`;

// The whole standard output of a successful run, with its notices; the elapsed time is
// replaced by the marker TIME (see withoutElapsed).
function successOutput(style, notices = []) {
  const bullets = notices.length ? '\n' + notices.map((notice) => `  \u2022 ${notice}\n`).join('') : '';
  return `${style.banner}\r${ESC}[2K \u30fd(\u2022 \u03b5 \u2022)\uff89  Spells cast successfully.\n${bullets}\n${style.enchanted('TIME')}\n\n`;
}

// Replaces every elapsed-time figure ("12.34ms", "1.00s", "5.00\u00b5s") by TIME.
function withoutElapsed(text) {
  return text.replace(/Enchanted in \d+\.\d{2}(?:s|ms|\u00b5s|ns)!/g, 'Enchanted in TIME!');
}

// Writes a tree of files: { 'relative/path': 'text', ... }.
function writeTree(dir, files) {
  for (const [name, text] of Object.entries(files)) {
    const file = path.join(dir, name);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, text);
  }
}

// Every file below dir as { 'relative/path': 'text' }, sorted by path.
function readTree(dir) {
  const out = {};
  const walk = (sub) => {
    for (const entry of fs.readdirSync(path.join(dir, sub), { withFileTypes: true }).sort((a, b) => (a.name < b.name ? -1 : 1))) {
      const rel = sub ? `${sub}/${entry.name}` : entry.name;
      if (entry.isDirectory()) walk(rel);
      else out[rel] = fs.readFileSync(path.join(dir, rel), 'utf8');
    }
  };
  walk('');
  return out;
}

module.exports = {
  root,
  entry,
  addonPath,
  probePath,
  makeTempDir,
  childEnv,
  runNode,
  plain,
  colored,
  failureOutput,
  successOutput,
  withoutElapsed,
  writeTree,
  readTree,
};
