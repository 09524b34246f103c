// What the repository itself must hold: the conformance data byte for byte as listed in its SHA256SUMS,
// no absolute path of the machine it was built or measured on, and example and test data that name
// no real platform or vendor.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync, realpathSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = realpathSync(path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..'));
const conformance = path.join(root, 'tests', 'data', 'conformance');
const sha256 = (data) => createHash('sha256').update(data).digest('hex');

/** Every file of the checkout below `root` that is under version control (the tree itself without git). */
function committedFiles() {
  const listed = spawnSync('git', ['ls-files', '-z'], { cwd: root, encoding: 'utf8' });
  if (listed.status === 0 && listed.stdout.length > 0) return listed.stdout.split('\0').filter(Boolean);
  const skip = new Set(['node_modules', 'build', '.git', '.cache']);
  const walk = (rel) =>
    readdirSync(path.join(root, rel), { withFileTypes: true }).flatMap((entry) => {
      if (skip.has(entry.name)) return [];
      const child = rel ? `${rel}/${entry.name}` : entry.name;
      return entry.isDirectory() ? walk(child) : entry.isFile() ? [child] : [];
    });
  return walk('');
}

function filesBelow(folder, rel = '') {
  return readdirSync(path.join(folder, rel), { withFileTypes: true }).flatMap((entry) => {
    const child = rel ? `${rel}/${entry.name}` : entry.name;
    return entry.isDirectory() ? filesBelow(folder, child) : [child];
  });
}

describe('conformance data', () => {
  it('is every file SHA256SUMS lists, unchanged, and nothing unlisted', () => {
    const listed = readFileSync(path.join(conformance, 'SHA256SUMS'), 'utf8')
      .trim()
      .split('\n')
      .map((line) => /^([0-9a-f]{64}) {2}(.+)$/.exec(line))
      .map((match) => ({ hash: match[1], file: match[2] }));
    // The two upstream sets: 125 files of the JSON5 suite, 5 of the URL data.
    assert.equal(listed.filter(({ file }) => file.startsWith('json5/')).length, 125);
    assert.equal(listed.filter(({ file }) => file.startsWith('url/')).length, 5);
    const changed = listed.filter(({ hash, file }) => sha256(readFileSync(path.join(conformance, file))) !== hash);
    assert.deepEqual(changed, [], 'these files differ from their upstream copies');
    const ours = new Set(['README.md', 'SHA256SUMS']);
    const unlisted = filesBelow(conformance).filter((f) => !ours.has(f) && !listed.some(({ file }) => file === f));
    assert.deepEqual(unlisted, []);
  });

  it('keeps the line endings the new-line cases test', () => {
    const crlf = readFileSync(path.join(conformance, 'json5/new-lines/escaped-crlf.json5'));
    const cr = readFileSync(path.join(conformance, 'json5/new-lines/escaped-cr.json5'));
    assert.ok(crlf.includes('\r\n'), 'CRLF kept');
    assert.ok(cr.includes('\r') && !cr.includes('\r\n'), 'lone CR kept');
  });
});

describe('committed files', () => {
  const files = committedFiles();

  it('are found', () => {
    assert.ok(files.includes('package.json') && files.length > 100, `only ${files.length} files found`);
  });

  it('hold no absolute path of the machine they were made on', () => {
    // The checkout's own folder, the folder it lies in and the home folder: a path below any of them
    // in a committed file is a path of one machine.
    const places = [root, path.dirname(root), os.homedir()]
      .filter((place) => place && place !== path.parse(place).root)
      .map((place) => `${place}/`);
    const found = [];
    for (const file of files) {
      const text = readFileSync(path.join(root, file), 'latin1');
      for (const place of places) if (text.includes(place)) found.push(`${file}: ${place}`);
    }
    assert.deepEqual(found, []);
  });

  it('use neutral values in examples, tests and benchmarks: no real platform or vendor names', () => {
    // First 16 hex digits of the SHA-256 of lower-case names of real operating systems, platforms,
    // their build tools and hardware vendors. They are kept as hashes so that this file names none of
    // them either.
    const banned = new Set([
      'dd1d44ee19491a52', 'a4ef7b83dda2b32a', 'b81c8201acfc7639', 'b4df22fcc747396e', '501259f8f3085bed',
      'fea3727e209dc911', 'f7a4ab6f7027edc5', '088046dfb8b70bdc', 'c99d8abf63fcf00f', 'f60ed56a9c827589',
      '241c1e30ed886aa4', 'a0c0485eff9c817d', '7375c774ba1fddec', 'c2d872a13438b376', '240389f4b730bad4',
      '96eebba49dbbf422', '6db7e65368c888e7', '968e2d5b08687bf4', 'c608c4787821de1b',
    ]);
    const scanned = files.filter(
      (f) => /^(examples|bench|tests)\//.test(f) && !f.startsWith('tests/data/conformance/'),
    );
    const found = [];
    for (const file of scanned) {
      const words = new Set(readFileSync(path.join(root, file), 'utf8').toLowerCase().match(/[a-z0-9]+/g) ?? []);
      for (const word of words) if (banned.has(sha256(word).slice(0, 16))) found.push(`${file}: ${word}`);
    }
    assert.deepEqual(found, []);
    // The target runtime of the example and of generated workspaces is an invented one.
    const runtimes = new Set();
    for (const file of scanned) {
      for (const m of readFileSync(path.join(root, file), 'utf8').matchAll(/runtimeOS['"]?\s*:\s*['"]([^'"]*)['"]/g)) {
        runtimes.add(m[1]);
      }
    }
    assert.ok(runtimes.size > 0, 'the example names a runtimeOS');
    assert.deepEqual([...runtimes].filter((name) => name !== 'ExampleOS'), []);
  });
});
