// A private npm registry for a test: verdaccio on 127.0.0.1 (children/local_registry.mjs) with its
// configuration, storage and user list in a folder of the test, no uplinks (it serves only what the test
// publishes, and never asks another registry), and an npm configuration file whose token publishes to it.
//
//   const registry = await startRegistry(folder);
//   spawnSync('npm', ['publish', tarball], { env: { ...env, ...registry.env } });
//   await registry.stop();
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const child = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'children', 'local_registry.mjs');

const CONFIG = `storage: ./storage
auth:
  htpasswd:
    file: ./htpasswd
    max_users: 1
uplinks: {}
packages:
  '**':
    access: $all
    publish: $authenticated
    unpublish: $authenticated
log: { type: stdout, format: json, level: error }
`;

/** Waits for the child's `port N` line; rejects when it exits first or takes longer than a minute. */
function portOf(server) {
  return new Promise((resolve, reject) => {
    let output = '';
    const timer = setTimeout(() => reject(new Error(`the registry did not start within a minute:\n${output}`)), 60_000);
    server.stdout.on('data', (chunk) => {
      output += chunk;
      const m = /^port (\d+)$/m.exec(output);
      if (m) {
        clearTimeout(timer);
        resolve(Number(m[1]));
      }
    });
    server.stderr.on('data', (chunk) => {
      output += chunk;
    });
    server.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`the registry exited with ${code} before it listened:\n${output}`));
    });
  });
}

/**
 * Starts the registry with its files in `folder` (made here). Resolves to { url, env, stop }: env points
 * npm at the registry (its own configuration file and cache, so the user's are neither read nor
 * written), stop ends the server.
 */
export async function startRegistry(folder) {
  fs.mkdirSync(folder, { recursive: true });
  const config = path.join(folder, 'config.yaml');
  fs.writeFileSync(config, CONFIG);
  // The registry never loads the module: it runs without the sanitizer runtime that the sanitizer run
  // preloads (Node.js leaks at exit what LeakSanitizer would report of it).
  const serverEnv = { ...process.env };
  for (const name of ['LD_PRELOAD', 'ASAN_OPTIONS', 'LSAN_OPTIONS', 'UBSAN_OPTIONS']) delete serverEnv[name];
  const server = spawn(process.execPath, [child, config], { stdio: ['pipe', 'pipe', 'pipe'], env: serverEnv });
  const port = await portOf(server);
  const url = `http://127.0.0.1:${port}/`;

  // The registry's user, made as `npm adduser` makes one; its token is what npm publishes with.
  const response = await fetch(`${url}-/user/org.couchdb.user:tester`, {
    method: 'PUT',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ name: 'tester', password: 'local-registry-only' }),
  });
  const { token } = await response.json();
  if (!response.ok || !token) throw new Error(`the registry made no user: ${response.status}`);

  const npmrc = path.join(folder, 'npmrc');
  fs.writeFileSync(npmrc, `registry=${url}\n//127.0.0.1:${port}/:_authToken=${token}\n`);
  const env = {
    npm_config_userconfig: npmrc,
    npm_config_registry: url,
    npm_config_cache: path.join(folder, 'npm-cache'),
    npm_config_audit: 'false',
    npm_config_fund: 'false',
    npm_config_update_notifier: 'false',
  };
  const stop = () =>
    new Promise((resolve) => {
      if (server.exitCode !== null) return resolve();
      server.on('exit', () => resolve());
      server.kill('SIGTERM');
    });
  return { url, env, stop };
}
