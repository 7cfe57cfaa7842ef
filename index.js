'use strict';
// The package entry: loads the native addon (the prebuilt one for this platform, else the one
// built by `npm install`) and exports its one function, start.

const fs = require('node:fs');
const path = require('node:path');

const candidates = [
  path.join(__dirname, 'prebuilds', `${process.platform}-${process.arch}`, 'quorvane.node'),
  path.join(__dirname, 'build', 'quorvane.node'),
];

function loadAddon() {
  const failures = [];
  for (const file of candidates) {
    if (!fs.existsSync(file)) continue;
    try {
      return require(file);
    } catch (error) {
      failures.push(`${path.relative(__dirname, file)}: ${error.message}`);
    }
  }
  const { BUILD_NEEDS } = require('./scripts/requirements.js');
  const found = failures.length
    ? `the addon does not load (${failures.join('; ')})`
    : `the addon is not built (no ${candidates.map((file) => path.relative(__dirname, file)).join(' and no ')})`;
  throw new Error(
    `quorvane: ${found}. Build it with \`npm rebuild quorvane\`; building needs ${BUILD_NEEDS}.`,
  );
}

const { start } = loadAddon();

module.exports = { start };
