// Walks the model of one workspace folder down to the element entries, through the asynchronous calls,
// and resolves to it as plain data:
// the document that `tessaly scan --json` prints (shape in README.md, "Command line") together with the
// element files and their entries, which `tessaly refs` lists.
//
// Order: projects are sorted by folder, resource directories and element files by name (code-point
// order), so that the output does not depend on the order in which the file system lists a folder.
// Modules, products, source and resource folders keep the order of the build profiles.
import { statSync } from 'node:fs';
import path from 'node:path';
import { ignoredReason, moduleEntries } from '../check/model.mjs';

// 2: modules carry the name the project's list gives them ("name") beside the profile's own
// ("profileName"), projects list the modules that cannot be loaded ("ignoredModules"), and the totals
// count each resource directory and element file once, however many products reach it.
export const DOCUMENT_VERSION = 2;

/** Compares texts by code point (the byte order of their UTF-8 forms), unlike `<` on UTF-16 units. */
export function compareCodePoints(a, b) {
  return Buffer.compare(Buffer.from(a, 'utf8'), Buffer.from(b, 'utf8'));
}

function sortedBy(items, key) {
  return items
    .map((item) => ({ item, key: key(item) }))
    .sort((a, b) => compareCodePoints(a.key, b.key))
    .map(({ item }) => item);
}

function isDirectory(fsPath) {
  try {
    return statSync(fsPath).isDirectory();
  } catch {
    return false;
  }
}

/**
 * @param {typeof import('../../index.d.ts')} tessaly the loaded module
 * @param {import('../../index.d.ts').Uri} workspace folder to scan
 * @param {{ onProgress?: (counts: object) => void }} [options]
 */
export async function scanWorkspace(tessaly, workspace, { onProgress = () => {} } = {}) {
  const { ProjectDetector, Project, Module, Product, Resource, ResourceDirectory, ElementDirectory } = tessaly;
  const { ElementJsonFile, ElementJsonFileReference } = tessaly;
  const root = workspace.fsPath;
  const relative = (fsPath) => path.relative(root, fsPath) || '.';
  const location = (uri) => ({ path: relative(uri.fsPath), uri: uri.toString() });

  const totals = { projects: 0, modules: 0, products: 0, resourceDirectories: 0, elementFiles: 0, entries: 0 };
  const seenDirectories = new Set();
  const seenFiles = new Map();
  const files = [];
  // Where the walk is: what `refs` tells about each entry.
  const at = { project: null, module: null, product: null };

  // What one resource directory holds, read through the pool: its element directory, its element files
  // and the entries of every file not met before, all asked for at once.
  async function searchDirectory(directory) {
    const elements = await ElementDirectory.fromAsync(directory);
    if (!elements) return null;
    const found = sortedBy(
      (await ElementJsonFile.findAllAsync(elements)).map((file) => ({ file, uri: file.getUri() })),
      ({ uri }) => path.basename(uri.fsPath),
    );
    const searched = await Promise.all(
      found.map(({ file, uri }) => (seenFiles.has(uri.toString()) ? null : ElementJsonFileReference.findAllAsync(file))),
    );
    return { elements, found, searched };
  }

  function elementFiles(searchedDirectory, context) {
    if (!searchedDirectory) return { elementDirectory: null, elementFiles: [] };
    const { elements, found, searched } = searchedDirectory;
    const result = [];
    for (const [index, { file, uri }] of found.entries()) {
      const key = uri.toString();
      let seen = seenFiles.get(key);
      if (!seen) {
        const references = searched[index];
        totals.elementFiles += 1;
        totals.entries += references.length;
        onProgress(totals);
        seen = { ...location(uri), fsPath: uri.fsPath, file, references, context: { ...context, products: [] } };
        seenFiles.set(key, seen);
        files.push(seen);
      }
      const reachedBy = { module: at.module.name, modulePath: at.module.path, product: at.product };
      if (!seen.context.products.some((p) => p.modulePath === reachedBy.modulePath && p.product === reachedBy.product)) {
        seen.context.products.push(reachedBy);
      }
      result.push({ name: path.basename(uri.fsPath), ...location(uri), entries: seen.references.length });
    }
    return { elementDirectory: location(elements.getUri()), elementFiles: result };
  }

  async function resourceDirectories(resource) {
    const found = sortedBy(
      (await ResourceDirectory.findAllAsync(resource)).map((directory) => ({ directory, uri: directory.getUri() })),
      ({ uri }) => path.basename(uri.fsPath),
    );
    // Every directory is read at once; what was read is then taken in order, where `at` tells where the
    // walk is and the files keep the order of the listing.
    const searched = await Promise.all(found.map(({ directory }) => searchDirectory(directory)));
    const out = [];
    for (const [index, { directory, uri }] of found.entries()) {
      if (!seenDirectories.has(uri.fsPath)) {
        seenDirectories.add(uri.fsPath);
        totals.resourceDirectories += 1;
      }
      const qualifiers = directory.getQualifiers();
      const fixed = typeof qualifiers === 'string';
      const described = {
        name: path.basename(uri.fsPath),
        ...location(uri),
        kind: fixed ? qualifiers : 'qualifier',
        qualifiers: fixed ? [] : qualifiers.map((q) => ({ type: q.qualifier_type, value: q.qualifier_value })),
      };
      const context = {
        project: at.project,
        module: at.module.name,
        modulePath: at.module.path,
        product: at.product,
        resourceDirectory: described,
      };
      out.push({ ...described, ...elementFiles(searched[index], context) });
    }
    return out;
  }

  async function product(target) {
    totals.products += 1;
    at.product = target.getName();
    const folder = (uri) => ({ ...location(uri), exists: isDirectory(uri.fsPath) });
    const resourceFolders = target.getResourceDirectories().map(folder);
    const resources = [];
    for (const entry of resourceFolders) {
      const resource = entry.exists ? Resource.create(target, entry.uri) : null;
      if (resource) resources.push({ ...location(resource.getUri()), directories: await resourceDirectories(resource) });
    }
    return {
      name: target.getName(),
      sourceDirectories: target.getSourceDirectories().map(folder),
      resourceDirectories: resourceFolders,
      resources,
    };
  }

  async function module(found, listName) {
    totals.modules += 1;
    const profileName = found.getModuleName();
    const described = { name: listName || profileName, profileName, ...location(found.getUri()) };
    at.module = described;
    const products = [];
    for (const target of Product.findAll(found)) products.push(await product(target));
    return { ...described, products };
  }

  const detector = ProjectDetector.create(workspace.toString());
  const found = sortedBy(
    (await Project.findAllAsync(detector)).map((project) => ({ project, uri: project.getUri() })),
    ({ uri }) => uri.fsPath,
  );
  const projects = [];
  for (const { project, uri } of found) {
    totals.projects += 1;
    onProgress(totals);
    at.project = relative(uri.fsPath);
    const entries = moduleEntries(uri.fsPath, project.getParsedBuildProfile(), await Module.findAllAsync(project));
    const modules = [];
    for (const entry of entries) if (entry.module) modules.push(await module(entry.module, entry.name));
    projects.push({
      ...location(uri),
      modules,
      ignoredModules: entries
        .filter((e) => !e.module)
        .map((e) => ({
          name: e.name,
          srcPath: e.srcPath,
          ...location(tessaly.Uri.file(e.fsPath)),
          reason: ignoredReason(e),
        })),
    });
  }

  const document = {
    version: DOCUMENT_VERSION,
    workspace: { path: root, uri: workspace.toString() },
    projects,
    totals,
  };
  return { document, files };
}
