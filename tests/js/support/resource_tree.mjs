// Temporary workspaces for the resource and element tests: one project with one module whose build
// targets a test chooses, and helpers to lay out resource folders, element files and links inside it.
//
// The tree lives under the system's temporary folder (real path, so links inside it compare equal;
// where Windows is emulated, below Z:\tmp, where the host can make links: ./links.mjs) and is removed
// when the test that made it ends.
import fs from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { removeTree, symlink, tempBase } from './links.mjs';
import tessaly from './load.mjs';

const { ProjectDetector, Project, Module, Product, Resource, ResourceDirectory, ElementDirectory } = tessaly;

export class ResourceTree {
  constructor(t) {
    this.root = fs.realpathSync(fs.mkdtempSync(path.join(tempBase(), 'tessaly-res-')));
    // Whether a link was made: where Windows is emulated, only the host can remove a tree with links.
    this.linked = false;
    if (t) t.after(() => this.dispose());
  }

  /** Absolute path of `parts` joined below the root. */
  path(...parts) {
    return path.join(this.root, ...parts);
  }

  /** Raw path bytes of `rel` below the root followed by `tail` (bytes that need not be UTF-8). */
  bytes(rel, tail) {
    return Buffer.concat([Buffer.from(path.join(this.root, rel) + '/'), Buffer.from(tail)]);
  }

  mkdir(rel) {
    const full = this.path(rel);
    fs.mkdirSync(full, { recursive: true });
    return full;
  }

  /** Writes `content` (string or Buffer) at `rel`, making the parent folders. */
  write(rel, content) {
    const full = this.path(rel);
    fs.mkdirSync(path.dirname(full), { recursive: true });
    fs.writeFileSync(full, content);
    return full;
  }

  /**
   * A symbolic link at `rel` pointing to `target` (absolute, or relative to the link's folder); `type`
   * ('file' or 'dir') says what it is for where Windows asks, by default what `target` is now.
   */
  symlink(target, rel, { type } = {}) {
    const full = this.path(rel);
    fs.mkdirSync(path.dirname(full), { recursive: true });
    symlink(target, full, { type });
    this.linked = true;
    return full;
  }

  /** A FIFO at `rel`; mkfifo(1) is part of coreutils. */
  fifo(rel) {
    const full = this.path(rel);
    fs.mkdirSync(path.dirname(full), { recursive: true });
    const made = spawnSync('mkfifo', [full]);
    if (made.status !== 0) throw new Error(`mkfifo ${full} failed: ${made.stderr}`);
    return full;
  }

  remove(rel) {
    removeTree(this.path(rel), { links: this.linked });
  }

  dispose() {
    // Folders a test made unreadable must be opened up again before they can be removed.
    const open = (dir) => {
      try {
        fs.chmodSync(dir, 0o755);
        for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
          if (entry.isDirectory()) open(path.join(dir, entry.name));
        }
      } catch {
        // gone already
      }
    };
    open(this.root);
    removeTree(this.root, { links: this.linked });
  }
}

/**
 * A project at <root>/ws/app with the module folder <root>/ws/app/entry, built down to its products.
 * `targets` is the module build profile's "targets" array (written as JSON text).
 */
export function workspace(t, { targets = [{ name: 'default' }] } = {}) {
  const tree = new ResourceTree(t);
  tree.write('ws/app/build-profile.json5', "{ app: {}, modules: [{ srcPath: './entry' }] }\n");
  const moduleDir = tree.mkdir('ws/app/entry');
  const writeTargets = (list) => tree.write('ws/app/entry/build-profile.json5', JSON.stringify({ targets: list }));
  writeTargets(targets);
  const detector = ProjectDetector.create(`file://${tree.path('ws')}`);
  const [project] = Project.findAll(detector);
  const [module] = Module.findAll(project);
  const products = Product.findAll(module);
  return {
    tree,
    detector,
    project,
    module,
    products,
    product: products[0],
    moduleDir,
    /** Rewrites the module's targets and reloads the module in place. */
    retarget(list) {
      writeTargets(list);
      Module.reload(module);
    },
    /** The conventional resource root of the "default" target, below the module folder. */
    mainResources: path.join(moduleDir, 'src/main/resources'),
  };
}

/**
 * A workspace whose conventional resource root holds base/element; gives the chain down to the
 * ElementDirectory. `elementRel` is the element folder relative to the tree root.
 */
export function elementWorkspace(t) {
  const ws = workspace(t);
  const elementRel = 'ws/app/entry/src/main/resources/base/element';
  const elementPath = ws.tree.mkdir(elementRel);
  const [resource] = Resource.findAll(ws.product);
  const resourceDirectory = ResourceDirectory.findAll(resource).find((d) => d.getQualifiers() === 'base');
  const elementDirectory = ElementDirectory.from(resourceDirectory);
  return { ...ws, resource, resourceDirectory, elementDirectory, elementRel, elementPath };
}

/**
 * runChild options for a child over `tree` that runs as the user 65534 when this process is root (so
 * that it cannot read what that user may not), else as this same user: every folder from / down to the
 * tree root must be searchable by it. The child's environment names the tree root (TESSALY_ROOT).
 */
export function unprivilegedOver(tree) {
  if (process.getuid() === 0) fs.chmodSync(tree.root, 0o755);
  return { unprivileged: true, env: { TESSALY_ROOT: tree.root } };
}

