'use strict';
// What building the addon from source needs, in one text for the install script and for the
// package entry's "not built" error. Kept free of other modules so both can load it early.

const MINIMUM_NODE = [20, 16];

const BUILD_NEEDS =
  'Node.js >= 20.16, cmake >= 3.25, ninja (ninja-build) >= 1.10, g++ >= 12, pkg-config, ' +
  'libpcre2-dev >= 10.42 and libfmt-dev >= 9.1 (on Debian or Ubuntu: ' +
  'apt-get install cmake ninja-build g++ pkg-config libpcre2-dev libfmt-dev)';

// True when this Node is recent enough for the addon (it uses process.getBuiltinModule).
function nodeIsRecentEnough(version = process.versions.node) {
  const [major, minor] = version.split('.').map(Number);
  return major > MINIMUM_NODE[0] || (major === MINIMUM_NODE[0] && minor >= MINIMUM_NODE[1]);
}

module.exports = { BUILD_NEEDS, MINIMUM_NODE, nodeIsRecentEnough };
