// What the checkout's scripts share: the project root, the build directory, the job count,
// and run(), which runs a command in the root and stops the script when the command fails.
'use strict';

const { spawnSync } = require('node:child_process');
const os = require('node:os');
const path = require('node:path');

const root = path.resolve(__dirname, '..');
const buildDir = process.env.QUORVANE_BUILD_DIR
  ? path.resolve(process.env.QUORVANE_BUILD_DIR)
  : path.join(root, 'build');
// One job per processor.
const processorJobs = String(Math.max(1, os.availableParallelism?.() ?? os.cpus().length));
// CMAKE_BUILD_PARALLEL_LEVEL, when set, limits a build's jobs as it does for cmake itself.
const buildJobs = process.env.CMAKE_BUILD_PARALLEL_LEVEL || processorJobs;

// Runs the command with the script's terminal; a command that cannot start or that fails ends
// the script with its exit status (1 when it has none).
function run(command, args, options = {}) {
  const result = spawnSync(command, args, { cwd: root, stdio: 'inherit', ...options });
  if (result.error) {
    console.error(`quorvane: cannot run ${command}: ${result.error.message}`);
    process.exit(1);
  }
  if (result.status !== 0) process.exit(result.status ?? 1);
}

module.exports = { root, buildDir, processorJobs, buildJobs, run };
