'use strict';
// The platform packages that carry a built tessaly.node, one per platform, and which one fits the
// running Node.js. The published tessaly package lists them all as optional dependencies; npm installs
// only the one whose os, cpu and libc fields match the machine (scripts/pack-platforms.mjs makes them).
// Used by the loader (index.cjs) and by scripts/pack-platforms.mjs, which writes these fields.

/**
 * One row per platform package. glibc is the oldest glibc its Linux binary loads with (checked at pack
 * time by scripts/check-portable.mjs), description the line its package.json carries.
 */
const TARGETS = [
  {
    platform: 'linux',
    arch: 'x64',
    libc: 'glibc',
    glibc: [2, 28],
    package: '@tessaly/linux-x64',
    description: 'Linux on x86-64 with glibc 2.28 or newer',
  },
  {
    platform: 'linux',
    arch: 'arm64',
    libc: 'glibc',
    glibc: [2, 17],
    package: '@tessaly/linux-arm64',
    description: 'Linux on arm64 (AArch64) with glibc 2.17 or newer',
  },
  {
    platform: 'win32',
    arch: 'x64',
    libc: null,
    glibc: null,
    package: '@tessaly/win32-x64',
    description: 'Windows on x86-64',
  },
];

/** The file name of the module inside each platform package. */
const FILE = 'tessaly.node';

function targetOf(platform = process.platform, arch = process.arch) {
  return TARGETS.find((t) => t.platform === platform && t.arch === arch) ?? null;
}

/** The glibc version of this process as [major, minor], or null (another C library, or not Linux). */
function glibcVersion() {
  if (process.platform !== 'linux' || !process.report) return null;
  const m = /^(\d+)\.(\d+)/.exec(process.report.getReport().header.glibcVersionRuntime ?? '');
  return m ? [Number(m[1]), Number(m[2])] : null;
}

/** The platform as an error names it: "linux-x64 (glibc 2.36)", "linux-arm64 (musl or another libc)", "win32-x64". */
function platformName() {
  const name = `${process.platform}-${process.arch}`;
  if (process.platform !== 'linux') return name;
  const glibc = glibcVersion();
  return glibc ? `${name} (glibc ${glibc.join('.')})` : `${name} (not glibc: musl or another C library)`;
}

/**
 * The platform package for this platform and architecture as { package, file }: file is the absolute
 * path of its module, or null when the package is not installed where Node.js would find it from
 * `from` (the tessaly package folder). Null when no platform package is made for this platform.
 * Cheap: the C library is not looked at, since npm installs a Linux package only where its libc field
 * matches, and loading the binary checks the glibc symbol versions it needs anyway.
 */
function candidate(from) {
  const target = targetOf();
  if (!target) return null;
  try {
    return { package: target.package, file: require.resolve(`${target.package}/${FILE}`, { paths: [from] }) };
  } catch {
    return { package: target.package, file: null };
  }
}

/** Why no platform package fits here, or null when one should. */
function mismatch() {
  const target = targetOf();
  if (!target) {
    const made = TARGETS.map((t) => `${t.platform}-${t.arch}${t.libc ? ` with ${t.libc}` : ''}`).join(', ');
    return `no platform package is made for ${process.platform}-${process.arch} (only for ${made})`;
  }
  if (!target.glibc) return null;
  const glibc = glibcVersion();
  if (!glibc) return `${target.package} needs glibc, and this C library is not glibc`;
  const [major, minor] = glibc;
  if (major < target.glibc[0] || (major === target.glibc[0] && minor < target.glibc[1])) {
    return `${target.package} needs glibc ${target.glibc.join('.')} or newer, and this is glibc ${major}.${minor}`;
  }
  return null;
}

module.exports = { TARGETS, FILE, targetOf, candidate, mismatch, platformName };
