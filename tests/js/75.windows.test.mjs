// The whole chain on Windows: a workspace whose paths go beyond MAX_PATH, with links (a junction, or
// where Windows is emulated and junctions cannot be made, a link of the host system's), walked, read
// and entered from the workspace folder down to the element entries; paths out with backslashes,
// URIs as Node's own file URLs. Runs only on Windows.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { emulated, removeTree, symlink, tempBase } from './support/links.mjs';
import tessaly from './support/load.mjs';

const windows = process.platform === 'win32';
const skip = windows ? false : 'Windows paths, junctions and MAX_PATH exist on Windows only';
const { ProjectDetector, Project, Module, Product, Resource, ResourceDirectory, ElementDirectory, ElementJsonFile, ElementJsonFileReference, Uri } =
  tessaly;

/** A new folder: below Z:\tmp where Windows is emulated (so the host can make links in it), else %TEMP%. */
function makeRoot() {
  return fs.mkdtempSync(path.join(tempBase(), 'tessaly-windows-'));
}

/** Makes `link` a link to the folder `target`: a junction, or where Windows is emulated the host's link. */
function linkFolder(target, link) {
  if (emulated) symlink(target, link);
  else fs.symlinkSync(target, link, 'junction');
  assert.ok(fs.existsSync(link), `the link ${link} was not made`);
}

function write(file, text) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, text);
}

/** Every element entry below the detector's folder, as "<resource directory>|<name>=<value>". */
function entriesOf(detector) {
  const found = [];
  for (const project of Project.findAll(detector))
    for (const module of Module.findAll(project))
      for (const product of Product.findAll(module))
        for (const resource of Resource.findAll(product, module))
          for (const directory of ResourceDirectory.findAll(resource)) {
            const element = ElementDirectory.from(directory);
            if (!element) continue;
            for (const file of ElementJsonFile.findAll(element))
              for (const entry of ElementJsonFileReference.findAll(file))
                found.push(`${directory.getUri().fsPath}|${entry.getNameText()}=${entry.getValueText()}`);
          }
  return found;
}

test('a workspace beyond MAX_PATH with links, from the folder to the entries', { skip }, async () => {
  const root = makeRoot();
  try {
    const ws = path.join(root, 'ws');
    // A project whose element file lies well beyond MAX_PATH (260).
    const deep = path.join(ws, ...Array.from({ length: 12 }, (_, i) => `folder-${i}-abcdefghijklmn`), 'app');
    write(path.join(deep, 'build-profile.json5'), "{ app: {}, modules: [{ name: 'entry', srcPath: './entry' }] }");
    write(path.join(deep, 'entry', 'build-profile.json5'), "{ targets: [{ name: 'default' }] }");
    const base = path.join(deep, 'entry', 'src', 'main', 'resources', 'base');
    const element = path.join(base, 'element', 'string.json');
    write(element, '{"string":[{"name":"greeting","value":"Hello"}]}');
    write(path.join(deep, 'entry', 'src', 'main', 'resources', 'zh_CN', 'element', 'string.json'), '{"string":[{"name":"greeting","value":"Ni hao"}]}');
    assert.ok(element.length > 260, `the element file's path has ${element.length} characters`);
    // A project outside the workspace, reached from inside through a link that is not followed.
    const outside = path.join(root, 'outside');
    write(path.join(outside, 'other', 'build-profile.json5'), '{ app: {}, modules: [] }');
    linkFolder(outside, path.join(ws, 'linked'));

    const detector = ProjectDetector.create(Uri.file(ws).toString());
    const projects = Project.findAll(detector);
    assert.deepEqual(
      projects.map((p) => p.getUri().fsPath),
      [deep],
    );
    assert.deepEqual(
      (await Project.findAllAsync(detector)).map((p) => p.getUri().fsPath),
      [deep],
    );
    const [project] = projects;
    assert.equal(project.getUri().toString(), pathToFileURL(deep).href);
    assert.equal(fileURLToPath(project.getUri().toString()), deep);
    assert.ok(!project.getUri().fsPath.includes('/'), 'paths use backslashes');
    assert.deepEqual(project.getParsedBuildProfile().modules, [{ name: 'entry', srcPath: './entry' }]);
    assert.deepEqual(entriesOf(detector).sort(), [
      `${base}|greeting=Hello`,
      `${path.join(deep, 'entry', 'src', 'main', 'resources', 'zh_CN')}|greeting=Ni hao`,
    ]);

    // The link as the workspace folder is entered.
    const through = Project.findAll(ProjectDetector.create(Uri.file(path.join(ws, 'linked')).toString()));
    assert.deepEqual(
      through.map((p) => p.getUri().fsPath),
      [path.join(ws, 'linked', 'other')],
    );
  } finally {
    removeTree(root);
  }
});

test('URI text is never read as a path, on Windows too', { skip }, () => {
  const detector = ProjectDetector.create('C:\\ws');
  assert.equal(detector.getWorkspaceFolder().toString(), Uri.parse('C:\\ws').toString());
  assert.equal(Uri.parse('C:\\ws').fsPath, '');
  assert.equal(Uri.file('C:\\ws\\app').toString(), 'file:///C:/ws/app');
  assert.equal(Uri.file('\\\\server\\share\\x').toString(), 'file://server/share/x');
  assert.equal(Uri.parse('file://server/share/x').fsPath, '\\\\server\\share\\x');
});
