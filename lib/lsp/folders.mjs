// Where the language server's folders lie: the names that the project search skips, which folder a
// watcher of another one sees into, and the project that encloses a folder which holds none itself.
import { isFile } from '../read_file.mjs';
import path from 'node:path';

/** Names no walk of the model enters: dependency folders and hidden entries. */
export function isPrunedName(name) {
  return name === 'node_modules' || name === 'oh_modules' || name.startsWith('.');
}

/** Whether `fsPath` lies at or below a pruned name under `root` (the names of `root` itself do not count). */
export function prunedBelow(root, fsPath) {
  const relative = path.relative(root, fsPath);
  if (relative === '') return false;
  const names = relative.split(path.sep);
  return names[0] !== '..' && names.some(isPrunedName);
}

/** Whether a walk of `root` sees into `folder`: it is `root`, or lies below it and below no pruned name. */
export function covers(root, folder) {
  if (folder === root) return true;
  const relative = path.relative(root, folder);
  return relative !== '' && !relative.startsWith(`..${path.sep}`) && relative !== '..' && !prunedBelow(root, folder);
}

/**
 * The nearest folder above `fsPath` whose build-profile.json5 is a project's (the module decides:
 * a JSON5 object with an "app" member and a "modules" array), or null. The walk stops at the file-system
 * root and at a folder that the project search skips (node_modules, oh_modules, hidden): a project
 * above such a folder does not see what lies inside it.
 */
export function enclosingProject(tessaly, fsPath) {
  const { ProjectDetector, Project, Uri } = tessaly;
  for (let folder = path.resolve(fsPath); !isPrunedName(path.basename(folder)); ) {
    const parent = path.dirname(folder);
    if (parent === folder) return null;
    if (isFile(path.join(parent, 'build-profile.json5'))) {
      const uri = Uri.file(parent).toString();
      if (Project.create(ProjectDetector.create(uri), uri) !== null) return parent;
    }
    folder = parent;
  }
  return null;
}
