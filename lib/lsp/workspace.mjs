// One workspace folder of the language server: the check model of the folder (projects, products,
// resource roots, element files with their entries, source files with their references), kept up to
// date one piece at a time, and the lookups that completion, definition, hover and references need.
//
// Everything on disk is read through the module's own classes and the check library's gathering; an
// element file that is open with unsaved changes is searched by the module too, in the editor's text.
import { createRequire } from 'node:module';
import { isFile } from '../read_file.mjs';
import path from 'node:path';
import {
  check,
  findReferences,
  gatherResourceRoot,
  gatherWorkspace,
  gatherWorkspaceAsync,
  readElementFile,
  readSourceFile,
  refreshElementFile,
  reloadModuleAsync,
  reloadProjectAsync,
} from '../check/index.mjs';
import { indexLocator, isJsonSource, linkViews, textElementFile } from '../check/model.mjs';

const { entriesOfText } = createRequire(import.meta.url)('../internal.cjs');

const keyOf = (type, name) => `${type}:${name}`;

/** Text for a Markdown table cell or line: Markdown's own characters escaped, line breaks as spaces. */
export const markdownCell = (text) => text.replace(/[\\|`*_[\]<>]/g, '\\$&').replace(/\r?\n|\r/g, ' ');


/** What a definition holds, as people read it: the entry's value, or the file's name. */
export const definitionText = (definition) =>
  definition.resource ? path.basename(definition.resource.fsPath) : definition.entry.text;

/** A number for each product, so that a set of products can be a key. */
const productIds = new WeakMap();
let nextProductId = 1;
const productId = (product) => {
  if (!productIds.has(product)) productIds.set(product, nextProductId++);
  return productIds.get(product);
};

/** True when `fsPath` is `folder` or lies below it (paths of this system: "\\" separates on Windows). */
export function isWithin(fsPath, folder) {
  return fsPath === folder || fsPath.startsWith(folder.endsWith(path.sep) ? folder : `${folder}${path.sep}`);
}

export class Workspace {
  /**
   * @param {object} tessaly the loaded module
   * @param {string} fsPath the workspace folder
   */
  constructor(tessaly, fsPath) {
    this.tessaly = tessaly;
    this.fsPath = fsPath;
    this.uri = tessaly.Uri.file(fsPath);
    this.model = null;
    /** Per product: Map key → definitions, base directories first. */
    this.definitionCache = new WeakMap();
    /** Completion items by products and type, in name order, made again after a change. */
    this.completionCache = new Map();
    /** Map key → references of the whole folder, made again after a change. */
    this.referenceIndex = null;
    /** The check findings by the path they are located at. */
    this.findings = new Map();
    /** What changed since the last check: resource roots, source files, or everything. */
    this.scope = { full: true, roots: new Set(), sources: new Set() };
    /** Counts the changes of the definitions, so that an index made of them knows when it is stale. */
    this.generation = 0;
  }

  /**
   * Reads the whole folder through the module's asynchronous calls: the file reading and parsing run on
   * the module's thread pool, and this thread takes the other messages meanwhile.
   */
  async build() {
    this.model = await gatherWorkspaceAsync(this.tessaly, this.uri);
    this.scope.full = true;
    this.changed();
  }

  /**
   * Runs the check rules over what changed since the last run and returns the paths whose findings may
   * have changed. The rules read nothing but the model they are given, so a change is checked on the
   * part of the model it can touch: for a resource root, every root of the products that see it with
   * the source files of those products; for a source file, that file. Findings located elsewhere cannot
   * change, apart from those of build profiles, which only a change of a project (checked whole) moves.
   */
  recheck() {
    const { scope } = this;
    this.scope = { full: false, roots: new Set(), sources: new Set() };
    const touched = new Set();
    if (scope.full) {
      for (const fsPath of this.findings.keys()) touched.add(fsPath);
      this.findings = new Map();
      this.record(check(this.tessaly, this.model), touched);
      return touched;
    }
    if (scope.roots.size === 0 && scope.sources.size === 0) return touched;
    // A changed root touches the products that own or see it, and every root those products see.
    const roots = new Set();
    for (const root of scope.roots) {
      roots.add(root);
      for (const product of [...root.products, ...(root.viewers ?? [])]) {
        for (const seen of product.visibleRoots ?? product.resourceRoots) roots.add(seen);
      }
    }
    const products = new Set([...roots].flatMap((root) => [...root.products, ...(root.viewers ?? [])]));
    const owned = (fsPath, source) =>
      scope.sources.has(fsPath) || (source !== undefined && source.products.some((p) => products.has(p)));
    const part = {
      ...this.model,
      projects: [],
      resourceRoots: new Map([...roots].map((root) => [root.fsPath, root])),
      elementFiles: new Map([...this.model.elementFiles].filter(([, file]) => roots.has(file.directory?.root))),
      sourceFiles: new Map([...this.model.sourceFiles].filter(([fsPath, source]) => owned(fsPath, source))),
      resourceJson: new Map([...this.model.resourceJson].filter(([fsPath, source]) => owned(fsPath, source))),
    };
    const mine = (fsPath) =>
      scope.sources.has(fsPath) ||
      part.sourceFiles.has(fsPath) ||
      part.resourceJson.has(fsPath) ||
      [...roots].some((root) => isWithin(fsPath, root.fsPath)) ||
      [...scope.roots].some((root) => isWithin(fsPath, root.fsPath));
    for (const fsPath of [...this.findings.keys()]) {
      if (!mine(fsPath)) continue;
      touched.add(fsPath);
      this.findings.delete(fsPath);
    }
    this.record(check(this.tessaly, part), touched);
    return touched;
  }

  record(findings, touched) {
    for (const finding of findings) {
      const { fsPath } = finding.location;
      let list = this.findings.get(fsPath);
      if (!list) this.findings.set(fsPath, (list = []));
      list.push(finding);
      touched.add(fsPath);
    }
  }

  changed(products = null) {
    this.generation++;
    this.referenceIndex = null;
    this.completionCache.clear();
    if (products === null) {
      this.definitionCache = new WeakMap();
      return;
    }
    // What a product sees may be another product's: each that sees a changed root is made again.
    for (const product of products) {
      this.definitionCache.delete(product);
      for (const root of product.resourceRoots) for (const viewer of root.viewers ?? []) this.definitionCache.delete(viewer);
    }
  }

  // ---- what a file is --------------------------------------------------------------------------------

  *products() {
    for (const project of this.model.projects) {
      for (const module of project.modules) yield* module.products;
      if (project.appScope) yield* project.appScope.products;
    }
  }

  /** The products whose source folders hold the file, or whose resource roots do. */
  productsOf(fsPath) {
    const element = this.model.elementFiles.get(fsPath);
    if (element?.directory) return element.directory.root.products;
    const source = this.model.sourceFiles.get(fsPath) ?? this.model.resourceJson.get(fsPath);
    if (source) return source.products;
    const found = [];
    for (const product of this.products()) {
      if (product.sourceDirectories.some((folder) => isWithin(fsPath, folder))) found.push(product);
      else if (product.resourceRoots.some((root) => isWithin(fsPath, root.fsPath))) found.push(product);
    }
    return found;
  }

  /** The resource root that holds a path, or null. */
  rootOf(fsPath) {
    for (const root of this.model.resourceRoots.values()) if (isWithin(fsPath, root.fsPath)) return root;
    return null;
  }

  /** The text the model holds for a file, or null when it holds none. */
  textOf(fsPath) {
    const element = this.model.elementFiles.get(fsPath);
    if (element) return element.content;
    const source = this.model.sourceFiles.get(fsPath) ?? this.model.resourceJson.get(fsPath);
    if (source) return source.text;
    for (const project of this.model.projects) {
      if (project.buildProfile.fsPath === fsPath) return project.buildProfile.content;
    }
    return null;
  }

  // ---- lookups ---------------------------------------------------------------------------------------

  /**
   * Every definition a product sees: `byKey` maps `type:name`, `byType` maps a type to its names, each
   * to the list of { file, entry, directory } (an element entry) or { file, resource, directory } (a
   * file resource: `file.fsPath` is the file), in the order the product sees its roots (its own, then
   * its dependencies', then AppScope), in each root the base directory first, then the others by name.
   */
  definitionsOf(product) {
    let found = this.definitionCache.get(product);
    if (found) return found;
    found = { byKey: new Map(), byType: new Map() };
    const add = (type, name, definition) => {
      const key = keyOf(type, name);
      let list = found.byKey.get(key);
      if (!list) {
        found.byKey.set(key, (list = []));
        let names = found.byType.get(type);
        if (!names) found.byType.set(type, (names = new Map()));
        names.set(name, list);
      }
      list.push(definition);
    };
    for (const root of product.visibleRoots ?? product.resourceRoots) {
      const ordered = [
        ...root.directories.filter((d) => d.kind === 'base'),
        ...root.directories.filter((d) => d.kind !== 'base').sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0)),
      ];
      for (const directory of ordered) {
        for (const file of directory.elementFiles) {
          for (const entry of file.entries) add(entry.type, entry.name, { file, entry, directory });
        }
        for (const resource of directory.files ?? []) {
          add(resource.type, resource.name, { file: { fsPath: resource.fsPath }, resource, directory });
        }
      }
    }
    this.definitionCache.set(product, found);
    return found;
  }

  /** The definitions of one key that any of `products` sees, each once, base directories first. */
  definitions(products, type, name) {
    const key = keyOf(type, name);
    const seen = new Set();
    const found = [];
    for (const product of products) {
      for (const definition of this.definitionsOf(product).byKey.get(key) ?? []) {
        const id = `${definition.file.fsPath}\0${definition.entry?.nameStart ?? 0}`;
        if (seen.has(id)) continue;
        seen.add(id);
        found.push(definition);
      }
    }
    const base = found.filter((d) => d.directory.kind === 'base');
    return base.length === found.length ? found : [...base, ...found.filter((d) => d.directory.kind !== 'base')];
  }

  /**
   * The completion items of the names of one type that any of `products` sees, in name order: the label,
   * the base value as detail, the values of the other directories as documentation, and `lower`, the
   * label in lower case for filtering.
   */
  completionItems(products, type) {
    const key = `${products.map(productId).join(',')}:${type}`;
    let items = this.completionCache.get(key);
    if (items) return items;
    const names = new Set();
    for (const product of products) for (const name of this.definitionsOf(product).byType.get(type)?.keys() ?? []) names.add(name);
    items = [...names].sort().map((name) => {
      const definitions = this.definitions(products, type, name);
      const base = definitions.find((d) => d.directory.kind === 'base') ?? definitions[0];
      const others = definitions.filter((d) => d !== base);
      const item = {
        label: name,
        lower: name.toLowerCase(),
        kind: base.resource ? 'file' : 'value',
        detail: base.directory.kind === 'base' ? definitionText(base) : `${definitionText(base)} (${base.directory.name})`,
      };
      if (others.length > 0) {
        item.documentation = others.map((d) => `\`${d.directory.name}\`: ${markdownCell(definitionText(d))}`).join('  \n');
      }
      return item;
    });
    this.completionCache.set(key, items);
    return items;
  }

  /**
   * Every reference of the folder by `type:name`: { fsPath, text, start, end } with UTF-16 indexes
   * into `text` (source files), or { fsPath, content, startCodePoint, endCodePoint } (element values
   * that are a whole reference, "$color:accent").
   */
  references() {
    if (this.referenceIndex) return this.referenceIndex;
    const index = new Map();
    const add = (key, location) => {
      let list = index.get(key);
      if (!list) index.set(key, (list = []));
      list.push(location);
    };
    for (const sources of [this.model.sourceFiles, this.model.resourceJson]) {
      for (const source of sources.values()) {
        for (const r of source.references) {
          add(keyOf(r.type, r.name), { fsPath: source.fsPath, start: r.index, end: r.index + r.length });
        }
      }
    }
    for (const file of this.model.elementFiles.values()) {
      for (const entry of file.entries) {
        if (!entry.isString || !entry.value.startsWith('$')) continue;
        const [whole] = findReferences(entry.value, true);
        if (!whole || whole.index !== 0 || whole.length !== entry.value.length) continue;
        // The value token without its quotation marks.
        add(keyOf(whole.type, whole.name), {
          fsPath: file.fsPath,
          startCodePoint: entry.valueStart + 1,
          endCodePoint: entry.valueEnd - 1,
        });
      }
    }
    this.referenceIndex = index;
    return index;
  }

  // ---- updates ---------------------------------------------------------------------------------------

  /** The Resource instance of a resource root of the model, or null when its products are gone. */
  resource(root) {
    const { ProjectDetector, Project, Module, Product, Resource } = this.tessaly;
    // The root's own Resource lists its folder whatever became of the product it was made for.
    if (root.instance) return root.instance;
    for (const product of root.products) {
      const moduleModel = product.module;
      const detector = ProjectDetector.create(this.uri.toString());
      const project = Project.create(detector, moduleModel.project.fsPath);
      const module = project && Module.create(project, moduleModel.fsPath);
      const target = module && Product.findAll(module).find((p) => p.getName() === product.name);
      const resource = target && Resource.create(target, root.fsPath);
      if (resource) return resource;
    }
    return null;
  }

  /**
   * Reads one element file again, from `text` when the editor holds unsaved changes, else from disk (its
   * ElementJsonFile is reloaded in place). Returns false when the file is no longer a file of the model
   * (then its root is listed again).
   */
  refreshElementFile(fsPath, text = null) {
    const old = this.model.elementFiles.get(fsPath);
    if (!old) return false;
    let fresh;
    if (text === null) {
      if (!isFile(fsPath)) return false;
      fresh = refreshElementFile(this.tessaly, this.model, fsPath);
    } else {
      // The module searches the editor's text itself; the entries are put in the place of the file's.
      if (typeof entriesOfText !== 'function') return false;
      fresh = textElementFile(old.handle, old.directory, fsPath, text, entriesOfText(text));
      this.model.elementFiles.set(fsPath, fresh);
      const list = old.directory?.elementFiles;
      if (list && list.includes(old)) list.splice(list.indexOf(old), 1, fresh);
    }
    if (!fresh) return false;
    if (old.directory) {
      this.scope.roots.add(old.directory.root);
      this.changed(old.directory.root.products);
    } else {
      this.changed();
    }
    return true;
  }

  /** Lists one resource root again: its resource directories and element files. */
  refreshRoot(root) {
    const resource = this.resource(root);
    for (const [fsPath, file] of this.model.elementFiles) {
      if (file.directory?.root === root) this.model.elementFiles.delete(fsPath);
    }
    const fresh = resource
      ? gatherResourceRoot(this.tessaly, resource, this.model.elementFiles, root.kind)
      : { fsPath: root.fsPath, kind: root.kind, directories: [], skippedFolders: [], products: [], viewers: [] };
    fresh.products = root.products;
    for (const product of root.products) {
      product.resourceRoots = product.resourceRoots.map((r) => (r === root ? fresh : r));
    }
    this.model.resourceRoots.set(root.fsPath, fresh);
    const viewers = root.viewers ?? [];
    linkViews(this.model);
    this.scope.roots.delete(root);
    this.scope.roots.add(fresh);
    this.changed([...root.products, ...viewers]);
  }

  /** Reads one source file again (from `text` when given); a file that is no longer text leaves the model. */
  refreshSourceFile(fsPath, text = null) {
    const root = this.rootOf(fsPath);
    const map = root ? this.model.resourceJson : this.model.sourceFiles;
    if (root) {
      // JSON files of the resource directories, outside their element folders and the raw folders.
      const [first, second] = path.relative(root.fsPath, fsPath).split(path.sep);
      if (!isJsonSource(fsPath) || second === 'element' || first === 'rawfile' || first === 'resfile') return;
    }
    const products = root ? root.products : this.productsOf(fsPath);
    if (products.length === 0) {
      map.delete(fsPath);
      this.scope.sources.add(fsPath);
      return;
    }
    let source;
    if (text === null) source = readSourceFile(fsPath);
    else {
      const json = isJsonSource(fsPath);
      source = { fsPath, json, text, references: findReferences(text, json), locate: indexLocator(text) };
    }
    if (source) map.set(fsPath, { ...source, products: [...products] });
    else map.delete(fsPath);
    this.scope.sources.add(fsPath);
    this.referenceIndex = null;
  }

  /**
   * Reads again what a changed build profile describes: the module whose folder holds it (its products,
   * their resource roots and source files), or the project whose folder holds it (its module list; the
   * modules it still lists are kept). A profile of neither kind is read with its folder as a new
   * project, and so is the project of a profile that no longer qualifies (the reload keeps the old one,
   * but the module or project is then ignored, which the project's reading reports). Returns what was
   * read, for the log.
   */
  async refreshProfile(profilePath) {
    const folder = path.dirname(profilePath);
    for (const project of this.model.projects) {
      if (project.fsPath === folder && project.instance) {
        const fresh = await reloadProjectAsync(this.tessaly, project);
        if (fresh === null) break;
        this.replace(new Set(fresh.removed), fresh);
        this.model.projects = this.model.projects.map((p) => (p === project ? fresh.project : p));
        this.relink();
        const names = (list) => list.map((m) => m.name).join(', ') || 'none';
        return `project ${folder} read again (modules added: ${names(fresh.added)}; removed: ${names(fresh.removed)})`;
      }
      const module = project.modules.find((m) => m.fsPath === folder);
      if (module && module.instance) {
        const fresh = await reloadModuleAsync(this.tessaly, module);
        if (fresh === null) break;
        this.replace(new Set([module]), fresh);
        project.modules = project.modules.map((m) => (m === module ? fresh.module : m));
        this.relink();
        return `module ${module.name} read again (${fresh.module.products.length} products)`;
      }
    }
    this.refreshProject(profilePath);
    return 'project read again';
  }

  /**
   * Takes the products of the modules `gone` out of the model and puts in what `fresh` read (resource
   * roots, element files, source files, resource JSON files). A root that a product elsewhere still
   * lists stays; one that only the gone products listed goes with its element files.
   */
  replace(gone, fresh) {
    const model = this.model;
    const goneProducts = new Set();
    for (const module of gone) for (const p of module.products) goneProducts.add(p);
    const keep = (products) => products.filter((p) => !goneProducts.has(p));
    for (const [fsPath, root] of model.resourceRoots) {
      const left = keep(root.products);
      if (left.length === root.products.length) continue;
      if (left.length > 0) {
        root.products.splice(0, root.products.length, ...left);
        continue;
      }
      model.resourceRoots.delete(fsPath);
      for (const [file, element] of model.elementFiles) if (element.directory?.root === root) model.elementFiles.delete(file);
    }
    for (const map of [model.sourceFiles, model.resourceJson]) {
      for (const [fsPath, source] of map) {
        const left = keep(source.products);
        if (left.length === 0) map.delete(fsPath);
        else if (left.length !== source.products.length) source.products = left;
      }
    }
    for (const [fsPath, root] of fresh.resourceRoots) {
      const shared = model.resourceRoots.get(fsPath);
      if (shared) {
        // A root that another product also lists: one model, every product on it.
        for (const product of root.products) {
          product.resourceRoots = product.resourceRoots.map((r) => (r === root ? shared : r));
          shared.products.push(product);
        }
        continue;
      }
      model.resourceRoots.set(fsPath, root);
    }
    for (const [fsPath, file] of fresh.elementFiles) if (!model.elementFiles.has(fsPath)) model.elementFiles.set(fsPath, file);
    for (const [fsPath, source] of fresh.sourceFiles) {
      const old = model.sourceFiles.get(fsPath);
      // A file that a product outside the read part also compiles keeps those products.
      if (old) source.products = [...old.products, ...source.products.filter((p) => !old.products.includes(p))];
      model.sourceFiles.set(fsPath, source);
    }
    for (const [fsPath, source] of fresh.resourceJson) model.resourceJson.set(fsPath, source);
    this.scope.full = true;
    this.referenceIndex = null;
  }

  /** Puts together again what every product sees, after modules or projects were read again. */
  relink() {
    linkViews(this.model);
    this.changed();
  }

  /**
   * Reads a folder holding a build profile outside every known project again with the synchronous
   * gathering, and puts the projects found in place of those below it.
   */
  refreshProject(profilePath) {
    const folder = path.dirname(profilePath);
    const owner = this.model.projects
      .filter((p) => isWithin(folder, p.fsPath))
      .sort((a, b) => a.fsPath.length - b.fsPath.length)[0];
    const top = owner ? owner.fsPath : folder;
    const fresh = gatherWorkspace(this.tessaly, this.tessaly.Uri.file(top));
    const gone = new Set(this.model.projects.filter((p) => isWithin(p.fsPath, top)));
    this.replace(new Set([...gone].flatMap((p) => [...p.modules, ...(p.appScope ? [p.appScope] : [])])), fresh);
    this.model.projects = [...this.model.projects.filter((p) => !gone.has(p)), ...fresh.projects];
    this.relink();
  }

  /**
   * Brings the model up to date with one changed, created or deleted path (`text` when the editor holds
   * the file's unsaved text). Returns what was done, for the log; for a build profile, a promise of it,
   * since the module or project is read again through the asynchronous calls.
   */
  update(fsPath, text = null) {
    const root = this.rootOf(fsPath);
    const relative = root ? path.relative(root.fsPath, fsPath).split(path.sep) : [];
    if (text !== null) {
      // The editor's text: only the file itself is read again. What lists files (a new element file, a
      // build profile) is read from disk when the file is saved.
      if (this.model.elementFiles.has(fsPath)) return this.refreshElementFile(fsPath, text) ? 'element file read' : null;
      if (path.basename(fsPath) === 'build-profile.json5' || relative[1] === 'element') return null;
      if (root || this.productsOf(fsPath).length > 0 || this.model.sourceFiles.has(fsPath)) {
        this.refreshSourceFile(fsPath, text);
        return 'source file read';
      }
      return null;
    }
    if (path.basename(fsPath) === 'build-profile.json5') return this.refreshProfile(fsPath);
    if (this.model.elementFiles.has(fsPath) && this.refreshElementFile(fsPath)) return 'element file read again';
    if (root) {
      // A folder or file right below the root or in an element folder: the listing changed.
      const inElementFolder = relative.length === 3 && relative[1] === 'element';
      if (relative.length <= 2 || inElementFolder || this.model.elementFiles.has(fsPath)) {
        this.refreshRoot(root);
        return 'resource root listed again';
      }
      this.refreshSourceFile(fsPath);
      return 'resource JSON file read again';
    }
    if (this.productsOf(fsPath).length > 0 || this.model.sourceFiles.has(fsPath)) {
      this.refreshSourceFile(fsPath);
      return 'source file read again';
    }
    return null;
  }
}
