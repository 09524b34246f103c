// The command line (bin/tessaly.mjs) end to end: run as a child process on the example workspace and on
// fixture trees, with its output, exit codes and streams checked.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { cpSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { systemPath, windows } from './support/platform.mjs';
import { makeTree } from './support/workspace.mjs';
import { unprivilegedSkip } from './support/child.mjs';
import { unprivilegedCommand, unprivilegedEnv } from './support/unprivileged.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const bin = path.join(root, 'bin', 'tessaly.mjs');
// The example workspace is scanned from a copy: a checkout below a hidden folder (or node_modules)
// would hide every project from the walk.
const shippedExample = path.join(root, 'examples', 'workspace');
let example;
const { version } = JSON.parse(readFileSync(path.join(root, 'package.json'), 'utf8'));

function cli(args, { cwd = root, env = {} } = {}) {
  const result = spawnSync(process.execPath, [bin, ...args], {
    cwd,
    env: { ...process.env, ...env },
    encoding: 'utf8',
  });
  assert.equal(result.error, undefined);
  return { code: result.status, stdout: result.stdout, stderr: result.stderr };
}

function ok(args, options) {
  const result = cli(args, options);
  assert.equal(result.code, 0, `tessaly ${args.join(' ')} failed:\n${result.stderr}`);
  return result;
}

/** The tree as nested { label, children } nodes, read back from the drawn lines. */
function parseTree(text) {
  const lines = text.trimEnd().split('\n');
  const top = { label: lines[0], children: [] };
  const stack = [top];
  for (const line of lines.slice(1, -1)) {
    const match = /^((?:│   |    )*)(?:├── |└── )(.*)$/u.exec(line);
    assert.ok(match, `not a tree line: ${JSON.stringify(line)}`);
    const depth = match[1].length / 4 + 1;
    const node = { label: match[2], children: [] };
    stack.length = depth;
    stack[depth - 1].children.push(node);
    stack.push(node);
  }
  return { top, summary: lines.at(-1) };
}

/** The child of a node by its label, written with "/" (its paths are looked up as the system writes them). */
function child(node, slashedLabel) {
  const label = systemPath(slashedLabel);
  const found = node.children.find((c) => c.label === label);
  const have = JSON.stringify(labels(node));
  assert.ok(found, `no ${JSON.stringify(label)} under ${JSON.stringify(node.label)}; have ${have}`);
  return found;
}

const labels = (node) => node.children.map((c) => c.label);

function appWorkspace(elementFiles, { resource = ['./res'] } = {}) {
  return {
    'ws/app/build-profile.json5': "{ app: {}, modules: [{ srcPath: './lib' }] }",
    'ws/app/lib/build-profile.json5': JSON.stringify({
      name: 'lib',
      targets: [{ name: 'default', resource: { directories: resource } }],
    }),
    ...Object.fromEntries(Object.entries(elementFiles).map(([name, text]) => [`ws/app/lib/res/${name}`, text])),
  };
}

describe('tessaly command line', () => {
  let exampleCopy;
  before(async () => {
    exampleCopy = await makeTree({}, { prefix: 'tessaly-example-' });
    example = exampleCopy.path('workspace');
    cpSync(shippedExample, example, { recursive: true });
  });
  after(() => exampleCopy.cleanup());

  describe('help, version and usage errors', () => {
    const cases = [
      { args: ['--help'], code: 0, stdout: /^Usage: tessaly <command>/ },
      { args: ['-h'], code: 0, stdout: /^Usage: tessaly <command>/ },
      { args: ['help'], code: 0, stdout: /^Usage: tessaly <command>/ },
      { args: ['scan', '--help'], code: 0, stdout: /^Usage: tessaly scan \[folder\] \[--json\]/ },
      { args: ['help', 'scan'], code: 0, stdout: /^Usage: tessaly scan / },
      { args: ['refs', '-h'], code: 0, stdout: /^Usage: tessaly refs .*--name NAME/ },
      { args: ['refs', '/does/not/matter', '--help'], code: 0, stdout: /^Usage: tessaly refs / },
      { args: ['--version'], code: 0, stdout: new RegExp(`^${version.replaceAll('.', '\\.')}\n$`) },
      { args: [], code: 2, stderr: /no command given[^]*tessaly --help/ },
      { args: ['frob'], code: 2, stderr: /unknown command 'frob'/ },
      { args: ['help', 'frob'], code: 2, stderr: /unknown command 'frob'/ },
      { args: ['--bogus'], code: 2, stderr: /--bogus/ },
      { args: ['refs', '--json', '-x'], code: 2, stderr: /^tessaly refs: .*'-x'/ },
      { args: ['scan', 'a', 'b'], code: 2, stderr: /at most one folder/ },
      { args: ['scan', '--version'], code: 0, stdout: new RegExp(`^${version.replaceAll('.', '\\.')}\n$`) },
      { args: ['check', '/does/not/matter', '-v'], code: 0, stdout: new RegExp(`^${version.replaceAll('.', '\\.')}\n$`) },
      { args: ['check', '--help'], code: 0, stdout: /^Usage: tessaly check [^]*unused-entry +warning \*/ },
      // Our own messages, with the command's usage line.
      {
        args: ['scan', '--bogus'],
        code: 2,
        stderr: /^tessaly scan: unknown option '--bogus'\nUsage: tessaly scan \[folder\][^\n]*\nRun 'tessaly scan --help' for more\.\n$/,
      },
      { args: ['refs', '--name'], code: 2, stderr: /^tessaly refs: option '--name' needs a value\nUsage: tessaly refs / },
      { args: ['refs', '--name', '--json'], code: 2, stderr: /option '--name' needs a value/ },
      { args: ['scan', '--json=yes'], code: 2, stderr: /^tessaly scan: option '--json' takes no value/ },
      { args: ['check', '--max-warnings', 'many'], code: 2, stderr: /'--max-warnings' takes a whole number/ },
      { args: ['check', '--rule', 'no-such-rule'], code: 2, stderr: /unknown rule 'no-such-rule'; the rules are duplicate-entry, / },
      { args: ['check', '--disable', 'nope'], code: 2, stderr: /unknown rule 'nope'/ },
      { args: ['check', '--format', 'xml'], code: 2, stderr: /'--format' takes text, json, sarif, not 'xml'/ },
      { args: ['refs', '--format', 'ndjson', '--json'], code: 2, stderr: /contradict/ },
      { args: ['scan', '--color', 'sometimes'], code: 2, stderr: /'--color' takes always, never, auto/ },
      { args: ['scan', ''], code: 2, stderr: /^tessaly scan: the folder argument is empty/ },
      { args: ['refs', 'https://example.test/ws'], code: 2, stderr: /^tessaly refs: https:\/\/example\.test\/ws is a https: URL/ },
      { args: ['check', 'vscode-remote://box/ws'], code: 2, stderr: /is a vscode-remote: URL/ },
    ];
    for (const { args, code, stdout, stderr } of cases) {
      it(`tessaly ${args.join(' ')} → exit ${code}`, () => {
        const result = cli(args);
        assert.equal(result.code, code, result.stderr);
        if (stdout) assert.match(result.stdout, stdout);
        if (stderr) assert.match(result.stderr, stderr);
        if (code === 0) assert.equal(result.stderr, '');
        else assert.equal(result.stdout, '');
      });
    }
  });

  it('gives help without the native module, and says how to build it when a command needs it', async () => {
    // A copy of the package without build/: the loader finds no module.
    const copy = await makeTree({}, { prefix: 'tessaly-unbuilt-' });
    try {
      for (const entry of ['bin', 'lib', 'package.json']) {
        cpSync(path.join(root, entry), copy.path(entry), { recursive: true });
      }
      const run = (args) =>
        spawnSync(process.execPath, [copy.path('bin/tessaly.mjs'), ...args], {
          encoding: 'utf8',
          env: { ...process.env, TESSALY_NATIVE_PATH: '' },
        });
      const help = run(['scan', '--help']);
      assert.equal(help.status, 0);
      assert.match(help.stdout, /^Usage: tessaly scan/);
      const scan = run(['scan', copy.root]);
      assert.equal(scan.status, 1);
      assert.equal(scan.stdout, '');
      // Not a checkout (no .git): the build command is the copy's build script by its path.
      assert.match(scan.stderr, /^tessaly scan: the native module for \S+[^\n]* was not found or could not be loaded\. Tried:\n/);
      assert.ok(scan.stderr.includes(`Build it from source with \`node "${copy.path('scripts/build.mjs')}"\``), scan.stderr);
    } finally {
      await copy.cleanup();
    }
  });

  describe('folders that cannot be scanned', () => {
    let tree;
    before(async () => {
      tree = await makeTree({ 'file.txt': 'not a folder', 'empty/': {} });
    });
    after(() => tree.cleanup());

    it('reports each on stderr with exit 1 and prints nothing on stdout', () => {
      const cases = [
        { folder: () => tree.path('missing'), message: /no such folder/ },
        { folder: () => pathToFileURL(tree.path('missing')).href, message: /no such folder/ },
        { folder: () => tree.path('file.txt'), message: /is not a folder/ },
        // A URI with a host is a share: a local path on Windows (\\some.host\share), none elsewhere.
        { folder: () => 'file://some.host/share', message: windows ? /cannot read \\\\some\.host\\share: / : /does not name a local folder/ },
      ];
      for (const command of ['scan', 'refs', 'check']) {
        for (const { folder, message } of cases) {
          const result = cli([command, folder()]);
          assert.equal(result.code, 1, `${command} ${folder()}`);
          assert.equal(result.stdout, '');
          assert.match(result.stderr, new RegExp(`^tessaly ${command}: `));
          assert.match(result.stderr, message);
        }
      }
    });

    it('exits 1 for a folder it may not read', { skip: unprivilegedSkip() }, async () => {
      // The command line copied where user 65534 can read it, run as that user on a locked folder.
      const copy = await makeTree({ 'locked/': { dir: true, mode: 0o000 } }, { prefix: 'tessaly-locked-' });
      try {
        for (const entry of ['bin', 'lib', 'package.json']) cpSync(path.join(root, entry), copy.path(`cli/${entry}`), { recursive: true });
        spawnSync('chmod', ['-R', 'a+rX', copy.root]);
        spawnSync('chmod', ['000', copy.path('locked')]);
        for (const command of ['scan', 'refs', 'check']) {
          const argv = unprivilegedCommand([process.execPath, copy.path('cli/bin/tessaly.mjs'), command, copy.path('locked')]);
          const result = spawnSync(argv[0], argv.slice(1), { encoding: 'utf8', env: unprivilegedEnv() });
          assert.equal(result.status, 1, result.stderr);
          assert.equal(result.stdout, '');
          assert.match(result.stderr, new RegExp(`^tessaly ${command}: cannot read .*locked: permission denied\n$`));
        }
      } finally {
        await copy.cleanup();
      }
    });

    it('warns when the folder lies where the project search never looks', async () => {
      await tree.add({
        '.hidden/ws/build-profile.json5': '{ app: {}, modules: [] }',
        'node_modules/ws/build-profile.json5': '{ app: {}, modules: [] }',
      });
      for (const [folder, component] of [['.hidden/ws', '.hidden'], ['node_modules/ws', 'node_modules']]) {
        const result = cli(['scan', tree.path(folder), '--json']);
        assert.equal(result.code, 0);
        assert.equal(JSON.parse(result.stdout).totals.projects, 0);
        assert.match(result.stderr, new RegExp(`^tessaly scan: warning: .* lies inside "${component}"`));
      }
      // A project folder that is not hidden itself gets no warning.
      await tree.add({ 'plain/build-profile.json5': '{ app: {}, modules: [] }' });
      const plain = cli(['scan', tree.path('plain'), '--json']);
      assert.equal(JSON.parse(plain.stdout).totals.projects, 1);
      assert.equal(plain.stderr, '');
    });

    it('scans an empty folder to an empty result', () => {
      const tree0 = ok(['scan', tree.path('empty')]);
      const none = '0 projects, 0 modules, 0 products, 0 resource directories, 0 element files, 0 entries';
      assert.equal(tree0.stdout, `${tree.path('empty')}\n${none}\n`);
      assert.equal(ok(['refs', tree.path('empty')]).stdout, '');
      assert.deepEqual(JSON.parse(ok(['refs', tree.path('empty'), '--json']).stdout), { version: 2, entries: [] });
    });
  });

  describe('scan', () => {
    let tree;
    before(async () => {
      tree = await makeTree({
        ...appWorkspace(
          {
            'base/element/string.json': '{"string":[{"name":"a","value":"1"},{"name":"b","value":"2"}]}',
            'en_US/element/': {},
            'notes/element/string.json': '{"string":[{"name":"hidden","value":"x"}]}',
            'rawfile/data.bin': Buffer.from([1, 2, 3]),
          },
          { resource: ['./res', './gone'] },
        ),
      });
    });
    after(() => tree.cleanup());

    it('draws the whole tree of a small workspace', () => {
      const ws = tree.path('ws');
      const lines = [
        '└── project app',
        '    └── module lib  app/lib',
        '        └── product default',
        '            ├── source    app/lib/src/main (missing)',
        '            ├── resources app/lib/res',
        '            │   ├── base',
        '            │   │   └── string.json  2 entries',
        '            │   ├── en_US  LanguageCode=en RegionCode=US',
        '            │   └── rawfile',
        '            └── resources app/lib/gone (missing)',
        '1 project, 1 module, 1 product, 3 resource directories, 1 element file, 2 entries',
      ];
      const expected = [ws, ...lines.map(systemPath), ''].join('\n');
      assert.equal(ok(['scan', ws]).stdout, expected);
    });

    it('takes the folder as a path, a relative path, a file: URI or the current directory', () => {
      const ws = tree.path('ws');
      const reference = ok(['scan', ws]).stdout;
      const variants = [
        { args: ['scan', pathToFileURL(ws).href], cwd: root },
        { args: ['scan', 'ws'], cwd: tree.root },
        { args: ['scan', './ws/app/..'], cwd: tree.root },
        { args: ['scan'], cwd: ws },
      ];
      for (const { args, cwd } of variants) {
        assert.equal(ok(args, { cwd }).stdout, reference, `${args.join(' ')} in ${cwd}`);
      }
    });

    it('shows the example workspace with its projects, modules, products and qualifiers', () => {
      const { top, summary } = parseTree(ok(['scan', example]).stdout);
      assert.equal(top.label, example);
      assert.deepEqual(labels(top), ['project notes', 'project shop']);
      const shop = child(top, 'project shop');
      assert.deepEqual(labels(shop), ['module entry  shop/entry', 'module catalog  shop/features/catalog'].map(systemPath));

      const entry = child(shop, 'module entry  shop/entry');
      assert.deepEqual(labels(entry), ['product default', 'product lite']);
      const main = child(child(entry, 'product default'), 'resources shop/entry/src/main/resources');
      assert.deepEqual(labels(main), [
        'base',
        'dark  ColorMode=dark',
        'en_US  LanguageCode=en RegionCode=US',
        'mcc460_mnc00  MCC=mcc460 MNC=mnc00',
        'rawfile',
        'zh_CN  LanguageCode=zh RegionCode=CN',
      ]);
      assert.deepEqual(labels(child(main, 'base')), ['color.json  2 entries', 'string.json  4 entries']);
      assert.deepEqual(labels(child(main, 'rawfile')), []);
      const lite = child(entry, 'product lite');
      assert.deepEqual(labels(lite), ['source    shop/entry/src/lite', 'resources shop/entry/src/lite/resources'].map(systemPath));

      const catalog = child(child(shop, 'module catalog  shop/features/catalog'), 'product default');
      assert.deepEqual(labels(catalog), [
        'source    shop/features/catalog/src/main',
        'source    shop/features/catalog/src/extra',
        'resources shop/features/catalog/src/main/resources',
        'resources shop/features/catalog/res/shared',
      ].map(systemPath));
      assert.deepEqual(labels(child(catalog, 'resources shop/features/catalog/res/shared')), [
        'base',
        'fr_FR  LanguageCode=fr LanguageCode=FR',
      ]);
      const notes = child(child(child(top, 'project notes'), 'module app  notes/app'), 'product default');
      assert.deepEqual(labels(child(notes, 'resources notes/app/src/main/resources')), [
        'base',
        'en_GB-phone-dark  LanguageCode=en RegionCode=GB DeviceType=phone ColorMode=dark',
        'zh_Hans_CN  LanguageCode=zh LanguageCode=Hans RegionCode=CN',
      ]);
      assert.match(summary, /^2 projects, 3 modules, 4 products, \d+ resource directories, \d+ element files/);
    });

    it('prints the example workspace as one JSON document of the documented shape', () => {
      const document = JSON.parse(ok(['scan', example, '--json']).stdout);
      assert.equal(document.version, 3);
      assert.deepEqual(document.workspace, { path: example, uri: pathToFileURL(example).href });
      assert.deepEqual(document.projects.map((p) => p.path), ['notes', 'shop']);
      const shop = document.projects[1];
      assert.equal(shop.uri, pathToFileURL(path.join(example, 'shop')).href);
      // Paths as the system writes them, relative to the workspace folder.
      assert.deepEqual(
        shop.modules.map((m) => [m.name, m.path]),
        [
          ['entry', systemPath('shop/entry')],
          ['catalog', systemPath('shop/features/catalog')],
        ],
      );
      assert.deepEqual(shop.modules[0].products.map((p) => p.name), ['default', 'lite']);

      const catalog = shop.modules[1].products[0];
      assert.deepEqual(catalog.sourceDirectories.map(({ path: p, exists }) => [p, exists]), [
        [systemPath('shop/features/catalog/src/main'), true],
        [systemPath('shop/features/catalog/src/extra'), true],
      ]);
      assert.deepEqual(catalog.resourceDirectories.map((r) => r.path), catalog.resources.map((r) => r.path));
      const shared = catalog.resources[1];
      assert.equal(shared.path, systemPath('shop/features/catalog/res/shared'));
      const [base, fr] = shared.directories;
      assert.deepEqual([base.name, base.kind, base.qualifiers], ['base', 'base', []]);
      assert.deepEqual(base.elementDirectory, {
        path: systemPath('shop/features/catalog/res/shared/base/element'),
        uri: pathToFileURL(path.join(example, 'shop/features/catalog/res/shared/base/element')).href,
      });
      assert.deepEqual(base.elementFiles.map((f) => [f.name, f.path, f.entries]), [
        ['float.json', systemPath('shop/features/catalog/res/shared/base/element/float.json'), 2],
        ['string.json', systemPath('shop/features/catalog/res/shared/base/element/string.json'), 1],
      ]);
      assert.deepEqual([fr.name, fr.kind, fr.qualifiers], [
        'fr_FR',
        'qualifier',
        [
          { type: 'LanguageCode', value: 'fr' },
          { type: 'LanguageCode', value: 'FR' },
        ],
      ]);
      const rawfile = shop.modules[0].products[0].resources[0].directories.find((d) => d.name === 'rawfile');
      assert.deepEqual([rawfile.kind, rawfile.elementDirectory, rawfile.elementFiles], ['rawfile', null, []]);

      // The totals are those of the document itself.
      const modules = document.projects.flatMap((p) => p.modules);
      const products = modules.flatMap((m) => m.products);
      const directories = products.flatMap((p) => p.resources).flatMap((r) => r.directories);
      const files = directories.flatMap((d) => d.elementFiles);
      assert.deepEqual(document.totals, {
        projects: document.projects.length,
        modules: modules.length,
        products: products.length,
        resourceDirectories: directories.length,
        elementFiles: files.length,
        entries: files.reduce((sum, f) => sum + f.entries, 0),
        files: directories.reduce((sum, d) => sum + d.files, 0),
      });

      // Each file's entry count is the number of entries refs lists for it.
      const refs = JSON.parse(ok(['refs', example, '--json']).stdout).entries;
      for (const file of files) {
        assert.equal(refs.filter((r) => r.path === file.path).length, file.entries, file.path);
      }
    });

    it('writes colours only to a terminal, and never with NO_COLOR', { skip: scriptSkip() }, () => {
      const command = [process.execPath, bin, 'scan', example].map((a) => `'${a.replaceAll("'", "'\\''")}'`).join(' ');
      const onTerminal = (env) => {
        const result = spawnSync('script', ['-qec', command, '/dev/null'], {
          env: { ...process.env, ...env },
          encoding: 'utf8',
          input: '',
        });
        assert.equal(result.status, 0, result.stderr);
        return result.stdout;
      };
      const withoutNoColor = { ...process.env };
      delete withoutNoColor.NO_COLOR;
      assert.match(onTerminal({ NO_COLOR: '', TERM: 'xterm' }), /\u001b\[/);
      assert.doesNotMatch(onTerminal({ NO_COLOR: '1', TERM: 'xterm' }), /\u001b\[/);
      // Piped, no colours even without NO_COLOR.
      const piped = spawnSync(process.execPath, [bin, 'scan', example], { env: withoutNoColor, encoding: 'utf8' });
      assert.doesNotMatch(piped.stdout, /\u001b/);
      assert.equal(piped.stderr, '');
    });
  });

  describe('refs', () => {
    // Each file with the entries it must report: name, line and column of the name's opening quote.
    const files = {
      'plain.json': {
        text: '{"s":[{"name":"ab","value":"c"}]}',
        expected: [['s', 'ab', 1, 15]],
      },
      'astral.json': {
        text: '{"🎉":[{"name":"ab","value":"c"}]}',
        expected: [['🎉', 'ab', 1, 15]],
      },
      'lines.json': {
        text: '{\n  "string": [\n    { "name": "first", "value": "é" },\n\n' +
          '    { "name": "second", "value": "x" }\n  ]\n}\n',
        expected: [
          ['string', 'first', 3, 15],
          ['string', 'second', 5, 15],
        ],
      },
      'crlf.json': {
        text: '{\r\n  "string": [\r\n    { "name": "first", "value": "1" },\r\n' +
          '    { "name": "second", "value": "2" }\r\n  ]\r\n}\r\n',
        expected: [
          ['string', 'first', 3, 15],
          ['string', 'second', 4, 15],
        ],
      },
      'lone-cr.json': {
        text: '{"s":[\r{"name":"a","value":"b"}]}',
        expected: [['s', 'a', 1, 16]],
      },
      'same-line.json': {
        text:
          '{\n"string": [{ "name": "one", "value": "中文 🎉 Grüße" }, { "name": "two", "value": "x" }],\n' +
          '"color": [{"name":"bg","value":"#000"}]\n}',
        expected: [
          ['string', 'one', 2, 22],
          ['string', 'two', 2, 64],
          ['color', 'bg', 3, 19],
        ],
      },
    };

    let tree;
    let element;
    before(async () => {
      const elementFiles = Object.entries(files).map(([name, { text }]) => [`base/element/${name}`, text]);
      tree = await makeTree(appWorkspace(Object.fromEntries(elementFiles)));
      element = path.join('ws', 'app', 'lib', 'res', 'base', 'element');
    });
    after(() => tree.cleanup());

    it('gives file:line:column of every entry, counted in characters', () => {
      const found = JSON.parse(ok(['refs', tree.path('ws'), '--json']).stdout).entries;
      for (const [name, { text, expected }] of Object.entries(files)) {
        const entries = found.filter((e) => e.path === systemPath(`app/lib/res/base/element/${name}`));
        assert.deepEqual(
          entries.map((e) => [e.type, e.name, e.line, e.column]),
          expected,
          name,
        );
        // The position points at the name token in the file's own lines.
        const lines = text.split('\n');
        for (const e of entries) {
          const line = [...lines[e.line - 1]];
          assert.equal(line.slice(e.column - 1).join('').startsWith(`"${e.name}"`), true, `${name} ${e.name}`);
          const valueLine = [...lines[e.valueLine - 1]];
          const atValue = valueLine.slice(e.valueColumn - 1).join('');
          assert.equal(atValue.startsWith(`"${e.value}"`), true, `${name} ${e.value}`);
          assert.equal(e.ets, `app.${e.type}.${e.name}`);
          assert.equal(e.json, `$${e.type}:${e.name}`);
        }
      }
    });

    it('prints one line per entry with the path relative to the current directory', () => {
      const lines = ok(['refs', 'ws'], { cwd: tree.root }).stdout.trimEnd().split('\n');
      const expected = Object.entries(files)
        .sort(([a], [b]) => (a < b ? -1 : 1))
        .flatMap(([file, { expected: entries }]) =>
          entries.map(
            ([type, name, line, column]) =>
              `${path.join(element, file)}:${line}:${column}  app.${type}.${name}  $${type}:${name}`,
          ),
        );
      assert.deepEqual(lines, expected);
      // From elsewhere the paths are absolute.
      const outside = ok(['refs', tree.path('ws'), '--name', 'bg'], { cwd: root }).stdout;
      assert.equal(outside, `${tree.path(path.join(element, 'same-line.json'))}:3:19  app.color.bg  $color:bg\n`);
    });

    it('keeps only the entries that match --name and --type', () => {
      const names = (args) =>
        JSON.parse(ok(['refs', tree.path('ws'), '--json', ...args]).stdout).entries.map((e) => `${e.type}:${e.name}`);
      const cases = [
        { args: ['--name', 'first'], expected: ['string:first', 'string:first'] },
        { args: ['--name', 'ab', '--name', 'two'], expected: ['🎉:ab', 's:ab', 'string:two'] },
        { args: ['--type', 'color'], expected: ['color:bg'] },
        { args: ['--type', 's', '--type', 'color'], expected: ['s:ab', 's:a', 'color:bg'] },
        { args: ['--type', 'string', '--name', 'second'], expected: ['string:second', 'string:second'] },
        { args: ['--type', 'color', '--name', 'first'], expected: [] },
        { args: ['--name', 'nothing'], expected: [] },
      ];
      for (const { args, expected } of cases) {
        assert.deepEqual(names(args).sort(), expected.sort(), args.join(' '));
      }
      assert.equal(ok(['refs', tree.path('ws'), '--name', 'nothing']).stdout, '');
    });

    it('lists the example workspace entries with non-ASCII text before them', () => {
      const lines = ok(['refs', example, '--name', 'cart_title'], { cwd: example }).stdout.trimEnd().split('\n');
      const zh = lines.find((l) => l.includes(systemPath('/zh_CN/')));
      const en = lines.find((l) => l.includes(systemPath('/en_US/')));
      const column = (relative, token) => {
        const text = readFileSync(path.join(example, relative), 'utf8').split('\n');
        const index = text.findIndex((l) => l.includes(token));
        return `${index + 1}:${[...text[index].slice(0, text[index].indexOf(token))].length + 1}`;
      };
      const zhFile = 'shop/entry/src/main/resources/zh_CN/element/string.json';
      const enFile = 'shop/entry/src/main/resources/en_US/element/string.json';
      assert.equal(zh, `${systemPath(zhFile)}:${column(zhFile, '"cart_title"')}  app.string.cart_title  $string:cart_title`);
      assert.equal(en, `${systemPath(enFile)}:${column(enFile, '"cart_title"')}  app.string.cart_title  $string:cart_title`);
    });
  });
});

describe('tessaly on workspaces as people write them', () => {
  let tree;
  before(async () => {
    const strings = (names) =>
      JSON.stringify({ string: names.map((name) => ({ name, value: name.toUpperCase() })) });
    tree = await makeTree({
      // Module profiles without a name of their own, as generated projects have them; one module listed
      // by a folder without a profile, one entry without srcPath; a resource root shared by two targets
      // and by a second module.
      'ws/app/build-profile.json5':
        "{ app: {}, modules: [{ name: 'entry', srcPath: './entry' }, { name: 'ghost', srcPath: './ghost' }," +
        " { name: 'tools', srcPath: './tools' }, { name: 'nowhere' }] }",
      'ws/app/entry/build-profile.json5': JSON.stringify({
        targets: [
          { name: 'default', resource: { directories: ['../shared'] } },
          { name: 'lite', resource: { directories: ['../shared'] } },
        ],
      }),
      'ws/app/tools/build-profile.json5': JSON.stringify({
        name: 'toolbox',
        targets: [{ name: 'default', resource: { directories: ['../shared'] } }],
      }),
      'ws/app/ghost/readme.txt': 'no profile here',
      'ws/app/shared/base/element/string.json': strings(['a', 'b']),
      'ws/app/shared/zh_CN/element/string.json': strings(['a']),
    });
  });
  after(() => tree.cleanup());

  it('names modules as the project lists them and says which ones cannot be loaded', () => {
    const result = ok(['scan', tree.path('ws')]);
    const { top, summary } = parseTree(result.stdout);
    assert.deepEqual(labels(child(top, 'project app')), [
      'module entry  app/entry',
      'module tools  app/tools  (profile name toolbox)',
      'module ghost  app/ghost  (not loaded: it has no build-profile.json5)',
      'module nowhere  (no srcPath)  (not loaded: the entry has no "srcPath")',
    ].map(systemPath));
    // The shared root is reached by three products; its two directories and two files count once.
    assert.equal(summary, '1 project, 2 modules, 3 products, 2 resource directories, 2 element files, 3 entries');
    assert.match(result.stderr, /^tessaly scan: warning: module 'ghost' of app is not loaded: it has no build-profile\.json5\n/);
    assert.match(result.stderr, /warning: module 'nowhere' of app is not loaded: the entry has no "srcPath"\n$/);

    const document = JSON.parse(ok(['scan', tree.path('ws'), '--json']).stdout);
    const [project] = document.projects;
    assert.deepEqual(project.modules.map((m) => [m.name, m.profileName]), [['entry', ''], ['tools', 'toolbox']]);
    assert.deepEqual(project.ignoredModules.map((m) => [m.name, m.srcPath, m.path]), [
      ['ghost', './ghost', systemPath('app/ghost')],
      ['nowhere', null, 'app'],
    ]);
    assert.deepEqual(document.totals, {
      projects: 1, modules: 2, products: 3, resourceDirectories: 2, elementFiles: 2, entries: 3, files: 0,
    });
    const refs = JSON.parse(ok(['refs', tree.path('ws'), '--json']).stdout);
    assert.equal(refs.entries.length, document.totals.entries);
  });

  it('refs: one entry a line with --format ndjson, each with its context', () => {
    const json = JSON.parse(ok(['refs', tree.path('ws'), '--format', 'json']).stdout);
    assert.equal(json.version, 2);
    const lines = ok(['refs', tree.path('ws'), '--format', 'ndjson']).stdout.split('\n');
    assert.equal(lines.pop(), '');
    const entries = lines.map((line) => JSON.parse(line));
    assert.deepEqual(entries.map(({ version: v, ...e }) => e), json.entries);
    assert.ok(entries.every((e) => e.version === 2));
    const zh = entries.find((e) => e.path === systemPath('app/shared/zh_CN/element/string.json'));
    const modulePath = systemPath('app/entry');
    assert.deepEqual(
      { project: zh.project, module: zh.module, modulePath: zh.modulePath, product: zh.product, products: zh.products },
      {
        project: 'app',
        module: 'entry',
        modulePath,
        product: 'default',
        products: [
          { module: 'entry', modulePath, product: 'default' },
          { module: 'entry', modulePath, product: 'lite' },
          { module: 'tools', modulePath: systemPath('app/tools'), product: 'default' },
        ],
      },
    );
    assert.deepEqual(zh.resourceDirectory, {
      name: 'zh_CN',
      path: systemPath('app/shared/zh_CN'),
      uri: pathToFileURL(tree.path('ws/app/shared/zh_CN')).href,
      kind: 'qualifier',
      qualifiers: [
        { type: 'LanguageCode', value: 'zh' },
        { type: 'RegionCode', value: 'CN' },
      ],
    });
  });

  it('colours with --color and FORCE_COLOR; refs colours the location like a search tool', () => {
    const ws = tree.path('ws');
    const coloured = (args, env = {}) => /\u001b\[/.test(cli(args, { env: { NO_COLOR: '', FORCE_COLOR: undefined, ...env } }).stdout);
    const cases = [
      { args: ['scan', ws], env: {}, expected: false },
      { args: ['scan', ws, '--color', 'always'], env: {}, expected: true },
      { args: ['scan', ws, '--color=always'], env: { NO_COLOR: '1' }, expected: true },
      { args: ['scan', ws, '--color', 'never'], env: { FORCE_COLOR: '1' }, expected: false },
      { args: ['scan', ws, '--color', 'auto'], env: { FORCE_COLOR: '1' }, expected: true },
      { args: ['scan', ws], env: { FORCE_COLOR: '' }, expected: true },
      { args: ['scan', ws], env: { FORCE_COLOR: '0' }, expected: false },
      { args: ['refs', ws], env: { FORCE_COLOR: 'true' }, expected: true },
      { args: ['check', ws], env: { FORCE_COLOR: '1' }, expected: true },
      { args: ['check', ws, '--color', 'never'], env: {}, expected: false },
    ];
    for (const { args, env, expected } of cases) {
      const clean = { ...env };
      for (const [key, value] of Object.entries(clean)) if (value === undefined) delete clean[key];
      assert.equal(coloured(args, clean), expected, `${args.join(' ')} ${JSON.stringify(env)}`);
    }
    const line = ok(['refs', ws, '--name', 'b', '--color', 'always'], { cwd: ws }).stdout;
    assert.equal(
      line,
      `\u001b[35m${systemPath('app/shared/base/element/string.json')}\u001b[0m:\u001b[32m1\u001b[0m:\u001b[32m45\u001b[0m` +
        '  app.string.b  $string:b\n',
    );
  });
});

function scriptSkip() {
  const probe = spawnSync('script', ['-qec', 'true', '/dev/null'], { input: '' });
  return probe.status === 0 ? false : 'the script command (util-linux) is needed to run under a terminal';
}
