// The workspace model that scan, refs, check and the language server share: what each product sees,
// the entries of every type with their places, references outside comments; and the readers of text the
// model has of its own (comments, JSON5, element entries), each against an independent oracle.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import JSON5 from 'json5';
import { systemPath } from './support/platform.mjs';
import { makeTree } from './support/workspace.mjs';
import tessaly from './support/load.mjs';
import { check, findReferences, gatherWorkspace, gatherWorkspaceAsync } from '../../lib/check/index.mjs';
import { hasWords, isWrittenIn, nameList } from '../../lib/check/rules.mjs';
import { blankComments, elementEntries, parseJson5 } from '../../lib/check/syntax.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const bin = path.join(root, 'bin', 'tessaly.mjs');

function cli(args, cwd = root) {
  const result = spawnSync(process.execPath, [bin, ...args], { cwd, encoding: 'utf8' });
  assert.equal(result.error, undefined);
  return { code: result.status, stdout: result.stdout, stderr: result.stderr };
}

/** A path below `folder` written with "/", as the expectations write it on every system. */
const slashed = (folder, fsPath) => path.relative(folder, fsPath).split(path.sep).join('/');

const strings = (pairs) => JSON.stringify({ string: pairs.map(([name, value]) => ({ name, value })) });

// An app: entry depends on feature (file:) which depends on common (a plain relative path); common has
// no "targets"; entry has a test source set; AppScope holds the app's name and icon.
const APP = {
  'ws/app/build-profile.json5': `{
  app: { products: [{ name: 'default' }] },
  modules: [
    { name: 'entry', srcPath: './entry' },
    { name: 'feature', srcPath: './features/feature' },
    { name: 'common', srcPath: './common' },
  ],
}`,
  'ws/app/AppScope/app.json5': '{ "app": { "label": "$string:app_name", "icon": "$media:app_icon" } }',
  'ws/app/AppScope/resources/base/element/string.json': strings([['app_name', 'Notes']]),
  'ws/app/AppScope/resources/base/media/app_icon.png': Buffer.from([0x89, 0x50]),
  'ws/app/entry/build-profile.json5': "{ apiType: 'stageMode', targets: [{ name: 'default' }, { name: 'deviceTest' }] }",
  'ws/app/entry/oh-package.json5': `{ name: 'entry', dependencies: { feature: 'file:../features/feature', outside: 'file:../../../elsewhere', lib: '^1.0.0' } }`,
  'ws/app/entry/src/main/ets/pages/Index.ets': [
    "Text($r('app.string.welcome'))", // entry's own
    "Text($r('app.string.feature_title'))", // feature's, a dependency
    "Text($r('app.string.common_ok'))", // common's, through feature
    "Text($r('app.string.app_name'))", // AppScope's
    "Image($r('app.media.logo'))", // a file resource
    "Text($r('app.integer.max_items'))", // an entry whose value is a number
    "Text($r('app.plural.items'))", // a plural
    "// Text($r('app.string.old_title'))", // inside a comment
    "/* Image($r('app.media.gone')) */ const url = 'https://example.invalid/app.string.no';", // a path, no reference
    "Text($r('app.string.typo_title'))", // the one real mistake
  ].join('\n'),
  'ws/app/entry/src/main/resources/base/element/string.json': strings([['welcome', 'Welcome']]),
  'ws/app/entry/src/main/resources/base/element/integer.json': '{\n  "integer": [\n    { "name": "max_items", "value": 12 }\n  ]\n}',
  'ws/app/entry/src/main/resources/base/element/plural.json':
    '{"plural":[{"name":"items","value":[{"quantity":"one","value":"%d item"},{"quantity":"other","value":"%d items"}]}]}',
  'ws/app/entry/src/main/resources/base/media/logo.svg': '<svg/>',
  'ws/app/entry/src/deviceTest/ets/test/Index.test.ets': "expect($r('app.string.welcome')).assertTrue(); $r('app.string.test_only');",
  'ws/app/entry/src/deviceTest/resources/base/element/string.json': strings([['test_only', 'Test']]),
  'ws/app/features/feature/build-profile.json5': "{ apiType: 'stageMode', targets: [{ name: 'default' }] }",
  'ws/app/features/feature/oh-package.json5': "{ name: 'feature', dependencies: { common: '../../common' } }",
  'ws/app/features/feature/src/main/resources/base/element/string.json': strings([['feature_title', 'Feature']]),
  'ws/app/common/build-profile.json5': '// a library: built with the default target\n{ apiType: "stageMode", buildOption: {} }',
  'ws/app/common/src/main/resources/base/element/string.json': strings([['common_ok', 'OK']]),
  'ws/app/common/src/main/ets/Util.ets': "export const ok = $r('app.string.common_ok');",
};

describe('workspace model', () => {
  let tree;
  let model;
  before(async () => {
    tree = await makeTree(APP);
    model = await gatherWorkspaceAsync(tessaly, tessaly.Uri.file(tree.path('ws')));
  });
  after(() => tree.cleanup());

  const rel = (fsPath) => slashed(tree.path('ws'), fsPath);

  it('reads modules without targets with the default target, and what each product sees in order', () => {
    const [project] = model.projects;
    assert.deepEqual(project.ignoredModules, []);
    assert.deepEqual(project.modules.map((m) => [m.name, m.hasTargets, m.products.map((p) => p.name)]), [
      ['entry', true, ['default', 'deviceTest']],
      ['feature', true, ['default']],
      ['common', false, ['default']],
    ]);
    const [entry, feature, common] = project.modules;
    assert.deepEqual(entry.dependencies, [feature]);
    assert.deepEqual(feature.dependencies, [common]);
    const visible = (product) => product.visibleRoots.map((r) => rel(r.fsPath));
    // Own roots, then the dependencies' (transitively), then AppScope.
    assert.deepEqual(visible(entry.products[0]), [
      'app/entry/src/main/resources',
      'app/features/feature/src/main/resources',
      'app/common/src/main/resources',
      'app/AppScope/resources',
    ]);
    // A test source set also sees its module's main root.
    assert.deepEqual(visible(entry.products[1]).slice(0, 2), ['app/entry/src/deviceTest/resources', 'app/entry/src/main/resources']);
    assert.deepEqual(visible(common.products[0]), ['app/common/src/main/resources', 'app/AppScope/resources']);
    // A dependency outside the workspace is a note; a registry version is no local dependency at all.
    // The note is for people: its path is written as the system writes it.
    assert.deepEqual(model.notes, [`${systemPath('app/entry')}: dependency 'outside' (file:../../../elsewhere) is outside the workspace; its resources are not seen`]);
  });

  it('holds entries of every value with the places of their tokens, and file resources by name', () => {
    const integer = model.elementFiles.get(tree.path('ws/app/entry/src/main/resources/base/element/integer.json'));
    const [entry] = integer.entries;
    assert.deepEqual([entry.type, entry.name, entry.value, entry.text], ['integer', 'max_items', 12, '12']);
    assert.deepEqual(integer.locate(entry.nameStart), { line: 3, column: 15 });
    assert.equal(integer.content.slice(entry.valueStart, entry.valueEnd), '12');
    const plural = model.elementFiles.get(tree.path('ws/app/entry/src/main/resources/base/element/plural.json')).entries[0];
    assert.equal(plural.text, 'one: %d item · other: %d items');
    const base = model.resourceRoots.get(tree.path('ws/app/entry/src/main/resources')).directories.find((d) => d.name === 'base');
    assert.deepEqual(base.files.map((f) => f.key), ['media:logo']);
  });

  it('resolves every reference the build resolves, and only the typo is unknown', () => {
    const found = check(tessaly, model).filter((f) => f.ruleId === 'unknown-reference');
    assert.deepEqual(
      found.map((f) => [rel(f.location.fsPath), f.location.line]),
      [['app/entry/src/main/ets/pages/Index.ets', 10]],
      found.map((f) => f.message).join('\n'),
    );
    assert.match(found[0].message, /app\.string\.typo_title names no string entry of product entry\/default/);
  });

  it('gives the same model read synchronously and through the asynchronous calls', () => {
    const again = gatherWorkspace(tessaly, tessaly.Uri.file(tree.path('ws')));
    const shape = (m) =>
      m.projects.map((p) => [
        p.modules.map((mod) => mod.products.map((pr) => [pr.name, pr.visibleRoots.map((r) => r.fsPath)])),
        [...m.elementFiles.values()].map((f) => f.entries.map((e) => [e.key, e.nameStart, e.valueEnd])),
      ]);
    assert.deepEqual(shape(again), shape(model));
  });

  it('scan --json and check --format json name the same projects, modules, products, roots and element files', () => {
    for (const folder of [tree.path('ws'), path.join(root, 'examples', 'workspace'), path.join(root, 'examples', 'check', 'planted')]) {
      const scanned = JSON.parse(cli(['scan', folder, '--json']).stdout);
      const checked = JSON.parse(cli(['check', folder, '--format', 'json']).stdout);
      const fromScan = scanned.projects.map((p) => ({
        path: p.path,
        modules: p.modules.map((m) => ({
          name: m.name,
          path: m.path,
          products: m.products.map((pr) => ({ name: pr.name, resources: pr.resources.map((r) => r.path) })),
        })),
        appScope: p.appScope ? p.appScope.resources.map((r) => r.path) : null,
      }));
      assert.deepEqual(checked.inventory.projects, fromScan, folder);
      const files = new Set();
      const walk = (roots) => {
        for (const r of roots) for (const d of r.directories) for (const f of d.elementFiles) files.add(f.path);
      };
      for (const p of scanned.projects) {
        for (const m of p.modules) for (const pr of m.products) walk(pr.resources);
        walk(p.appScope?.resources ?? []);
      }
      assert.deepEqual(checked.inventory.elementFiles, [...files].sort(), folder);
      assert.equal(checked.totals.elementFiles, files.size);
    }
  });
});

describe('command line on entries of every kind', () => {
  let tree;
  before(async () => {
    tree = await makeTree({
      'ws/app/build-profile.json5': "{ app: {}, modules: [{ name: 'entry', srcPath: './entry' }] }",
      'ws/app/entry/build-profile.json5': "{ targets: [{ name: 'default' }] }",
      'ws/app/entry/src/main/resources/base/element/plural.json': JSON.stringify({
        plural: Array.from({ length: 75 }, (_, i) => ({ name: `p${i}`, value: [{ quantity: 'other', value: `%d things ${i}` }] })),
      }),
      'ws/app/entry/src/main/resources/base/element/integer.json': '{"integer":[{"name":"limit","value":7}]}',
      // Text in another encoding: not UTF-8.
      'ws/app/entry/src/main/resources/base/element/legacy.json': Buffer.from([0x7b, 0x22, 0xc4, 0xe3, 0x22, 0x7d]),
      'ws/app/entry/src/main/resources/base/element/string.json': strings(Array.from({ length: 12 }, (_, i) => [`s${i}`, `Text ${i}`])),
      ...Object.fromEntries(
        ['de', 'es', 'fr', 'it', 'nl', 'pl', 'pt', 'sv', 'tr', 'uk'].map((language) => [
          `ws/app/entry/src/main/resources/${language}/element/string.json`,
          strings([['s1', 'x']]),
        ]),
      ),
    });
  });
  after(() => tree.cleanup());

  it('scan counts every entry and warns about a file that is not UTF-8', () => {
    const result = cli(['scan', tree.path('ws')]);
    assert.equal(result.code, 0);
    assert.match(result.stdout, /plural\.json {2}75 entries/);
    assert.match(result.stdout, /integer\.json {2}1 entry/);
    assert.match(result.stderr, /warning: .*legacy\.json cannot be read as UTF-8 text; its entries are not counted/);
  });

  it('refs takes every type, and a type no file defines is a usage error', () => {
    const integer = cli(['refs', tree.path('ws'), '--type', 'integer', '--format', 'json']);
    assert.deepEqual(JSON.parse(integer.stdout).entries.map((e) => [e.ets, e.value, e.line, e.column]), [['app.integer.limit', 7, 1, 21]]);
    const none = cli(['refs', tree.path('ws'), '--type', 'nosuch']);
    assert.equal(none.code, 2);
    assert.match(none.stderr, /no element file of the workspace defines entries of type 'nosuch'; the types are integer, plural, string/);
  });

  it('check names at most a few directories of a finding and counts the rest', () => {
    const { stdout } = cli(['check', tree.path('ws'), '--disable', 'invalid-element-file']);
    assert.match(stdout, /string 's0' has no translation in 10 directories: de, es, fr, it, nl, pl, pt, sv, and 2 more {2}missing-translation/);
    assert.equal(nameList(['a', 'b']), 'a, b');
  });
});

describe('rules for texts', () => {
  it('tells texts with nothing to translate', () => {
    const cases = [
      ['54', false], ['%d', false], ['16px', false], ['#FF0000', false], ['—', false], ['https://example.invalid/a', false],
      ['%1$s / %2$s', false], ['12.5%', false], ['', false],
      ['OK', true], ['5 minutes', true], ['%d items', true], ['Hello, %s!', true], ['确定', true],
    ];
    for (const [text, expected] of cases) assert.equal(hasWords(text), expected, text);
  });

  it('tells a text already written in a language by its letters', () => {
    const cases = [
      ['Settings', 'en', true], ['Café', 'en', false], ['设置', 'zh', true], ['设置 Wi-Fi', 'zh', true], ['Settings', 'zh', false],
      ['設定します', 'ja', true], ['设置', 'ja', false], ['설정', 'ko', true], ['الإعدادات', 'ar', true], ['Настройки', 'ru', true],
      ['Settings', 'fr', false], ['54', 'en', false],
    ];
    for (const [text, language, expected] of cases) assert.equal(isWrittenIn(text, language), expected, `${text} ${language}`);
  });
});

describe('text readers', () => {
  it('blanks comments and keeps strings, template expressions and positions', () => {
    const cases = [
      [{ code: true }, "a // app.string.x\nb", 'a                \nb'],
      [{ code: true }, "s = 'http://x' /* c */ + \"//\";", "s = 'http://x'         + \"//\";"],
      [{ code: true }, 'x = `a ${ f("//") } // b` // c', 'x = `a ${ f("//") } // b`     '],
      [{ code: true }, '/* one\ntwo */ z', '      \n       z'],
      [{}, '{ "a": "//no" // yes\n}', '{ "a": "//no"       \n}'],
      [{}, "{ 'a': 1 /* unclosed", "{ 'a': 1            "],
    ];
    for (const [options, text, expected] of cases) {
      const blanked = blankComments(text, options);
      assert.equal(blanked, expected, text);
      assert.equal(blanked.length, text.length);
    }
    assert.deepEqual(findReferences("// app.string.a\nconst b = 'app.string.b';", false).map((r) => r.name), ['b']);
    // A name made at run time is no reference; a whole one beside it is.
    const joined = "$r('app.string.day_' + i); $r(\"app.media.icon_\" +n); $r('app.string.title')";
    assert.deepEqual(findReferences(joined, false).map((r) => r.name), ['title']);
    assert.deepEqual(findReferences('{ // "$string:a"\n "x": "$string:b" }', true).map((r) => r.name), ['b']);
  });

  it('reads JSON5 as the reference reader does, on the whole JSON5 test suite', () => {
    const suite = path.join(root, 'tests', 'data', 'conformance', 'json5');
    let compared = 0;
    for (const group of readdirSync(suite)) {
      const folder = path.join(suite, group);
      if (!statSync(folder).isDirectory()) continue;
      for (const name of readdirSync(folder)) {
        const extension = path.extname(name);
        const text = readFileSync(path.join(folder, name), 'utf8');
        if (extension === '.json' || extension === '.json5') {
          let expected;
          try {
            expected = JSON5.parse(text);
          } catch {
            continue;
          }
          const got = parseJson5(text);
          if (typeof expected === 'number') assert.ok(Object.is(got, expected), name);
          else assert.deepEqual(got, expected, `${group}/${name}`);
          compared++;
        } else if (extension === '.js' || extension === '.txt') {
          assert.equal(parseJson5(text), undefined, `${group}/${name} is no JSON5 text`);
          compared++;
        }
      }
    }
    assert.ok(compared > 100);
  });

  it('places element entries where the module places the string ones', async () => {
    const texts = [
      '{"string":[{"name":"a","value":"x"},{"name":"😀b","value":"é\\u00e9"}],"color":[{"value":"#fff","name":"c"}]}',
      '// comment\n{\n  "string": [\n    { "name": "a", "value": "x" } /* one */\n  ],\n  "integer": [{ "name": "n", "value": 16 }]\n}',
      '{"string":[{"name":"a","value":"x"}],"string":[{"name":"b","value":"y"}]}',
    ];
    const files = Object.fromEntries(texts.map((text, i) => [`ws/p/m/src/main/resources/base/element/f${i}.json`, text]));
    const fixture = await makeTree({
      'ws/p/build-profile.json5': "{ app: {}, modules: [{ name: 'm', srcPath: './m' }] }",
      'ws/p/m/build-profile.json5': "{ targets: [{ name: 'default' }] }",
      ...files,
    });
    try {
      const model = gatherWorkspace(tessaly, tessaly.Uri.file(fixture.path('ws')));
      texts.forEach((text, i) => {
        const file = model.elementFiles.get(fixture.path(`ws/p/m/src/main/resources/base/element/f${i}.json`));
        const ours = elementEntries(text).filter((e) => typeof e.value === 'string');
        const theirs = file.handle && file.entries.filter((e) => e.reference);
        const place = (e) => [e.type, e.name, e.nameStart, e.nameEnd, e.valueStart, e.valueEnd];
        // A repeated member keeps only its last array, as JSON readers do; the module reports both.
        const expected = theirs.map(place).filter(([, name]) => ours.some((o) => o.name === name));
        assert.deepEqual(ours.map(place), expected, text);
      });
      assert.equal(elementEntries('[1, 2]'), null);
      assert.equal(elementEntries('{"string": ['), null);
    } finally {
      await fixture.cleanup();
    }
  });

  it('gives the entries whose value is no string alone when asked, each placed on its value', () => {
    const texts = [
      '{"integer":[{"na\\u006de":"n","value":16},{"name":"s","value":"16"},{"value":[1,2],"name":"arr"}],' +
        '"plural":[{name:"p",value:[{quantity:"one",value:"x"}]}]}',
      "{ string: [{ name: 'a', value: 'x' }], boolean: [{ 'name': 'b', \"val\\x75e\": true }, { name: 'c' }, /* c */ { name: '😀', value: null }] }",
      '{"theme":[{"name":"t","value":{"a":[1,{"b":"c\\"d"}]}}],"color":[{"name":"e","value":"#fff"},{"name":"f","value":0xff}]}',
    ];
    for (const text of texts) {
      const all = elementEntries(text);
      const others = elementEntries(text, { strings: false });
      assert.deepEqual(others, all.filter((e) => typeof e.value !== 'string'), text);
      assert.ok(others.length > 0 && others.length < all.length, text);
      // Each value's place holds the value the whole text has for it (its name's place when it has none).
      const parsed = JSON5.parse(text);
      const points = [...text];
      for (const entry of others) {
        const object = parsed[entry.type].find((o) => o.name === entry.name);
        assert.equal(JSON5.parse(points.slice(entry.nameStart, entry.nameEnd).join('')), entry.name, text);
        const written = JSON5.parse(points.slice(entry.valueStart, entry.valueEnd).join(''));
        assert.deepEqual(written, 'value' in object ? object.value : entry.name, `${text}: ${entry.name}`);
      }
    }
  });
});

describe('what a product sees, in cases a generated workspace showed', () => {
  const project = {
    'ws/app/build-profile.json5': "{ app: {}, modules: [{ name: 'entry', srcPath: './entry' }, { name: 'lib', srcPath: './lib' }] }",
    'ws/app/entry/build-profile.json5': "{ targets: [{ name: 'default' }] }",
    'ws/app/entry/oh-package.json5': "{ dependencies: { lib: 'file:../lib' } }",
    'ws/app/lib/build-profile.json5': "{ targets: [{ name: 'default' }, { name: 'deviceTest' }] }",
    'ws/app/lib/src/main/resources/base/element/string.json': strings([['lib_title', 'Library']]),
  };
  const cases = [
    {
      name: 'a broken element file still defines the names written in it, so only the file is reported',
      files: {
        'ws/app/entry/src/main/resources/base/element/color.json':
          '{"color":[{"name":"a","value":"#111111"},{"name":"b","value":"#222222"} {"name":"c","value":"#333333"}]}',
        'ws/app/entry/src/main/resources/dark/element/color.json': '{"color":[{"name":"a","value":"#000000"}]}',
        'ws/app/entry/src/main/ets/Index.ets': "Text('x').fontColor($r('app.color.a'))",
      },
      expected: [['invalid-element-file', 'app/entry/src/main/resources/base/element/color.json']],
    },
    {
      name: "a dependency's test resources are not what it ships",
      files: {
        'ws/app/lib/src/deviceTest/resources/base/element/string.json': strings([['lib_test_only', 'Test']]),
        'ws/app/entry/src/main/ets/Index.ets': "Text($r('app.string.lib_test_only')); Text($r('app.string.lib_title'))",
      },
      expected: [['unknown-reference', 'app/entry/src/main/ets/Index.ets']],
    },
    {
      name: 'an installed package a module depends on is seen, and nothing in it is checked',
      files: {
        'ws/app/entry/oh-package.json5': "{ dependencies: { lib: 'file:../lib', '@acme/widgets': '^1.2.0' } }",
        'ws/app/entry/oh_modules/@acme/widgets/src/main/resources/base/element/string.json':
          '{"string":[{"name":"widget_title","value":"W"},{"name":"widget_title","value":"W2"}]}',
        'ws/app/entry/oh_modules/@acme/widgets/src/main/resources/base/media/widget_icon.png': 'png',
        'ws/app/entry/src/main/ets/Index.ets': "Text($r('app.string.widget_title')); Image($r('app.media.widget_icon'))",
      },
      expected: [],
    },
    {
      name: "AppScope's app.json5 may name what a module of the app defines",
      files: {
        'ws/app/AppScope/app.json5': '{ "app": { "label": "$string:lib_title", "icon": "$media:nowhere_icon" } }',
        'ws/app/AppScope/resources/base/element/string.json': '{"string":[{"name":"app_name","value":"App"}]}',
      },
      expected: [['unknown-reference', 'app/AppScope/app.json5']],
    },
    {
      name: "the project's oh-package.json5 names dependencies of every module",
      files: {
        'ws/app/entry/oh-package.json5': '{ "name": "entry" }',
        'ws/app/oh-package.json5': '{ "name": "app", "dependencies": { "lib": "file:./lib" }, "devDependencies": { "tool": "^2.0.0" } }',
        'ws/app/entry/src/main/ets/Index.ets': "Text($r('app.string.lib_title'))",
      },
      expected: [],
    },
    {
      name: "a translation that a dependency's directory of the same language holds is there",
      files: {
        'ws/app/entry/src/main/resources/base/element/string.json': strings([['retry', 'Try again'], ['close', 'Close']]),
        'ws/app/entry/src/main/resources/fr/element/string.json': strings([['close', 'Fermer']]),
        'ws/app/lib/src/main/resources/fr/element/string.json': strings([['retry', 'Réessayer'], ['lib_title', 'Bibliothèque']]),
      },
      expected: [],
    },
  ];
  for (const { name, files, expected } of cases) {
    it(name, async () => {
      const tree = await makeTree({ ...project, ...files });
      try {
        const model = gatherWorkspace(tessaly, tessaly.Uri.file(tree.path('ws')));
        const found = check(tessaly, model).map((f) => [f.ruleId, slashed(tree.path('ws'), f.location.fsPath)]);
        assert.deepEqual(found, expected, JSON.stringify(check(tessaly, model).map((f) => f.message)));
      } finally {
        await tree.cleanup();
      }
    });
  }
});
