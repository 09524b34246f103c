// Fixture trees for the JavaScript tests: a fresh folder under the system's temporary directory,
// filled from a table of relative paths, removed again by `cleanup()`.
//
//   const tree = await makeTree({
//     'app/build-profile.json5': '{ app: {}, modules: [] }',   // a file with this UTF-8 text
//     'app/raw.bin': Buffer.from([0xff, 0xfe]),                 // a file with these bytes
//     'app/empty/': {},                                         // a folder (trailing "/" or { dir: true })
//     'app/link': { symlink: '../x' },                          // a symbolic link with this target text
//     'app/flink': { symlink: 'x.txt', type: 'file' },          // what the link is for, where Windows asks
//     'p/build-profile.json5': { fifo: true },                  // a FIFO (made with mkfifo)
//     'q/build-profile.json5': { socket: true },                // a listening Unix-domain socket
//     'r/locked/': { dir: true, mode: 0o000 },                  // any entry may carry a mode
//   });
//   tree.root          // absolute path of the fresh folder (symbolic links in the temporary path resolved)
//   tree.path('app')   // absolute path of an entry
//   await tree.add({ ... })      // more entries, same table form; existing files are overwritten
//   tree.remove('app/raw.bin')   // removes an entry (a folder with everything in it)
//   await tree.cleanup()         // closes the sockets and removes the whole tree; safe to call twice
//
// Parent folders are made as needed, entries are made in the order of the table (so a link may be made
// before its target, or be left dangling on purpose), and modes are applied after everything else is
// in place, so a locked folder can still be filled. Removal restores access to locked folders first.
// Links are made by ./links.mjs (where Windows is emulated, by the host, in a tree below Z:\tmp).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { removeTree, symlink, tempBase } from './links.mjs';

/// The names a workspace walk prunes: "node_modules", "oh_modules" and names beginning with ".".
export function prunedComponent(absolutePath) {
  return absolutePath.split('/').find((c) => c === 'node_modules' || c === 'oh_modules' || c.startsWith('.'));
}

function kindOf(relative, value) {
  if (typeof value === 'string' || value instanceof Uint8Array) return 'file';
  if (value === null || typeof value !== 'object') {
    throw new TypeError(`workspace entry ${relative}: expected text, bytes or an object, got ${typeof value}`);
  }
  if ('symlink' in value) return 'symlink';
  if (value.fifo) return 'fifo';
  if (value.socket) return 'socket';
  if ('text' in value || 'bytes' in value) return 'file';
  if (value.dir || relative.endsWith('/')) return 'dir';
  throw new TypeError(`workspace entry ${relative}: unknown kind ${JSON.stringify(value)}`);
}

function listen(socketPath) {
  return new Promise((resolve, reject) => {
    const server = net.createServer((connection) => connection.destroy());
    server.once('error', reject);
    server.listen(socketPath, () => {
      server.unref();
      resolve(server);
    });
  });
}

function closeServer(server) {
  return new Promise((resolve) => server.close(() => resolve()));
}

/// Makes every folder below (and including) `target` accessible again, so it can be removed.
function unlock(target) {
  // Windows has no folder modes to restore (chmod sets a file's read-only flag only), and where it is
  // emulated a link to a folder reads as the folder itself: a loop would be followed without end.
  if (process.platform === 'win32') return;
  let st;
  try {
    st = fs.lstatSync(target);
  } catch {
    return;
  }
  if (!st.isDirectory()) return;
  try {
    fs.chmodSync(target, 0o700);
  } catch {
    return;
  }
  for (const name of fs.readdirSync(target)) unlock(path.join(target, name));
}

export async function makeTree(entries = {}, { prefix = 'tessaly-' } = {}) {
  const root = fs.mkdtempSync(path.join(tempBase(), prefix));
  const servers = [];
  let removed = false;
  // Whether a link was made: where Windows is emulated, only the host can remove a tree with links.
  let linked = false;

  const resolve = (relative) => {
    const full = path.resolve(root, relative);
    if (full !== root && !full.startsWith(root + path.sep)) {
      throw new RangeError(`workspace entry ${relative} lies outside the tree`);
    }
    return full;
  };

  async function add(table) {
    const modes = [];
    for (const [relative, value] of Object.entries(table)) {
      const kind = kindOf(relative, value);
      const full = resolve(relative);
      fs.mkdirSync(kind === 'dir' ? full : path.dirname(full), { recursive: true });
      switch (kind) {
        case 'file': {
          const content = typeof value === 'string' || value instanceof Uint8Array ? value : (value.text ?? value.bytes);
          fs.writeFileSync(full, content);
          break;
        }
        case 'symlink':
          fs.rmSync(full, { force: true });
          symlink(value.symlink, full, { type: value.type });
          linked = true;
          break;
        case 'fifo':
          fs.rmSync(full, { force: true });
          execFileSync('mkfifo', [full]);
          break;
        case 'socket':
          fs.rmSync(full, { force: true });
          servers.push(await listen(full));
          break;
        default:
          break;
      }
      if (value !== null && typeof value === 'object' && !(value instanceof Uint8Array) && value.mode !== undefined) {
        modes.push([full, value.mode, kind]);
      }
    }
    // Deepest first, so locking a folder does not stop its contents from being changed.
    modes.sort((a, b) => b[0].length - a[0].length);
    for (const [full, mode, kind] of modes) {
      if (kind !== 'symlink') fs.chmodSync(full, mode);
    }
  }

  function remove(relative) {
    const full = resolve(relative);
    unlock(full);
    removeTree(full, { links: linked });
  }

  async function cleanup() {
    if (removed) return;
    removed = true;
    await Promise.all(servers.map(closeServer));
    unlock(root);
    removeTree(root, { links: linked });
  }

  try {
    await add(entries);
  } catch (error) {
    await cleanup();
    throw error;
  }
  return { root, path: resolve, add, remove, cleanup };
}

/// Runs `body(tree)` on a fresh tree and removes the tree afterwards, whatever `body` does.
export async function withTree(entries, body) {
  const tree = await makeTree(entries);
  try {
    return await body(tree);
  } finally {
    await tree.cleanup();
  }
}
