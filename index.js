'use strict';
// The package entry: loads the native addon (build/quorvane.node, or the file named by
// QUORVANE_ADDON) and exports its one function, start.

const path = require('node:path');

const addonPath = process.env.QUORVANE_ADDON
  ? path.resolve(process.env.QUORVANE_ADDON)
  : path.join(__dirname, 'build', 'quorvane.node');

const addon = require(addonPath);

module.exports = { start: addon.start };
