'use strict';
// Preloaded (NODE_OPTIONS=--require) into every Node.js process of a test run under qemu-user
// (scripts/test-platform.mjs linux-arm64). The machine has no binfmt_misc handler for arm64 binaries, so
// the kernel cannot start the arm64 node that process.execPath names: the tests and the package spawn
// process.execPath for child processes (the CLI, the language server, workers). It is pointed at a
// launcher script that starts the same binary under qemu (the way binfmt_misc would), so every child
// is the same arm64 Node.js with this file preloaded again.
const launcher = process.env.TESSALY_EMULATED_NODE;
if (launcher) process.execPath = launcher;
