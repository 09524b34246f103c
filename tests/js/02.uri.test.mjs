// Uri: file paths to URLs and back, URL parsing without a base, components, dirname, basename, isEqual.
import test from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import url from 'node:url';
import tessaly from './support/load.mjs';
import { expectThrows } from './support/errors.mjs';

const { Uri, ProjectDetector } = tessaly;

// Paths are read and written in the style of the system the module runs on: the tables of paths
// beginning with "/" are the Posix style's, those with drives and shares the Windows style's.
const windows = process.platform === 'win32';
const posixOnly = { skip: windows && 'Posix paths' };
const windowsOnly = { skip: !windows && 'Windows paths' };

const parts = (u) => ({
  href: u.toString(),
  fsPath: u.fsPath,
  scheme: u.scheme,
  username: u.username,
  password: u.password,
  host: u.host,
  port: u.port,
  path: u.path,
  query: u.query,
  fragment: u.fragment,
});

test('Uri.file: absolute paths become file URLs built piece by piece', posixOnly, () => {
  assert.deepEqual(parts(Uri.file('/ws/app/entry')), {
    href: 'file:///ws/app/entry', fsPath: '/ws/app/entry', scheme: 'file', username: '', password: '', host: '',
    port: 0, path: '/ws/app/entry', query: '', fragment: '',
  });
  const cases = [
    ['/a b/#x?%/ü', 'file:///a%20b/%23x%3F%25/%C3%BC', '/a b/#x?%/ü'],
    ['/a//b/./c/', 'file:///a/b/c', '/a/b/c'],
    ['//srv/share', 'file:///srv/share', '/srv/share'],
    ['/', 'file:///', '/'],
    ['/a/../b', 'file:///a/../b', '/a/../b'],
    ['/!$&\'()*+,;=:[]^|~@', 'file:///!$&\'()*+,;=:[]^|~@', '/!$&\'()*+,;=:[]^|~@'],
    ['/"<>\\`{}\x7f\x01', 'file:///%22%3C%3E%5C%60%7B%7D%7F%01', '/"<>\\`{}\x7f\x01'],
    ['/C:', 'file:///C:', '/C:/'],
    ['relative/dir', 'file:///', '/'],
    ['.', 'file:///', '/'],
    ['', 'file:///', '/'],
    ['file:///ws/x', 'file:///ws/x', '/ws/x'],
    ['C:\\dir', 'c:\\dir', ''],
  ];
  for (const [input, href, fsPath] of cases) {
    const u = Uri.file(input);
    assert.equal(u.toString(), href, JSON.stringify(input));
    assert.equal(u.fsPath, fsPath, JSON.stringify(input));
  }
  assert.equal(Uri.file('C:\\dir').scheme, 'c');
});

test('Uri.parse: URL text without a base, else the root', posixOnly, () => {
  const cases = [
    ['/home/u/ws', 'file:///', '/'],
    ['file://localhost/ws', 'file:///ws', '/ws'],
    ['file:///a/../b', 'file:///b', '/b'],
    ['file:///a//b/', 'file:///a//b/', '/a//b/'],
    ['file:///a%2Fb', 'file:///a%2Fb', '/a/b'],
    ['file:///C:', 'file:///C:', '/C:/'],
    ['file:///c|', 'file:///c:', '/c:/'],
    ['ftp://h/a', 'ftp://h/a', ''],
    ['ftp://localhost/a', 'ftp://localhost/a', '/a'],
    ['foo:/a/b', 'foo:/a/b', '/a/b'],
    ['urn:a:b', 'urn:a:b', ''],
    ['  HTTP://EXAMPLE.com:80/x  ', 'http://example.com/x', ''],
    ['file:///%FF', 'file:///%FF', '/\uFFFD'],
    ['', 'file:///', '/'],
    ['.', 'file:///', '/'],
    ['http://[::1', 'file:///', '/'],
  ];
  for (const [input, href, fsPath] of cases) {
    const u = Uri.parse(input);
    assert.equal(u.toString(), href, JSON.stringify(input));
    assert.equal(u.fsPath, fsPath, JSON.stringify(input));
  }
  assert.equal(Uri.parse('file:///a%2Fb').path, '/a%2Fb');
  assert.equal(Uri.parse('urn:a:b').path, 'a:b');
});

test('components: hosts, ports, credentials, query and fragment', () => {
  assert.deepEqual(parts(Uri.parse('ws://H:8080/p?q=1#f')), {
    href: 'ws://h:8080/p?q=1#f', fsPath: '', scheme: 'ws', username: '', password: '', host: 'h', port: 8080,
    path: '/p', query: 'q=1', fragment: 'f',
  });
  assert.equal(Uri.parse('ws://h:80/p').port, 0);
  assert.equal(Uri.parse('https://h:65535/').port, 65535);
  const credentials = Uri.parse('ftp://u:p@h/x');
  assert.deepEqual([credentials.username, credentials.password, credentials.host], ['u', 'p', 'h']);
  const userOnly = Uri.parse('ftp://u@h/x');
  assert.deepEqual([userOnly.username, userOnly.password], ['u', '']);
  assert.equal(Uri.parse('ftp://[::1]/').host, '[::1]');
  assert.equal(Uri.parse('ftp://127.0.0.1/').host, '127.0.0.1');
  assert.equal(Uri.parse('http://0x7f.1/').host, '127.0.0.1');
  assert.equal(Uri.parse('http://[0:0:0:0:0:ffff:7f00:1]/').host, '[::ffff:7f00:1]');
  assert.equal(Uri.parse('https://münchen.de/').host, 'xn--mnchen-3ya.de');
  assert.equal(Uri.parse('http://h/?#').toString(), 'http://h/?#');
  assert.deepEqual([Uri.parse('http://h/?#').query, Uri.parse('http://h/?#').fragment], ['', '']);
});

test('dirname, basename and isEqual', posixOnly, () => {
  const dirname = (u) => Uri.dirname(u).toString();
  assert.equal(dirname(Uri.file('/ws/app')), 'file:///ws');
  assert.equal(dirname(Uri.file('/ws')), 'file:///');
  assert.equal(dirname(Uri.file('/')), 'file:///');
  assert.equal(dirname(Uri.parse('ftp://h/a/b')), 'file:///');
  assert.equal(dirname(Uri.parse('file:///a/b/..')), 'file:///');
  assert.equal(dirname(Uri.parse('file:///a//b/./')), 'file:///a');
  const u = Uri.file('/ws/app');
  Uri.dirname(u);
  assert.equal(u.toString(), 'file:///ws/app');

  assert.equal(Uri.basename(Uri.file('/a/b c')), 'b%20c');
  assert.equal(Uri.basename(Uri.parse('ftp://h/x/')), '');
  assert.equal(Uri.basename(Uri.parse('urn:a:b')), '');
  assert.equal(Uri.basename(Uri.file('/')), '');

  assert.equal(Uri.file('/a/b').isEqual(Uri.parse('file:///a//b/')), true);
  assert.equal(Uri.parse('ftp://a/').isEqual(Uri.parse('ws://b/')), true);
  assert.equal(Uri.file('/a/b').isEqual(Uri.file('/a/c')), false);
  assert.equal(Uri.file('/a/../b').isEqual(Uri.file('/b')), false);
  assert.equal(Uri.parse('urn:x').isEqual(Uri.parse('urn:y')), true);
});

test('every factory call gives a new object; String() and template literals use toString()', () => {
  const a = Uri.file('/ws');
  assert.notEqual(Uri.file('/ws'), a);
  assert.notEqual(Uri.dirname(a), Uri.dirname(a));
  const detector = ProjectDetector.create('file:///ws/app');
  assert.notEqual(detector.getWorkspaceFolder(), detector.getWorkspaceFolder());
  assert.equal(detector.getWorkspaceFolder().fsPath, windows ? '\\ws\\app' : '/ws/app');
  assert.equal(String(a), 'file:///ws');
  assert.equal(`${a}`, 'file:///ws');
});

test('binding errors for Uri', () => {
  const recover = 'Failed to recover `Uri` type from napi value';
  const getter = Object.getOwnPropertyDescriptor(Uri.prototype, 'fsPath').get;
  expectThrows([
    [() => Uri.file(), null, 'StringExpected'],
    [() => Uri.parse(1), null, 'StringExpected'],
    [() => Uri.dirname('file:///a'), recover, 'InvalidArg'],
    [() => Uri.basename({}), recover],
    [() => Uri.file('/a').isEqual('file:///a'), recover],
    [() => Uri.basename(ProjectDetector.create('file:///')), null, 'InvalidArg'],
    [() => getter.call({}), 'Failed to unwrap exclusive reference of `Uri` type from napi value'],
  ]);
});

test('bad input: any string gives a Uri', () => {
  const inputs = [
    '\ud800', 'file:///\udfff', 'http://h/\ud800x', '\0', 'file:///a\0b', 'http://a\0b/',
    'x'.repeat(1 << 20), 'http://h/' + '%'.repeat(1 << 20), 'file:///' + '../'.repeat(100000),
    'http://' + 'a.'.repeat(50000) + '/', String.fromCharCode(...Array.from({ length: 256 }, (_, i) => i)),
  ];
  for (const input of inputs) {
    for (const make of [Uri.file, Uri.parse]) {
      const u = make(input);
      assert.equal(typeof u.toString(), 'string');
      assert.equal(typeof u.fsPath, 'string');
    }
  }
  assert.equal(Uri.file('/a\0b').fsPath, windows ? '\\a\0b' : '/a\0b');
});

test('Uri.parse and ProjectDetector.create take URI text on every system, never a path', () => {
  // "C:\\ws" has the opaque path "\\ws" and no local path; "C:/ws" has the path "/ws", local as a path of any
  // scheme without a host is.
  const cases = [
    ['C:\\ws', 'c:\\ws', ''],
    ['C:/ws', 'c:/ws', windows ? '\\ws' : '/ws'],
  ];
  for (const [text, href, fsPath] of cases) {
    const folder = ProjectDetector.create(text).getWorkspaceFolder();
    assert.deepEqual([folder.scheme, folder.toString(), folder.fsPath], ['c', href, fsPath], text);
    assert.equal(Uri.parse(text).toString(), href, text);
  }
  assert.equal(Uri.parse('\\\\srv\\share').toString(), 'file:///');
});

// Drive and share paths on which Uri and Node's url module agree (Node also writes ^ | [ ] ~ as %XX, and
// resolves a path without a drive against the current folder, which these leave out).
const agreedWindowsPaths = [
  'C:\\ws\\app', 'c:\\ws\\app', 'C:/ws/app', 'C:\\ws/mixed\\x', 'C:\\', 'C:\\ws\\a b', 'C:\\ws\\%#?', 'C:\\%2e',
  'C:\\ws\\ü', 'C:\\ws\\😀', 'C:\\"<>`{}', 'C:\\x\x01\t\x7f', 'C:\\!$&\'()*+,;=:@', 'C:\\a\\.\\b', 'C:\\a\\\\b',
  'C:\\a\\..\\b', 'C:\\ws\\..', '\\\\server\\share\\x', '\\\\server\\share', '\\\\SERVER\\Share\\x',
  '\\\\srv\\a b\\c%', '\\\\münchen\\s\\x', '\\\\1.2.3.4\\s\\x', '\\\\[::1]\\s', '\\\\.\\C:\\x', '\\\\?\\C:\\x',
  '\\\\?\\UNC\\srv\\share\\x',
];

test('Windows: Uri.file writes what pathToFileURL writes, fsPath reads what fileURLToPath reads', windowsOnly, () => {
  for (const p of agreedWindowsPaths) {
    const href = url.pathToFileURL(p).href;
    const made = Uri.file(p);
    assert.equal(made.toString(), href, p);
    assert.equal(made.fsPath, url.fileURLToPath(href), p);
    assert.equal(Uri.parse(href).fsPath, url.fileURLToPath(href), p);
    assert.equal(Uri.file(made.fsPath).toString(), href, p);
  }
  for (const href of ['file:///C:/a%20b/%C3%BC', 'file:///C|/x', 'file://localhost/C:/x', 'file://server/share/',
    'file://xn--mnchen-3ya/s/x', 'file:///C:/a//b/', 'file:///C:/x?q#f']) {
    assert.equal(Uri.parse(href).fsPath, url.fileURLToPath(href), href);
  }
});

test('Windows: where Uri differs from the url module', windowsOnly, () => {
  const files = [
    // A drive alone is its root; a trailing separator is dropped; fewer bytes are written as %XX.
    ['C:', 'file:///C:/', 'C:\\'],
    ['C:\\ws\\app\\', 'file:///C:/ws/app', 'C:\\ws\\app'],
    ['C:\\[]^|~', 'file:///C:/[]^|~', 'C:\\[]^|~'],
    // Rooted at the current drive, which the Uri leaves unnamed.
    ['\\ws\\app', 'file:///ws/app', '\\ws\\app'],
    ['/ws/app', 'file:///ws/app', '\\ws\\app'],
    // Shares written with "/", and a server alone.
    ['//srv/share/x', 'file://srv/share/x', '\\\\srv\\share\\x'],
    ['\\\\srv', 'file://srv/', '\\\\srv\\'],
    // Not absolute: URL text.
    ['C:ws', 'c:ws', ''],
    ['ws\\app', 'file:///', '\\'],
  ];
  for (const [input, href, fsPath] of files) {
    const u = Uri.file(input);
    assert.deepEqual([u.toString(), u.fsPath], [href, fsPath], input);
  }
  const parsed = [
    ['file:///C:', 'C:\\'],
    ['file:///ws/app', '\\ws\\app'],
    ['file:///', '\\'],
    ['file:///C:/a%2Fb', 'C:\\a\\b'],
    ['file:///C:/a%5Cb', 'C:\\a\\b'],
    ['file:///C:/a%FFb', 'C:\\a\uFFFDb'],
    ['file:////srv/share/x', '\\\\srv\\share\\x'],
    ['ftp://localhost/a', '\\a'],
    ['ftp://h/a', ''],
    ['urn:a:b', ''],
  ];
  for (const [input, fsPath] of parsed) assert.equal(Uri.parse(input).fsPath, fsPath, input);
});

test('Windows: dirname, basename and isEqual with drives and shares', windowsOnly, () => {
  for (const p of ['C:\\ws\\app', 'C:\\ws', 'C:\\', 'c:/ws/a b', '\\\\srv\\share\\x\\y', '\\\\srv\\share\\x']) {
    const parent = Uri.dirname(Uri.file(p));
    assert.ok(parent.isEqual(Uri.file(path.win32.dirname(p))), p);
    assert.equal(parent.fsPath, Uri.file(path.win32.dirname(p)).fsPath, p);
  }
  assert.equal(Uri.dirname(Uri.file('\\\\srv\\share')).toString(), 'file://srv/share');
  assert.equal(Uri.dirname(Uri.parse('ftp://h/a/b')).fsPath, '\\');
  assert.equal(Uri.basename(Uri.file('C:\\ws\\a b')), 'a%20b');
  assert.equal(Uri.basename(Uri.file('C:\\')), '');
  const equal = [
    ['C:\\ws\\app', 'file:///c:/ws//app/', true],
    ['C:\\ws\\app', 'file:///C:/ws/app%5C', true],
    ['C:\\ws', 'file:///D:/ws', false],
    ['C:\\ws', 'file:///ws', false],
    ['\\\\srv\\share\\x', 'file:////SRV/Share/x', true],
    ['\\\\srv\\share\\x', 'file://srv/other/x', false],
  ];
  for (const [p, text, expected] of equal) assert.equal(Uri.file(p).isEqual(Uri.parse(text)), expected, `${p} ${text}`);
});
