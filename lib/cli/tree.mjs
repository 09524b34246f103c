// Renders the scan document (workspace.mjs) as an indented tree for people.
import { safeText } from './terminal.mjs';

const CODES = { bold: 1, dim: 2, underline: 4, red: 31, green: 32, yellow: 33, magenta: 35, cyan: 36 };

/** @param {boolean} enabled whether ANSI colours may be written */
export function palette(enabled) {
  const paint = (code) => (enabled ? (text) => `\u001b[${code}m${text}\u001b[0m` : (text) => text);
  return Object.fromEntries(Object.entries(CODES).map(([name, code]) => [name, paint(code)]));
}

function plural(count, one, many) {
  return `${count} ${count === 1 ? one : many}`;
}

export function summary(totals) {
  return [
    plural(totals.projects, 'project', 'projects'),
    plural(totals.modules, 'module', 'modules'),
    plural(totals.products, 'product', 'products'),
    plural(totals.resourceDirectories, 'resource directory', 'resource directories'),
    plural(totals.elementFiles, 'element file', 'element files'),
    plural(totals.entries, 'entry', 'entries'),
  ].join(', ');
}

/** A copy of a value with every string in it made safe for a terminal. */
function terminalSafe(value) {
  if (typeof value === 'string') return safeText(value);
  if (Array.isArray(value)) return value.map(terminalSafe);
  if (value !== null && typeof value === 'object') {
    return Object.fromEntries(Object.entries(value).map(([key, item]) => [key, terminalSafe(item)]));
  }
  return value;
}

/** Turns the document into nodes { label, children }. */
function nodes(document, c) {
  const missing = (folder) => (folder.exists ? '' : ` ${c.red('(missing)')}`);
  const named = (name) => name || c.dim('(unnamed)');

  const directory = (d) => ({
    label:
      c.yellow(d.name) +
      (d.qualifiers.length ? `  ${c.dim(d.qualifiers.map((q) => `${q.type}=${q.value}`).join(' '))}` : ''),
    children: [
      ...d.elementFiles.map((f) => ({
        label: `${f.name}  ${c.dim(f.unreadable ? c.red('(not UTF-8 text)') : plural(f.entries, 'entry', 'entries'))}`,
        children: [],
      })),
      ...(d.files ? [{ label: c.dim(plural(d.files, 'file resource', 'file resources')), children: [] }] : []),
    ],
  });

  const product = (p) => ({
    label: `product ${c.green(named(p.name))}`,
    children: [
      ...p.sourceDirectories.map((s) => ({ label: `source    ${s.path}${missing(s)}`, children: [] })),
      ...p.resourceDirectories.map((r) => ({
        label: `resources ${r.path}${missing(r)}`,
        children: (p.resources.find((resource) => resource.uri === r.uri)?.directories ?? []).map(directory),
      })),
    ],
  });

  return document.projects.map((project) => ({
    label: `project ${c.bold(project.path)}`,
    children: [
      ...project.modules.map((m) => ({
        label:
          `module ${c.cyan(named(m.name))}  ${c.dim(m.path)}` +
          (m.profileName && m.profileName !== m.name ? c.dim(`  (profile name ${m.profileName})`) : '') +
          (m.targets === false ? c.dim('  (no targets: the default target)') : '') +
          (m.dependencies?.length ? c.dim(`  (depends on ${m.dependencies.join(', ')})`) : ''),
        children: m.products.map(product),
      })),
      ...(project.appScope
        ? [
            {
              label: `AppScope  ${c.dim(project.appScope.path)}`,
              children: project.appScope.resources.map((r) => ({
                label: `resources ${r.path}`,
                children: r.directories.map(directory),
              })),
            },
          ]
        : []),
      ...project.ignoredModules.map((m) => ({
        label: `module ${c.cyan(named(m.name))}  ${c.dim(m.srcPath === null ? '(no srcPath)' : m.path)}  ${c.red(`(not loaded: ${m.reason})`)}`,
        children: [],
      })),
    ],
  }));
}

/**
 * @param {object} document the scan document
 * @param {{ colours: boolean }} options
 * @returns {string} the tree, one line per node, ending with a summary line
 */
export function renderTree(document, { colours }) {
  const c = palette(colours);
  // Every name and path in the document comes from disk: made safe for a terminal before it is drawn.
  document = terminalSafe(document);
  const lines = [c.bold(document.workspace.path)];
  const walk = (children, prefix) => {
    children.forEach((node, index) => {
      const last = index === children.length - 1;
      lines.push(`${c.dim(prefix + (last ? '└── ' : '├── '))}${node.label}`);
      walk(node.children, prefix + (last ? '    ' : '│   '));
    });
  };
  walk(nodes(document, c), '');
  lines.push(summary(document.totals));
  return `${lines.join('\n')}\n`;
}
