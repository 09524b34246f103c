// The documents the command line prints about a workspace model (lib/check/model.mjs): the one that
// `tessaly scan --json` prints (shape in README.md, "Command line"), the inventory that `tessaly check
// --format json` carries (the same projects, modules, products, roots and element files), and the
// element files with their entries and where the walk met them, which `tessaly refs` lists.
//
// Order: projects are sorted by folder, resource directories and element files by name (code-point
// order), so that the output does not depend on the order in which the file system lists a folder.
// Modules, products, source and resource folders keep the order of the build profiles.
import { isDirectory } from '../read_file.mjs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { compareCodePoints, gatherWorkspaceAsync } from '../check/model.mjs';

export { compareCodePoints };

// 3: modules without "targets" are read with the default target ("targets": false), modules list the
// modules they depend on ("dependencies"), projects carry their AppScope resources ("appScope"),
// resource directories count their file resources ("files"), and the entries are those of every type
// and value.
export const DOCUMENT_VERSION = 3;

/**
 * Reads a workspace for `scan` and `refs` (without its source files) and describes it.
 * @param {typeof import('../../index.d.ts')} tessaly the loaded module
 * @param {import('../../index.d.ts').Uri} workspace folder to scan
 * @param {{ onProgress?: (counts: object) => void }} [options]
 */
export async function scanWorkspace(tessaly, workspace, { onProgress = () => {} } = {}) {
  const model = await gatherWorkspaceAsync(tessaly, workspace, { onProgress, sources: false });
  let files = null;
  return {
    model,
    document: describeWorkspace(model),
    // Made when asked for: `scan` needs only the document.
    get files() {
      return (files ??= describeEntries(model));
    },
  };
}

/** Where a path is: relative to the workspace folder, and as a file URI. */
function locator(model) {
  const relative = (fsPath) => path.relative(model.root, fsPath) || '.';
  const uri = model.fileUri ?? ((fsPath) => pathToFileURL(fsPath).href);
  return (fsPath) => ({ path: relative(fsPath), uri: uri(fsPath) });
}

/** The scan document of a model. */
export function describeWorkspace(model) {
  const location = locator(model);
  const totals = { projects: 0, modules: 0, products: 0, resourceDirectories: 0, elementFiles: 0, entries: 0, files: 0 };
  const seenDirectories = new Set();
  const seenFiles = new Set();

  const directory = (d) => {
    if (!seenDirectories.has(d.fsPath)) {
      seenDirectories.add(d.fsPath);
      totals.resourceDirectories += 1;
      totals.files += d.files.length;
    }
    return {
      name: d.name,
      ...location(d.fsPath),
      kind: d.kind,
      qualifiers: d.qualifiers,
      elementDirectory: d.elementDirectory ? location(d.elementDirectory) : null,
      elementFiles: d.elementFiles.map((file) => {
        if (!seenFiles.has(file.fsPath)) {
          seenFiles.add(file.fsPath);
          totals.elementFiles += 1;
          totals.entries += file.entryCount ?? file.entries.length;
        }
        return {
          name: path.basename(file.fsPath),
          path: location(file.fsPath).path,
          uri: file.uri,
          entries: file.entryCount ?? file.entries.length,
          ...(file.content === '' && file.error?.unreadable ? { unreadable: true } : {}),
        };
      }),
      files: d.files.length,
    };
  };
  const root = (r) => ({ ...location(r.fsPath), directories: r.directories.map(directory) });
  const folder = (fsPath) => ({ ...location(fsPath), exists: isDirectory(fsPath) });
  const product = (p) => {
    totals.products += 1;
    return {
      name: p.name,
      sourceDirectories: p.sourceDirectories.map(folder),
      resourceDirectories: p.resourceDirectories.map(folder),
      resources: p.resourceRoots.map(root),
    };
  };
  const module = (m) => {
    totals.modules += 1;
    return {
      name: m.name,
      profileName: m.profileName,
      ...location(m.fsPath),
      targets: m.hasTargets,
      dependencies: m.dependencies.map((d) => location(d.fsPath).path),
      products: m.products.map(product),
    };
  };
  const projects = model.projects.map((project) => {
    totals.projects += 1;
    const appScope = project.appScope;
    return {
      ...location(project.fsPath),
      modules: project.modules.map(module),
      ignoredModules: project.ignoredModules.map((m) => ({
        name: m.name,
        srcPath: m.srcPath,
        ...location(m.fsPath),
        reason: m.reason,
      })),
      appScope: appScope
        ? { ...location(appScope.fsPath), resources: appScope.products.flatMap((p) => p.resourceRoots).map(root) }
        : null,
    };
  });
  return {
    version: DOCUMENT_VERSION,
    workspace: { path: model.root, uri: model.uri },
    projects,
    totals,
  };
}

/**
 * What `check --format json` says the workspace holds: its projects with their modules, products and
 * resource roots, and every element file, as paths relative to the workspace folder.
 */
export function describeInventory(model) {
  const relative = (fsPath) => path.relative(model.root, fsPath) || '.';
  return {
    projects: model.projects.map((project) => ({
      path: relative(project.fsPath),
      modules: project.modules.map((m) => ({
        name: m.name,
        path: relative(m.fsPath),
        products: m.products.map((p) => ({ name: p.name, resources: p.resourceRoots.map((r) => relative(r.fsPath)) })),
      })),
      appScope: project.appScope ? project.appScope.products.flatMap((p) => p.resourceRoots).map((r) => relative(r.fsPath)) : null,
    })),
    elementFiles: [...model.elementFiles.keys()].map(relative).sort(compareCodePoints),
  };
}

/**
 * The element files of a model in the order of the scan document, each once, with its entries and
 * where it was met: the project, module, product and resource directory that reached it first and
 * every product that reaches it.
 */
export function describeEntries(model) {
  const location = locator(model);
  const files = [];
  const seen = new Map();
  const visit = (project, module, product) => {
    for (const root of product.resourceRoots) {
      for (const directory of root.directories) {
        for (const file of directory.elementFiles) {
          let known = seen.get(file.fsPath);
          if (!known) {
            known = {
              path: location(file.fsPath).path,
              uri: file.uri,
              fsPath: file.fsPath,
              file,
              context: {
                project: location(project.fsPath).path,
                module: module.name,
                modulePath: location(module.fsPath).path,
                product: product.name,
                resourceDirectory: {
                  name: directory.name,
                  ...location(directory.fsPath),
                  kind: directory.kind,
                  qualifiers: directory.qualifiers,
                },
                products: [],
              },
            };
            seen.set(file.fsPath, known);
            files.push(known);
          }
          const reachedBy = { module: module.name, modulePath: location(module.fsPath).path, product: product.name };
          const products = known.context.products;
          if (!products.some((p) => p.modulePath === reachedBy.modulePath && p.product === reachedBy.product)) {
            products.push(reachedBy);
          }
        }
      }
    }
  };
  for (const project of model.projects) {
    for (const module of project.modules) for (const product of module.products) visit(project, module, product);
    if (project.appScope) for (const product of project.appScope.products) visit(project, project.appScope, product);
  }
  return files;
}
