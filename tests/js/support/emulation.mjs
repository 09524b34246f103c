// What an emulated run of the suite changes for the tests that measure time or memory.
// scripts/test-platform.mjs names the emulator in TESSALY_EMULATOR: `qemu` when the linux-arm64 suite
// runs under qemu-user, `wine` when the win32-x64 suite runs under Wine; unset in a native run.
export const emulator = process.env.TESSALY_EMULATOR || null;

/**
 * A guard against hangs of `ms` milliseconds as this run needs it: qemu-user translates every
 * instruction (several times slower than natively), and Wine starts each process slower.
 */
export function guard(ms) {
  if (emulator === 'qemu') return ms * 6;
  if (emulator === 'wine') return ms * 2;
  return ms;
}

/** Why the resident memory of a process cannot be measured here, or null when it can. */
export function residentMemoryUnmeasured() {
  // qemu-user does not emulate a process's memory figures: its resident set reads 0, and the peak that
  // getrusage reports is the emulator's own (translated code included).
  if (process.memoryUsage().rss === 0) return 'resident memory reads 0 in this process (qemu-user does not emulate it)';
  return null;
}

/**
 * True when the memory assertions of test context `t` cannot be made here; then the test says so in
 * a diagnostic line, and its other assertions still count.
 */
export function memoryUnchecked(t) {
  const why = residentMemoryUnmeasured();
  if (why) t.diagnostic(`memory not checked: ${why}`);
  return why !== null;
}
