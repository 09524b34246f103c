// Starts the system's Chromium (Debian's `chromium`, found on PATH) headless through playwright-core,
// which downloads no browser of its own: for the report page's tests and its screenshot.
import { accessSync, constants, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

/** The Chromium executable on PATH, or null when none is installed. */
export function findChromium(env = process.env) {
  for (const folder of (env.PATH ?? '').split(path.delimiter).filter(Boolean)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(folder, name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {
        // not in this folder
      }
    }
  }
  return null;
}

/**
 * Launches Chromium with a fresh profile folder; `close()` ends it and removes the folder.
 * @returns {Promise<{ context: import('playwright-core').BrowserContext, page: import('playwright-core').Page, close: () => Promise<void> }>}
 */
export async function launchChromium(executablePath, { width = 1280, height = 900, javaScriptEnabled = true } = {}) {
  const { chromium } = await import('playwright-core');
  const profile = mkdtempSync(path.join(os.tmpdir(), 'tessaly-chromium-'));
  const args = [
    '--headless',
    '--disable-gpu',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--no-first-run',
  ];
  // Chromium refuses to run as root with its sandbox on.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  // playwright-core takes the profile folder (--user-data-dir) as the first argument of a persistent context.
  // The browser is not the module: the sanitizer runtime that the sanitizer run preloads into every
  // program it starts would only make Chromium hang at start-up.
  const env = { ...process.env };
  for (const name of ['LD_PRELOAD', 'ASAN_OPTIONS', 'LSAN_OPTIONS', 'UBSAN_OPTIONS']) delete env[name];
  let context;
  try {
    context = await chromium.launchPersistentContext(profile, {
      executablePath,
      env,
      args,
      headless: true,
      viewport: { width, height },
      javaScriptEnabled,
    });
  } catch (error) {
    rmSync(profile, { recursive: true, force: true });
    throw error;
  }
  const page = context.pages()[0] ?? (await context.newPage());
  return {
    context,
    page,
    profile,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}
