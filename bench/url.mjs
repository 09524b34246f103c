// URL parsing by kind of host, in nanoseconds per parse: the native parser alone (bench/native/url_parse.cc
// over the core library, built here with CMake into bench/.cache/url-<name>) and `Uri.parse` from
// JavaScript (the Node-API call and the new `Uri` instance included). Internationalised hosts go through
// UTS #46 (mapping, NFC, Punycode, the Bidi and joiner checks); ASCII hosts only through lowercasing.
//
//   node bench/url.mjs [--runs N] [--calls N] [--source DIR]
//
// --source measures the native parser of another source tree (for example an older version unpacked
// with `git archive`); its npm dependencies are taken from this checkout. Each figure is the median of N
// rounds (default 7) of --calls parses (default 1,000,000 native, a fifth of that from JavaScript)
// cycling through the URLs of the row. TESSALY_NATIVE_PATH selects the module for the JavaScript figure.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { availableParallelism } from 'node:os';
import { cacheDir, fmt, loadModule, machine, option, repoDir, require, table, timeMs } from './common.mjs';

const runs = Math.max(3, Number(option('runs', '7')));
const calls = Math.max(1000, Number(option('calls', '1000000')));
const source = path.resolve(option('source', repoDir));

const rows = [
  ['no host (`file:///…`)', ['file:///ws/app/entry', 'file:///ws/lib/src/main', 'file:///home/u/ws/a']],
  ['ASCII hosts', ['https://example.com/a', 'http://Docs.Example.org:8080/x?q=1', 'https://api.test.example/v1/items',
    'ws://localhost:3000/', 'https://WWW.EXAMPLE.NET/path/to#top']],
  ['internationalised hosts', ['https://münchen.example/a', 'http://例え.テスト/x', 'https://Bücher.example.org/',
    'https://пример.испытание/', 'http://مثال.إختبار/', 'https://ÉCOLE.example/']],
  ['`xn--` labels beside a non-ASCII label', ['https://xn--mnchen-3ya.é.example/', 'http://xn--r8jz45g.テスト/',
    'https://xn--bcher-kva.ü.org/']],
  ['long internationalised host (20 labels)', [`https://${Array.from({ length: 20 }, (_, i) => `größe${i}`).join('.')}.example/`]],
];

function run(command, args) {
  const result = spawnSync(command, args, { stdio: ['ignore', 'ignore', 'inherit'] });
  if (result.status !== 0) throw new Error(`${command} ${args.join(' ')} failed`);
}

// The native figures.
const buildDir = path.join(cacheDir, `url-${path.basename(source)}`);
const packageDir = (name) => path.dirname(require.resolve(`${name}/package.json`));
run('cmake', ['-S', path.join(repoDir, 'bench', 'native'), '-B', buildDir, '-DCMAKE_BUILD_TYPE=Release',
  `-DTESSALY_SOURCE=${source}`, `-DTESSALY_TREE_SITTER_DIR=${packageDir('tree-sitter')}`,
  `-DTESSALY_TREE_SITTER_JSON_DIR=${packageDir('tree-sitter-json')}`]);
run('cmake', ['--build', buildDir, '--target', 'url_parse', '-j', String(availableParallelism())]);
const input = rows.map(([name, urls]) => [`# ${name}`, ...urls].join('\n')).join('\n') + '\n';
const measured = spawnSync(path.join(buildDir, 'url_parse'), [String(calls), String(runs)], { input, encoding: 'utf8' });
if (measured.status !== 0) throw new Error(`url_parse failed: ${measured.stderr}`);
const native = new Map(measured.stdout.trim().split('\n').map((line) => {
  const [name, ns, host] = line.split('\t');
  return [name, { ns: Number(ns), host }];
}));

// The JavaScript figures.
const { Uri } = loadModule();
const jsCalls = Math.max(1000, Math.round(calls / 5));
const js = new Map();
let sink = 0;
for (const [name, urls] of rows) {
  const loop = () => {
    for (let i = 0; i < jsCalls; i++) sink += Uri.parse(urls[i % urls.length]).host.length;
  };
  js.set(name, ((await timeMs(loop, { runs, warmup: 1 })) * 1e6) / jsCalls);
}
if (sink === 0.5) console.log('');

const shortHost = (host) => (host.length > 40 ? `${host.slice(0, 37)}…` : host);
console.log('### URL parsing by kind of host\n');
console.log(table(['URLs', 'ns per native parse', 'ns per `Uri.parse` from JavaScript', 'host of the first URL'],
  rows.map(([name]) => [name, native.get(name).ns.toFixed(0), js.get(name).toFixed(0), `\`${shortHost(native.get(name).host)}\``])));
console.log(`\n${runs} rounds of ${fmt.int(calls)} native and ${fmt.int(jsCalls)} JavaScript parses; ${machine()};` +
  ` native parser of ${path.relative(repoDir, source) || 'this checkout'}; module ${process.env.TESSALY_NATIVE_PATH ?? 'build/Release/tessaly.node'}.`);
if (!fs.existsSync(buildDir)) process.exit(1);
