// The VS Code client extension in editors/vscode packs into a .vsix: a copy of the folder installs its
// dependency (install scripts off, from the npm cache the checkout's install filled) and the packer of
// the dev dependencies makes the archive. The archive holds the manifest, the entry file and the
// language client with what it needs, and leaves out the folder's launch configuration. VS Code itself
// cannot run here, so the packed entry file runs against stand-ins of `vscode` and of the language
// client: it must start the client over `tessaly lsp --stdio` with the document selector, the
// configuration section and the initialization options of the setting.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const folder = path.join(root, 'editors', 'vscode');
const require = createRequire(import.meta.url);

// The child npm must not see the variables of an enclosing `npm test` (its cache and registry aside).
const keep = new Set(['npm_config_cache', 'npm_config_registry']);
const env = Object.fromEntries(
  Object.entries(process.env).filter(([name]) => keep.has(name.toLowerCase()) || !/^npm_/i.test(name)),
);

function run(command, args, options = {}) {
  const result = spawnSync(command, args, {
    env,
    encoding: 'utf8',
    stdio: ['ignore', 'pipe', 'pipe'],
    maxBuffer: 64 * 1024 * 1024,
    ...options,
  });
  assert.equal(result.error, undefined, `${command} could not be run`);
  assert.equal(result.status, 0, `${command} ${args.join(' ')} failed:\n${result.stdout}\n${result.stderr}`);
  return result;
}

function npmMissing() {
  const probe = spawnSync('npm', ['--version'], { env, encoding: 'utf8' });
  return probe.status === 0 ? false : 'npm is not available: the extension cannot be installed or packed';
}

/** The packer's command file and its require, from the checkout's dev dependencies. */
function packer() {
  let manifestPath;
  try {
    manifestPath = require.resolve('@vscode/vsce/package.json');
  } catch {
    assert.fail('@vscode/vsce is not installed: run `npm ci` in the checkout (it is a dev dependency)');
  }
  const manifest = JSON.parse(readFileSync(manifestPath, 'utf8'));
  const bin = typeof manifest.bin === 'string' ? manifest.bin : manifest.bin.vsce;
  return { bin: path.join(path.dirname(manifestPath), bin), require: createRequire(manifestPath) };
}

/** Every file entry of a zip archive, name to content, read with the packer's own zip reader. */
function readZip(yauzl, file) {
  return new Promise((resolve, reject) => {
    yauzl.open(file, { lazyEntries: true }, (error, zip) => {
      if (error) return reject(error);
      const entries = new Map();
      zip.on('error', reject);
      zip.on('end', () => resolve(entries));
      zip.on('entry', (entry) => {
        if (entry.fileName.endsWith('/')) return zip.readEntry();
        zip.openReadStream(entry, (streamError, stream) => {
          if (streamError) return reject(streamError);
          const chunks = [];
          stream.on('data', (chunk) => chunks.push(chunk));
          stream.on('error', reject);
          stream.on('end', () => {
            entries.set(entry.fileName, Buffer.concat(chunks));
            zip.readEntry();
          });
        });
      });
      zip.readEntry();
    });
  });
}

/**
 * Runs the packed entry file the way VS Code loads it, with `vscode` and the language client replaced:
 * the setting reads as `inlayLanguage`, and every client made, started and stopped is recorded.
 * `resolve(specifier)` checks that a required package resolves inside the unpacked extension.
 */
async function activateWith(source, inlayLanguage, resolve) {
  const events = [];
  class LanguageClient {
    constructor(...args) {
      events.push({ made: args });
    }
    start() {
      events.push('start');
      return Promise.resolve();
    }
    stop() {
      events.push('stop');
      return Promise.resolve();
    }
  }
  const vscode = {
    workspace: {
      getConfiguration: (section) => ({
        get: (key, fallback) => (section === 'tessaly' && key === 'inlayLanguage' ? inlayLanguage : fallback),
      }),
    },
  };
  const fakeRequire = (specifier) => {
    if (specifier === 'vscode') return vscode;
    resolve(specifier);
    if (specifier === 'vscode-languageclient/node') return { LanguageClient };
    throw new Error(`the extension requires ${specifier}, which this test does not stand in for`);
  };
  const module = { exports: {} };
  const wrapped = vm.runInThisContext(`(function (exports, require, module) {${source}\n})`, {
    filename: 'extension.js',
  });
  wrapped(module.exports, fakeRequire, module);
  await module.exports.activate({ subscriptions: [] });
  await module.exports.deactivate();
  return events;
}

describe('VS Code extension', () => {
  it('packs into a .vsix that holds the client, its dependencies and a manifest that starts the server', { skip: npmMissing(), timeout: 10 * 60 * 1000 }, async () => {
    const source = JSON.parse(readFileSync(path.join(folder, 'package.json'), 'utf8'));
    assert.equal(source.name, 'tessaly-resources');
    assert.equal(source.dependencies['vscode-languageclient'], '9.0.1');
    const vsce = packer();
    const yauzl = vsce.require('yauzl');

    const scratch = realpathSync(mkdtempSync(path.join(os.tmpdir(), 'tessaly-vscode-')));
    try {
      const copy = path.join(scratch, 'extension');
      // What a developer's own install or packing left in the folder is not part of the source.
      cpSync(folder, copy, {
        recursive: true,
        filter: (file) => !/(^|[\\/])node_modules$/.test(file) && !file.endsWith('.vsix'),
      });
      run('npm', ['install', '--prefer-offline', '--no-audit', '--no-fund', '--ignore-scripts'], { cwd: copy });
      const vsix = path.join(scratch, 'tessaly-resources.vsix');
      // Without a terminal the packer warns where it would ask (no repository, no licence) and packs
      // all the same: its only warning here is its advice to bundle the JavaScript files.
      const packing = run(process.execPath, [vsce.bin, 'package', '--out', vsix], { cwd: copy });
      const warnings = `${packing.stdout}\n${packing.stderr}`
        .split('\n')
        .filter((line) => /\bWARNING\b/.test(line) && !/\bbundle your extension\b/.test(line));
      assert.deepEqual(warnings, []);

      const entries = await readZip(yauzl, vsix);
      const names = [...entries.keys()];
      for (const name of ['extension.vsixmanifest', 'extension/package.json', 'extension/extension.js',
        'extension/LICENSE.txt', 'extension/node_modules/vscode-languageclient/package.json']) {
        const outside = names.filter((entry) => !entry.startsWith('extension/node_modules/'));
        assert.ok(entries.has(name), `${name} is not in the archive; outside node_modules it holds ${outside.join(', ')}`);
      }
      // The client's own dependencies come along, the folder's development files do not.
      for (const dependency of ['vscode-languageserver-protocol', 'vscode-jsonrpc', 'minimatch', 'semver']) {
        assert.ok(entries.has(`extension/node_modules/${dependency}/package.json`), `${dependency} is not packed`);
      }
      assert.deepEqual(names.filter((name) => name.startsWith('extension/.vscode/') || name.endsWith('.vsix')), []);

      const packed = JSON.parse(entries.get('extension/package.json').toString('utf8'));
      assert.equal(packed.name, 'tessaly-resources');
      assert.equal(packed.publisher, source.publisher);
      assert.equal(packed.main, source.main);
      assert.deepEqual(packed.engines, source.engines);
      assert.ok(entries.has(path.posix.join('extension', packed.main)), `main ${packed.main} is not in the archive`);
      assert.equal(packed.contributes.configuration.properties['tessaly.inlayLanguage'].type, 'string');
      assert.equal(packed.contributes.configuration.properties['tessaly.inlayLanguage'].default, '');
      const client = JSON.parse(entries.get('extension/node_modules/vscode-languageclient/package.json').toString('utf8'));
      assert.equal(client.version, '9.0.1');
      const identity = /<Identity\b[^>]*>/.exec(entries.get('extension.vsixmanifest').toString('utf8'))?.[0] ?? '';
      assert.match(identity, /\bId="tessaly-resources"/);
      assert.match(identity, new RegExp(`\\bPublisher="${source.publisher}"`));

      // The archive unpacked: the entry file's requires resolve inside it.
      const unpacked = path.join(scratch, 'unpacked');
      for (const [name, content] of entries) {
        const target = path.join(unpacked, ...name.split('/'));
        assert.ok(target.startsWith(unpacked + path.sep), `entry ${name} points outside the archive`);
        mkdirSync(path.dirname(target), { recursive: true });
        writeFileSync(target, content);
      }
      const main = path.join(unpacked, 'extension', packed.main);
      const resolveInside = (specifier) => {
        const resolved = createRequire(main).resolve(specifier);
        assert.ok(resolved.startsWith(path.join(unpacked, 'extension', 'node_modules') + path.sep),
          `${specifier} resolves to ${resolved}, outside the extension`);
      };
      const code = readFileSync(main, 'utf8');

      const server = { command: 'tessaly', args: ['lsp', '--stdio'] };
      const selector = [{ scheme: 'file', pattern: '**/*.{ets,ts,js,json,json5}' }];
      for (const inlayLanguage of ['fr', '']) {
        const [made, ...rest] = await activateWith(code, inlayLanguage, resolveInside);
        assert.deepEqual(rest, ['start', 'stop']);
        const [id, name, serverOptions, clientOptions] = made.made;
        assert.equal(id, 'tessaly');
        assert.equal(name, 'tessaly');
        assert.deepEqual(serverOptions, server);
        assert.deepEqual(clientOptions.documentSelector, selector);
        assert.deepEqual(clientOptions.synchronize, { configurationSection: 'tessaly' });
        assert.deepEqual(clientOptions.initializationOptions, { tessaly: { inlayLanguage } });
      }
    } finally {
      rmSync(scratch, { recursive: true, force: true });
    }
  });
});
