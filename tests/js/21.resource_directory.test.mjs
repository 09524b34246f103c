// ResourceDirectory: the directories of a resource root whose names are "base", "rawfile", "resfile"
// or a valid list of qualifiers, and what those names mean.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import tessaly from './support/load.mjs';
import { workspace, unprivilegedOver } from './support/resource_tree.mjs';
import { runChild, unprivilegedSkip } from './support/child.mjs';
import { expectThrows } from './support/errors.mjs';
import { caseDistinctGroups, posixByteNames } from './support/platform.mjs';
import path from 'node:path';

const { Resource, ResourceDirectory, QualifierUtils, Uri } = tessaly;

/** Names of a directory in the order the system lists it (readdirSync sorts; a dir stream does not). */
function systemOrder(dir) {
  const handle = fs.opendirSync(dir);
  const names = [];
  for (let entry; (entry = handle.readSync()) !== null;) names.push(entry.name);
  handle.closeSync();
  return names;
}

const names = (directories) => directories.map((d) => d.getUri().fsPath.split(path.sep).at(-1));

/** A workspace whose conventional resource root exists; gives the root's Resource too. */
function resourceRoot(t) {
  const ws = workspace(t);
  const rootRel = 'ws/app/entry/src/main/resources';
  ws.tree.mkdir(rootRel);
  const [resource] = Resource.findAll(ws.product);
  return { ...ws, rootRel, root: ws.mainResources, resource };
}

const accepted = [
  'base', 'rawfile', 'resfile', 'en_US', 'dark', 'DARK', 'zh_Hans_CN', 'mcc460_mnc00-vertical-phone-dark-xxldpi',
  'phone--dark', '-en-', 'zh_Hän',
  // 255 bytes, the longest name a directory can have: the empty pieces around "-" and "_" drop out.
  'en' + '-'.repeat(253), 'zh' + '_'.repeat(251) + 'CN',
];
const rejected = [
  'notes', 'Base', 'RAWFILE', 'Rawfile', 'zh-CN', 'dark-phone', 'phone-phone', 'mcc460_mnc04', 'en_us', 'base-dark',
  'a'.repeat(255),
];

test('findAll keeps the fixed names and accepted qualifier directories, in listing order', (t) => {
  const r = resourceRoot(t);
  // Where the file system folds case, names that differ only in case (dark and DARK, base and Base) are
  // one folder: each group of names that differ in more than case is then a resource root of its own.
  const roots = caseDistinctGroups([...accepted, ...rejected]).map((group, i) => {
    const rootRel = i === 0 ? r.rootRel : `ws/app/entry/src/more${i}/resources`;
    for (const name of group) r.tree.mkdir(`${rootRel}/${name}`);
    const resource = i === 0 ? r.resource : Resource.create(r.product, r.tree.path(rootRel));
    return { root: r.tree.path(rootRel), resource, accepted: group.filter((name) => accepted.includes(name)) };
  });
  // Files named like directories, and links to directories, are never resource directories here.
  r.tree.write(`${r.rootRel}/zh_CN`, 'file');
  r.tree.write(`${r.rootRel}/resfile.json`, '{}');
  r.tree.write(`${r.rootRel}/base.json`, '{}');
  r.tree.symlink('base', `${r.rootRel}/xxldpi`);
  r.tree.symlink(r.tree.mkdir('elsewhere/en'), `${r.rootRel}/en`);
  // Base and RAWFILE are not fixed names; they would count only if the analysis took them.
  for (const name of ['Base', 'RAWFILE']) assert.deepEqual(QualifierUtils.analyzeQualifier(name), []);

  for (const root of roots) {
    const found = ResourceDirectory.findAll(root.resource);
    const expected = systemOrder(root.root).filter((name) => root.accepted.includes(name));
    assert.deepEqual(names(found), expected);
    assert.equal(found.length, root.accepted.length);
    for (const directory of found) {
      assert.ok(directory instanceof ResourceDirectory);
      assert.equal(directory.getResource(), root.resource);
      const name = directory.getUri().fsPath.split(path.sep).at(-1);
      assert.equal(directory.getUri().toString(), Uri.file(path.join(root.root, name)).toString());
    }
  }
  // Every call lists the folder again.
  fs.rmdirSync(`${r.root}/dark`);
  r.tree.mkdir(`${r.rootRel}/ldpi`);
  const again = names(ResourceDirectory.findAll(r.resource));
  assert.ok(!again.includes('dark') && again.includes('ldpi'));
});

test('getQualifiers: the fixed name as a string, else objects with qualifier_type then qualifier_value', (t) => {
  const r = resourceRoot(t);
  const cases = [
    ['base', 'base'],
    ['rawfile', 'rawfile'],
    ['resfile', 'resfile'],
    ['en_US', [['LanguageCode', 'en'], ['RegionCode', 'US']]],
    ['DARK', [['ColorMode', 'DARK']]],
    ['zh_Hans_CN', [['LanguageCode', 'zh'], ['LanguageCode', 'Hans'], ['RegionCode', 'CN']]],
    ['mcc460_mnc00-vertical-phone-dark-xxldpi', [
      ['MCC', 'mcc460'], ['MNC', 'mnc00'], ['Orientation', 'vertical'], ['DeviceType', 'phone'], ['ColorMode', 'dark'],
      ['ScreenDensity', 'xxldpi'],
    ]],
    ['en' + '-'.repeat(253), [['LanguageCode', 'en']]],
  ];
  for (const [name, expected] of cases) {
    const directory = ResourceDirectory.create(r.resource, r.tree.mkdir(`${r.rootRel}/${name}`));
    const qualifiers = directory.getQualifiers();
    if (typeof expected === 'string') {
      assert.equal(qualifiers, expected);
      continue;
    }
    assert.ok(Array.isArray(qualifiers), name);
    for (const object of qualifiers) assert.deepEqual(Object.keys(object), ['qualifier_type', 'qualifier_value']);
    assert.deepEqual(qualifiers.map((q) => [q.qualifier_type, q.qualifier_value]), expected, name);
    // The same analysis as QualifierUtils, with other member names.
    assert.deepEqual(
      qualifiers,
      QualifierUtils.analyzeQualifier(name).map((q) => ({ qualifier_type: q.qualifierType, qualifier_value: q.qualifierValue })),
    );
    // Each call builds a new value.
    assert.notEqual(directory.getQualifiers(), qualifiers);
  }
});

test('create: an existing directory with a qualifying name, links followed', (t) => {
  const r = resourceRoot(t);
  const tree = r.tree;
  for (const name of ['base', 'notes', 'en_US', 'Base', 'zh_Hän']) tree.mkdir(`${r.rootRel}/${name}`);
  tree.write(`${r.rootRel}/zh_CN`, 'a file');
  tree.mkdir('other/base');
  tree.symlink(tree.path('other/base'), 'links/base');
  tree.symlink(tree.path('other/base'), 'links/notes');
  tree.symlink(tree.path('nowhere'), 'links/dark');
  const at = (name) => path.join(r.root, name);
  const cases = [
    [at('base'), at('base')],
    [`${r.root}/base/`, at('base')],
    [Uri.file(at('en_US')).toString(), at('en_US')],
    // A link named base counts even though findAll would skip it; its target's name plays no part.
    [tree.path('links/base'), tree.path('links/base')],
    [tree.path('links/notes'), null],
    [tree.path('links/dark'), null],
    // Outside the resource root, still accepted.
    [tree.path('other/base'), tree.path('other/base')],
    [`${r.root}/notes`, null],
    [`${r.root}/Base`, null],
    [`${r.root}/rawfile`, null],
    [`${r.root}/zh_CN`, null],
    // The name is read from the URL path as written: an escaped underscore is no underscore.
    [`${Uri.file(r.root).toString()}/en%5FUS`, null],
    // So is a non-ASCII letter: findAll takes zh_Hän by its listed name, create sees zh_H%C3%A4n.
    [`${r.root}/zh_Hän`, null],
    // Relative text is the root location, whose name is empty.
    ['base', null],
  ];
  for (const [location, expected] of cases) {
    const directory = ResourceDirectory.create(r.resource, location);
    if (expected === null) {
      assert.equal(directory, null, location);
    } else {
      assert.ok(directory instanceof ResourceDirectory, location);
      assert.equal(directory.getUri().fsPath, expected);
      assert.equal(directory.getResource(), r.resource);
    }
  }
  assert.deepEqual(names(ResourceDirectory.findAll(Resource.create(r.product, tree.path('links')))), []);
});

test('missing and unusable roots give an empty array', (t) => {
  const ws = workspace(t);
  const tree = ws.tree;
  // The conventional root is handed out untested: missing, then a file.
  const [conventional] = Resource.findAll(ws.product);
  assert.deepEqual(ResourceDirectory.findAll(conventional), []);
  tree.write('ws/app/entry/src/main/resources', 'a file where the root should be');
  assert.deepEqual(ResourceDirectory.findAll(conventional), []);
  // A root that existed when it was made and was removed before findAll.
  tree.mkdir('roots/r1/base');
  const removed = Resource.create(ws.product, tree.path('roots/r1'));
  assert.equal(ResourceDirectory.findAll(removed).length, 1);
  tree.remove('roots/r1');
  assert.deepEqual(ResourceDirectory.findAll(removed), []);
  // A directory deleted before the call is not reported.
  tree.mkdir('roots/r2/base');
  tree.mkdir('roots/r2/dark');
  const root2 = Resource.create(ws.product, tree.path('roots/r2'));
  fs.rmdirSync(tree.path('roots/r2/base'));
  assert.deepEqual(names(ResourceDirectory.findAll(root2)), ['dark']);
});

test('names that are not valid UTF-8 are skipped without error', { skip: posixByteNames }, (t) => {
  const r = resourceRoot(t);
  r.tree.mkdir(`${r.rootRel}/base`);
  // en_ followed by a lone 0xff; two bytes that begin no sequence; a truncated two-byte sequence.
  for (const tail of [[0x65, 0x6e, 0x5f, 0xff], [0xff, 0xfe], [0x64, 0x61, 0x72, 0x6b, 0xc3]]) {
    fs.mkdirSync(r.tree.bytes(r.rootRel, tail));
  }
  assert.deepEqual(names(ResourceDirectory.findAll(r.resource)), ['base']);
});

test('bad arguments: held resource and location text', (t) => {
  const r = resourceRoot(t);
  const resourceMessage = 'Unwrap value [tessaly::resource::Resource] from class Reference failed';
  const cases = [
    [() => ResourceDirectory.findAll({}), resourceMessage],
    [() => ResourceDirectory.findAll(), resourceMessage],
    [() => ResourceDirectory.findAll(r.product), resourceMessage, 'InvalidArg'],
    [() => ResourceDirectory.create(r.product, r.root), resourceMessage, 'InvalidArg'],
    [() => ResourceDirectory.create(r.resource, 1), /^Failed to convert JavaScript value `Number 1 `/, 'StringExpected'],
    [() => ResourceDirectory.create(r.resource), /^Failed to convert JavaScript value `Undefined`/, 'StringExpected'],
  ];
  expectThrows(cases);
});

test('as an unprivileged user: an unlistable root is empty, unreadable subfolders still count', (t) => {
  const r = resourceRoot(t);
  r.tree.mkdir(`${r.rootRel}/base`);
  r.tree.mkdir(`${r.rootRel}/dark`);
  r.tree.mkdir('closed/base');
  fs.chmodSync(`${r.root}/dark`, 0o000);
  // Searchable but not readable: names cannot be listed.
  fs.chmodSync(r.tree.path('closed'), 0o311);
  if (unprivilegedSkip()) return t.skip(unprivilegedSkip());
  const { value: result } = runChild('resource_directory_unlistable.cjs', unprivilegedOver(r.tree));
  assert.deepEqual(result, { main: ['base', 'dark'], closed: [], created: 'base' });
});
