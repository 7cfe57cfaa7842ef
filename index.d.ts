// Type declarations of the package entry.

/** The mode of one run of the engine. */
export type Mode = 'init' | 'build' | 'shorten';

/**
 * Runs the engine once in the current working directory: `init` creates the configuration,
 * `build` writes the style sheets, the lock file and the critical CSS, `shorten` rewrites
 * spells in the sources to the short property aliases.
 *
 * Returns nothing. A failure is not thrown: the report goes to standard output, a line
 * `Error: …` to standard error, and `process.exitCode` becomes 1 unless it is already
 * non-zero. Only a call without a string argument throws.
 */
export declare function start(mode: Mode): void;
