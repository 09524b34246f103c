// The module in a host whose executable is not named node: an editor's extension host, or any program
// that embeds Node.js. On Windows the module imports nothing from a DLL named node.exe; it binds the
// host's Node-API to the program that loaded it (src/utils/platform/windows/node_api_host.cc). A copy of
// this Node.js under another name loads it and walks the example workspace as this process does.
import test from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { emulator } from './support/emulation.mjs';

const script = fileURLToPath(new URL('../../examples/walk.mjs', import.meta.url));

// Under qemu-user the tests start Node.js through a launcher script (this machine has no binfmt handler
// for arm64 programs), so there is no executable to copy and start by itself; a Linux module binds
// Node-API by symbol name in any case, whatever the executable is called.
const skip = emulator === 'qemu' && 'under qemu-user Node.js is started through a launcher script: no executable to rename';

test('a host executable of another name loads the module and walks the example workspace', { skip }, (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tessaly-host-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const host = path.join(dir, process.platform === 'win32' ? 'host-editor.exe' : 'host-editor');
  fs.copyFileSync(process.execPath, host);
  fs.chmodSync(host, 0o755);

  const options = { encoding: 'utf8', env: process.env, maxBuffer: 16 << 20 };
  const renamed = spawnSync(host, [script], options);
  assert.equal(renamed.error, undefined);
  assert.equal(renamed.status, 0, renamed.stderr);
  const node = spawnSync(process.execPath, [script], options);
  assert.equal(node.status, 0, node.stderr);
  const lines = renamed.stdout.trim().split('\n');
  assert.ok(lines.length >= 10, `${lines.length} entries`);
  assert.equal(renamed.stdout, node.stdout);
});
