'use strict';
// The package entry: loads the native addon built by `npm install` and exports its one
// function, start.

const path = require('node:path');

const addon = require(path.join(__dirname, 'build', 'quorvane.node'));

module.exports = { start: addon.start };
