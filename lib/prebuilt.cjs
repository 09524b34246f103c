'use strict';
// The prebuilt binaries a package can carry (prebuilds/<folder>/tessaly.node, made at pack time by
// scripts/build-prebuilt.mjs) and which one fits the running Node.js. Used by the loader (index.cjs) and
// by the install script (scripts/install.mjs).
const path = require('node:path');

/** Built for Linux on x86-64 with glibc 2.28 or newer, the glibc Node.js 20's own Linux binaries need. */
const TARGETS = [{ platform: 'linux', arch: 'x64', glibc: [2, 28], folder: 'linux-x64' }];

function targetOf(platform = process.platform, arch = process.arch) {
  return TARGETS.find((t) => t.platform === platform && t.arch === arch) ?? null;
}

/**
 * The binary for this platform and architecture, relative to the package folder, or null. Cheap: the
 * C library is not looked at, since loading the binary checks the glibc symbol versions it needs anyway.
 */
function candidate() {
  const target = targetOf();
  return target ? path.join('prebuilds', target.folder, 'tessaly.node') : null;
}

/** Why no prebuilt binary fits here, or null when one should (which also asks for glibc by version). */
function mismatch() {
  const target = targetOf();
  if (!target) {
    return `none is built for ${process.platform}-${process.arch} (only for ${TARGETS.map((t) => `${t.folder} with glibc`).join(', ')})`;
  }
  const header = process.report ? process.report.getReport().header : {};
  const m = /^(\d+)\.(\d+)/.exec(header.glibcVersionRuntime ?? '');
  if (!m) return 'the C library is not glibc';
  const [major, minor] = [Number(m[1]), Number(m[2])];
  if (major < target.glibc[0] || (major === target.glibc[0] && minor < target.glibc[1])) {
    return `glibc ${major}.${minor} is older than ${target.glibc.join('.')}`;
  }
  return null;
}

module.exports = { TARGETS, candidate, mismatch };
