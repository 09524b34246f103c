// The workspace model that the check rules read: projects with the modules their "modules" list names,
// each product with its source folders and resource roots, the resource directories of every root (and
// the folders of a root that are no resource directory), every element file once with its entries, and
// every source file once with the references written in it.
//
// Everything is read through the module's own classes; nothing here parses a build profile or an element
// file a second time. The pieces can be made again one at a time (`readElementFile`, `readSourceFile`,
// `gatherResourceRoot`), so that a long-running host can refresh a file or a root and run the rules again.
import { closeSync, openSync, readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { LineIndex } from '../cli/positions.mjs';
import { compareCodePoints } from '../cli/workspace.mjs';

/** Folders that no walk of ours enters: dependencies and hidden folders. */
export function isPrunedName(name) {
  return name === 'node_modules' || name === 'oh_modules' || name.startsWith('.');
}

const FIXED_DIRECTORIES = new Set(['base', 'rawfile', 'resfile']);

/** Lines and columns of "at line L, column C" at the end of a reader message. */
const AT_POSITION = /^(.*?)(?: at line (\d+), column (\d+))?$/s;

/**
 * One entry of an element file. Type, name and value are read at once (every rule needs them); the
 * positions only when a finding needs them, from the reference the entry was read from.
 */
export class Entry {
  constructor(reference, file) {
    this.reference = reference;
    this.file = file;
    this.type = reference.getElementType();
    this.name = reference.getNameText();
    this.value = reference.getValueText();
    /** `<type>:<name>`: what a lookup finds the entry by. */
    this.key = `${this.type}:${this.name}`;
  }

  get nameStart() {
    return this.reference.getNameStart();
  }

  get nameEnd() {
    return this.reference.getNameEnd();
  }

  get valueStart() {
    return this.reference.getValueStart();
  }

  get valueEnd() {
    return this.reference.getValueEnd();
  }
}

// The readings below are generators: each yields the module call it needs as [Class, name, argument] and
// is given the result back. runSync answers with the call itself, runAsync with its asynchronous twin
// (the name with "Async"), so one reading serves a host that reads synchronously (the language server)
// and one that must not block (the command line).
// A step [ALL, calls] asks for several calls at once and is given their results in order; the
// asynchronous runner starts them together, so that the module's thread pool works on them in parallel.
const ALL = Symbol('all');

function runSync(steps) {
  let step = steps.next();
  while (!step.done) {
    const [Class, name, argument] = step.value;
    const result = Class === ALL ? name.map(([C, n, a]) => C[n](a)) : Class[name](argument);
    step = steps.next(result);
  }
  return step.value;
}

async function runAsync(steps) {
  let step = steps.next();
  while (!step.done) {
    const [Class, name, argument] = step.value;
    const result = await (Class === ALL ? Promise.all(name.map(([C, n, a]) => C[`${n}Async`](a))) : Class[`${name}Async`](argument));
    step = steps.next(result);
  }
  return step.value;
}

/**
 * One element file, read through `ElementJsonFile` and `ElementJsonFileReference`.
 * @param {object} file an ElementJsonFile instance
 * @param {object} directory the resource directory model it belongs to (or null)
 */
export function readElementFile(tessaly, file, directory = null) {
  return runSync(elementFileSteps(tessaly, file, directory));
}

function* elementFileSteps(tessaly, file, directory) {
  const model = elementFileModel(file, directory);
  const references = yield [tessaly.ElementJsonFileReference, 'findAll', file];
  model.entries = references.map((reference) => new Entry(reference, model));
  return model;
}

/** The model of an element file without its entries. */
function elementFileModel(file, directory) {
  const uri = file.getUri();
  const content = file.getContent();
  let error = null;
  if (!isPlainJson(content)) {
    // Not plain JSON: the module's own reader says whether it is valid after all (comments, trailing
    // commas), and where it is not.
    try {
      file.parse();
    } catch (thrown) {
      error = describeParseFailure(String(thrown?.message ?? thrown), uri.fsPath, content);
    }
  }
  let lines = null;
  const model = {
    handle: file,
    fsPath: uri.fsPath,
    uri: uri.toString(),
    directory,
    content,
    entries: [],
    error,
    /** 1-based line and column of a code-point offset into the content. */
    locate(offset) {
      lines ??= new LineIndex(content);
      return lines.locate(Math.min(offset, lines.length));
    },
  };
  return model;
}

/**
 * Reads one element file of the model again from disk (after an edit) and puts the new reading in
 * place of the old one. Returns the new file model, or null when the model has no such file.
 */
export function refreshElementFile(tessaly, model, fsPath) {
  const old = model.elementFiles.get(fsPath);
  if (!old) return null;
  tessaly.ElementJsonFile.reload(old.handle);
  const fresh = readElementFile(tessaly, old.handle, old.directory);
  model.elementFiles.set(fsPath, fresh);
  if (old.directory) {
    const list = old.directory.elementFiles;
    list.splice(list.indexOf(old), 1, fresh);
  }
  return fresh;
}

/** Reads one source file of the model again; a file that is no longer a text file leaves the model. */
export function refreshSourceFile(model, fsPath) {
  const map = [model.sourceFiles, model.resourceJson].find((files) => files.has(fsPath));
  if (!map) return null;
  const fresh = readSourceFile(fsPath);
  if (!fresh) {
    map.delete(fsPath);
    return null;
  }
  fresh.products = map.get(fsPath).products;
  map.set(fsPath, fresh);
  return fresh;
}

/**
 * Whether a text is plain JSON, which the module's reader accepts as well: most element files are, and
 * V8 tells that faster than a full read through the module, which would build every value again.
 */
function isPlainJson(text) {
  try {
    JSON.parse(text);
    return true;
  } catch {
    return false;
  }
}

function describeParseFailure(message, fsPath, content) {
  if (content === '') {
    let size = 0;
    try {
      size = statSync(fsPath).size;
    } catch {
      // gone or unreadable: the size stays 0
    }
    return {
      message: size > 0 ? 'cannot be read as UTF-8 text' : 'is empty; an element file holds one JSON object',
      line: null,
      column: null,
    };
  }
  const prefix = `Invalid JSON5 in ${fsPath}: `;
  const stripped = message.startsWith(prefix) ? message.slice(prefix.length) : message;
  const [, text, line, column] = AT_POSITION.exec(stripped);
  return { message: text, line: line ? Number(line) : null, column: column ? Number(column) : null };
}

// ---- source files --------------------------------------------------------------------------------------

// `app.<type>.<name>` outside longer identifiers and member chains (`myapp.string.x`, `this.app.string.x`).
const CODE_REFERENCE = /(?<![\w$.])app\.([A-Za-z_]\w*)\.(\w+)(?![\w$])/g;
// `$<type>:<name>`; a third part (`$<namespace>:<type>:<name>`) belongs to another namespace.
const JSON_REFERENCE = /(?<![\w$])\$([A-Za-z_]\w*):(\w+)(?![\w$:])/g;

/** Source files larger than this are not read (generated bundles, logs). */
export const SOURCE_SIZE_LIMIT = 8 * 1024 * 1024;

const utf8 = new TextDecoder('utf-8', { fatal: true });

export function isJsonSource(fsPath) {
  return fsPath.endsWith('.json') || fsPath.endsWith('.json5');
}

/** The references written in one text. `index` is the UTF-16 index of the reference's first character. */
export function findReferences(text, json) {
  const pattern = json ? JSON_REFERENCE : CODE_REFERENCE;
  const found = [];
  pattern.lastIndex = 0;
  for (let match = pattern.exec(text); match !== null; match = pattern.exec(text)) {
    found.push({ type: match[1], name: match[2], index: match.index, length: match[0].length });
  }
  return found;
}

/**
 * One source file: its text and the references in it, or null when it is not a regular text file
 * (binary, not UTF-8, too large, unreadable).
 */
export function readSourceFile(fsPath) {
  let bytes;
  try {
    const stats = statSync(fsPath);
    if (!stats.isFile() || stats.size > SOURCE_SIZE_LIMIT) return null;
    bytes = readFileSync(fsPath);
  } catch {
    return null;
  }
  if (bytes.subarray(0, 8192).includes(0)) return null;
  let text;
  try {
    text = utf8.decode(bytes);
  } catch {
    return null;
  }
  const json = isJsonSource(fsPath);
  return { fsPath, json, text, references: findReferences(text, json), products: [], locate: indexLocator(text) };
}

/** 1-based line and column (in code points) of UTF-16 indexes into one text. */
export function indexLocator(text) {
  let starts = null;
  return (index) => {
    if (starts === null) {
      starts = [0];
      for (let at = text.indexOf('\n'); at !== -1; at = text.indexOf('\n', at + 1)) starts.push(at + 1);
    }
    let low = 0;
    let high = starts.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (starts[middle] <= index) low = middle;
      else high = middle - 1;
    }
    return { line: low + 1, column: [...text.slice(starts[low], index)].length + 1 };
  };
}

/**
 * The files below `folder` that a reference scan reads: regular files, not below a pruned folder nor
 * below one of the `excluded` folders. Calls `visit(fsPath)` for each.
 */
function walkSources(folder, excluded, visit) {
  const pending = [folder];
  while (pending.length > 0) {
    const current = pending.pop();
    if (excluded.has(current)) continue;
    let entries;
    try {
      entries = readdirSync(current, { withFileTypes: true });
    } catch {
      continue;
    }
    for (const entry of entries) {
      if (isPrunedName(entry.name)) continue;
      const child = path.join(current, entry.name);
      if (entry.isDirectory()) pending.push(child);
      else if (entry.isFile()) visit(child);
    }
  }
}

// ---- resource roots ------------------------------------------------------------------------------------

/**
 * One resource root: its resource directories with their element files, and the folders in it that the
 * lookup skips (no fixed name, no qualifier name). `elementFiles` is the workspace's map of element files
 * by path, so that a file reached through several roots or products is read once.
 */
export function gatherResourceRoot(tessaly, resource, elementFiles = new Map()) {
  return runSync(resourceRootSteps(tessaly, resource, elementFiles));
}

function* resourceRootSteps(tessaly, resource, elementFiles) {
  const { ResourceDirectory, ElementDirectory, ElementJsonFile } = tessaly;
  const fsPath = resource.getUri().fsPath;
  const root = { fsPath, directories: [], skippedFolders: [], products: [] };
  const foundDirectories = yield [ResourceDirectory, 'findAll', resource];
  // The element folders of every directory, their files, and the entries of the files not read before,
  // each asked for at once.
  const elementFolders = yield [ALL, foundDirectories.map((found) => [ElementDirectory, 'from', found])];
  const withElements = elementFolders.filter(Boolean);
  const fileLists = yield [ALL, withElements.map((elements) => [ElementJsonFile, 'findAll', elements])];
  const filesOf = new Map(withElements.map((elements, i) => [elements, fileLists[i]]));
  const unread = [];
  for (const [i, found] of foundDirectories.entries()) {
    const dirPath = found.getUri().fsPath;
    const qualifiers = found.getQualifiers();
    const fixed = typeof qualifiers === 'string';
    const directory = {
      root,
      name: path.basename(dirPath),
      fsPath: dirPath,
      kind: fixed ? qualifiers : 'qualifier',
      qualifiers: fixed ? [] : qualifiers.map((q) => ({ type: q.qualifier_type, value: q.qualifier_value })),
      elementFiles: [],
    };
    const elements = elementFolders[i];
    if (elements) {
      // In name order, so that "first" and "twice" mean the same on every file system.
      const files = filesOf.get(elements).map((file) => ({ file, key: file.getUri().fsPath }));
      files.sort((a, b) => compareCodePoints(a.key, b.key));
      for (const { file, key } of files) {
        let model = elementFiles.get(key);
        if (!model) {
          model = elementFileModel(file, directory);
          elementFiles.set(key, model);
          unread.push(model);
        }
        directory.elementFiles.push(model);
      }
    }
    root.directories.push(directory);
  }
  const entryLists = yield [ALL, unread.map((model) => [tessaly.ElementJsonFileReference, 'findAll', model.handle])];
  for (const [i, model] of unread.entries()) model.entries = entryLists[i].map((reference) => new Entry(reference, model));
  const known = new Set(root.directories.map((d) => d.name));
  let listing = [];
  try {
    listing = readdirSync(fsPath, { withFileTypes: true });
  } catch {
    // a root that cannot be listed has no folders to report
  }
  for (const entry of listing) {
    if (!entry.isDirectory() || known.has(entry.name) || entry.name.startsWith('.')) continue;
    if (FIXED_DIRECTORIES.has(entry.name) || tessaly.QualifierUtils.analyzeQualifier(entry.name).length > 0) continue;
    root.skippedFolders.push({ name: entry.name, fsPath: path.join(fsPath, entry.name) });
  }
  return root;
}

// ---- projects and modules ------------------------------------------------------------------------------

/** Why `Module.create` gave nothing for a folder, as far as the file system tells. */
export function moduleFailure(folder) {
  let stats;
  try {
    stats = statSync(folder);
  } catch (error) {
    if (error.code === 'ENOENT' || error.code === 'ENOTDIR') return 'its folder does not exist';
    return `its folder cannot be read (${error.code ?? error.message})`;
  }
  if (!stats.isDirectory()) return 'it names a file, not a folder';
  const profile = path.join(folder, 'build-profile.json5');
  try {
    stats = statSync(profile);
  } catch (error) {
    if (error.code === 'ENOENT') return 'it has no build-profile.json5';
    return `its build-profile.json5 cannot be read (${error.code ?? error.message})`;
  }
  if (!stats.isFile()) return 'its build-profile.json5 is not a file';
  // Opened, not read: the file may be large, and whether it can be opened is all that is asked here.
  try {
    closeSync(openSync(profile, 'r'));
  } catch (error) {
    return `its build-profile.json5 cannot be read (${error.code ?? error.message})`;
  }
  return 'its build-profile.json5 is not a JSON5 object with a "targets" array';
}

/** Why a "modules" entry gave no module. */
export function ignoredReason(entry) {
  return entry.srcPath === null ? 'the entry has no "srcPath"' : moduleFailure(entry.fsPath);
}

/**
 * The entries of a project's "modules" list, each matched with the module `Module.findAll` made for it
 * (or null when it made none). `Module.findAll` keeps the order of the list and leaves out the entries
 * that give no module, so the two lists are matched in one pass.
 */
export function moduleEntries(projectPath, profile, modules) {
  const list = Array.isArray(profile?.modules) ? profile.modules : [];
  let next = 0;
  return list.map((item, index) => {
    const object = item !== null && typeof item === 'object' && !Array.isArray(item) ? item : {};
    const srcPath = typeof object.srcPath === 'string' ? object.srcPath : null;
    const name = typeof object.name === 'string' ? object.name : '';
    const fsPath = path.resolve(projectPath, srcPath ?? '');
    let module = null;
    if (next < modules.length && modules[next].getUri().fsPath === fsPath) module = modules[next++];
    return { index, name, srcPath, fsPath, module };
  });
}

/** Line and column in a build profile's text of the `index`-th module entry's srcPath (or of "modules"). */
function locateModuleEntry(content, entry, lines) {
  const modulesAt = content.search(/\bmodules\b/);
  if (modulesAt < 0) return null;
  let at = -1;
  if (entry.srcPath !== null) {
    // The srcPath text in quotes; the n-th time it occurs among the entries with the same text.
    const quoted = new RegExp(`srcPath['"]?\\s*:\\s*(['"])${entry.srcPath.replace(/[\\^$.*+?()[\]{}|]/g, '\\$&')}\\1`, 'g');
    quoted.lastIndex = modulesAt;
    for (let n = 0; n <= entry.sameBefore; n++) {
      const match = quoted.exec(content);
      if (!match) break;
      at = match.index;
    }
  }
  if (at < 0) at = modulesAt;
  const offset = [...content.slice(0, at)].length;
  return lines.locate(offset);
}

/**
 * Reads the whole workspace below `workspace` (a Uri) into the model.
 * @param {{ onProgress?: (counts: object) => void }} [options]
 * @returns {object} the model
 */
export function gatherWorkspace(tessaly, workspace, options = {}) {
  return runSync(workspaceSteps(tessaly, workspace, options));
}

/**
 * The same reading through the asynchronous calls, which leave the JavaScript thread free meanwhile.
 * @returns {Promise<object>} the model
 */
export function gatherWorkspaceAsync(tessaly, workspace, options = {}) {
  return runAsync(workspaceSteps(tessaly, workspace, options));
}

function* workspaceSteps(tessaly, workspace, { onProgress = () => {} }) {
  const { ProjectDetector, Project } = tessaly;
  const reading = newReading(onProgress);
  const projects = [];
  const detector = ProjectDetector.create(workspace.toString());
  for (const project of yield [Project, 'findAll', detector]) {
    projects.push(yield* projectSteps(tessaly, project, reading, new Map()));
    reading.onProgress(reading.counts);
  }
  const { resourceRoots, elementFiles } = reading;
  const { sourceFiles, resourceJson } = sourcesOf(projects.flatMap((p) => p.modules), reading);
  return {
    root: workspace.fsPath,
    uri: workspace.toString(),
    projects,
    resourceRoots,
    elementFiles,
    sourceFiles,
    resourceJson,
  };
}

/** What one reading gathers: resource roots and element files by path, with the counts for progress. */
function newReading(onProgress = () => {}) {
  return {
    counts: { projects: 0, modules: 0, elementFiles: 0, sourceFiles: 0 },
    elementFiles: new Map(),
    resourceRoots: new Map(),
    onProgress,
  };
}

/**
 * One project with its modules. The modules of `kept` (module models by folder) whose folder the list
 * still names are taken as they are, without reading them again.
 */
function* projectSteps(tessaly, project, reading, kept) {
  const { Module } = tessaly;
  const projectPath = project.getUri().fsPath;
  const content = project.getBuildProfileContent();
  const entries = moduleEntries(projectPath, project.getParsedBuildProfile(), yield [Module, 'findAll', project]);
  const projectModel = {
    fsPath: projectPath,
    buildProfile: { fsPath: project.getBuildProfileUri().fsPath, content },
    modules: [],
    ignoredModules: [],
  };
  // The project's instance, for reading it again when its build profile changes.
  Object.defineProperty(projectModel, 'instance', { value: project, writable: true });
  reading.counts.projects += 1;
  let lines = null;
  const seen = new Map();
  for (const entry of entries) {
    entry.sameBefore = seen.get(entry.srcPath) ?? 0;
    seen.set(entry.srcPath, entry.sameBefore + 1);
    if (!entry.module) {
      lines ??= new LineIndex(content);
      projectModel.ignoredModules.push({
        project: projectModel,
        name: entry.name,
        srcPath: entry.srcPath,
        fsPath: entry.fsPath,
        reason: ignoredReason(entry),
        at: locateModuleEntry(content, entry, lines),
      });
      continue;
    }
    const old = kept.get(entry.fsPath);
    if (old && old.listName === entry.name) {
      kept.delete(entry.fsPath);
      old.project = projectModel;
      projectModel.modules.push(old);
      continue;
    }
    projectModel.modules.push(yield* moduleSteps(tessaly, entry.module, entry.name, projectModel, reading));
  }
  return projectModel;
}

/** One module with its products, their resource roots and the element files of those. */
function* moduleSteps(tessaly, module, listName, projectModel, reading) {
  const { Product, Resource } = tessaly;
  const { counts, resourceRoots, elementFiles } = reading;
  const moduleModel = {
    project: projectModel,
    fsPath: module.getUri().fsPath,
    listName,
    profileName: module.getModuleName(),
    name: listName || module.getModuleName(),
    products: [],
  };
  Object.defineProperty(moduleModel, 'instance', { value: module, writable: true });
  counts.modules += 1;
  for (const target of Product.findAll(module)) {
    const product = {
      module: moduleModel,
      name: target.getName(),
      sourceDirectories: target.getSourceDirectories().map((uri) => uri.fsPath),
      resourceRoots: [],
    };
    for (const resource of yield [Resource, 'findAll', target]) {
      const key = resource.getUri().fsPath;
      let root = resourceRoots.get(key);
      if (!root) {
        root = yield* resourceRootSteps(tessaly, resource, elementFiles);
        resourceRoots.set(key, root);
        counts.elementFiles = elementFiles.size;
        reading.onProgress(counts);
      }
      root.products.push(product);
      product.resourceRoots.push(root);
    }
    moduleModel.products.push(product);
  }
  return moduleModel;
}

/**
 * The source files of the products of `modules` (each file once, with the products that compile it),
 * and the JSON files of the resource roots read in `reading` outside their element folders.
 */
function sourcesOf(modules, reading) {
  const { counts, onProgress } = reading;
  const sourceFiles = new Map();
  for (const module of modules) {
    const excluded = new Set(module.products.flatMap((p) => p.resourceRoots.map((r) => r.fsPath)));
    for (const product of module.products) {
      for (const folder of product.sourceDirectories) {
        walkSources(folder, excluded, (fsPath) => {
          let source = sourceFiles.get(fsPath);
          if (source === undefined) {
            source = readSourceFile(fsPath);
            sourceFiles.set(fsPath, source);
            counts.sourceFiles += 1;
            if ((counts.sourceFiles & 255) === 0) onProgress(counts);
          }
          if (source && !source.products.includes(product)) source.products.push(product);
        });
      }
    }
  }
  for (const [key, value] of sourceFiles) if (value === null) sourceFiles.delete(key);
  counts.sourceFiles = sourceFiles.size;

  // JSON files of the resource roots outside element folders (profiles and the like) refer to entries too.
  const resourceJson = new Map();
  for (const root of reading.resourceRoots.values()) {
    for (const directory of root.directories) {
      if (directory.kind === 'rawfile' || directory.kind === 'resfile') continue;
      walkSources(directory.fsPath, new Set([path.join(directory.fsPath, 'element')]), (fsPath) => {
        if (!isJsonSource(fsPath) || resourceJson.has(fsPath)) return;
        const source = readSourceFile(fsPath);
        if (source) resourceJson.set(fsPath, { ...source, products: root.products });
      });
    }
  }
  return { sourceFiles, resourceJson };
}

/**
 * True when the build profile a project or module holds after a reload is the one on disk: a reload
 * keeps the old profile when the new one does not qualify (unreadable, not JSON5, no "targets").
 */
function showsDisk(instance) {
  try {
    return readFileSync(instance.getBuildProfileUri().fsPath, 'utf8') === instance.getBuildProfileContent();
  } catch {
    return false;
  }
}

/**
 * Reads one module of the model again after its build profile changed: `Module.reloadAsync`, then its
 * products, their resource roots and source files. Resolves with the new module model and what was read
 * for it (the caller puts them in place of the old), or null when the new profile does not qualify.
 */
export function reloadModuleAsync(tessaly, moduleModel) {
  return runAsync(
    (function* () {
      const module = moduleModel.instance;
      yield [tessaly.Module, 'reload', module];
      if (!showsDisk(module)) return null;
      const reading = newReading();
      const fresh = yield* moduleSteps(tessaly, module, moduleModel.listName, moduleModel.project, reading);
      return { module: fresh, ...reading, ...sourcesOf([fresh], reading) };
    })(),
  );
}

/**
 * Reads one project of the model again after its build profile changed: `Project.reloadAsync`, then its
 * module list. Modules the list still names are kept as they are; only added ones are read. Resolves
 * with the new project model, the modules it no longer has, and what was read for the added ones, or
 * null when the new profile does not qualify.
 */
export function reloadProjectAsync(tessaly, projectModel) {
  return runAsync(
    (function* () {
      const project = projectModel.instance;
      yield [tessaly.Project, 'reload', project];
      if (!showsDisk(project)) return null;
      const reading = newReading();
      const kept = new Map(projectModel.modules.map((m) => [m.fsPath, m]));
      const fresh = yield* projectSteps(tessaly, project, reading, kept);
      const added = fresh.modules.filter((m) => !projectModel.modules.includes(m));
      return { project: fresh, removed: [...kept.values()], added, ...reading, ...sourcesOf(added, reading) };
    })(),
  );
}
