// The `tessaly` command line: argument parsing, help texts, exit codes, and the two commands.
//
// Exit codes: 0 success, 1 failure (a folder that cannot be scanned, a module that cannot be loaded),
// 2 usage error (unknown command or option, a missing option value, too many folders).
import { createRequire } from 'node:module';
import { statSync } from 'node:fs';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { LineIndex } from './positions.mjs';
import { renderTree } from './tree.mjs';
import { scanWorkspace } from './workspace.mjs';

const require = createRequire(import.meta.url);

const HELP = {
  main: `Usage: tessaly <command> [options]

Reads a workspace of application projects: its projects, modules, products,
resource directories with their qualifiers, and the entries of element files.

Commands:
  scan [folder]   print the workspace as a tree (or as JSON with --json)
  refs [folder]   list element entries as file:line:column with their references

Options:
  -h, --help      show this help; \`tessaly <command> --help\` shows a command's help
  -v, --version   print the version

The folder is a path or a file: URI and defaults to the current directory.
`,
  scan: `Usage: tessaly scan [folder] [--json]

Prints the projects under the folder with their modules, each module's products
with their source and resource folders, the resource directories with their
qualifiers, and the element files with the number of entries in each.

Options:
  --json          print one JSON document instead of the tree
  -h, --help      show this help

The folder is a path or a file: URI and defaults to the current directory.
Colours are used only when stdout is a terminal and NO_COLOR is not set.
`,
  refs: `Usage: tessaly refs [folder] [--name NAME]... [--type TYPE]... [--json]

Lists every named entry of the element files under the folder as
  file:line:column  app.<type>.<name>  $<type>:<name>
where line and column (1-based, counted in characters) locate the entry's name.

Options:
  --name NAME     only entries with this name (may be repeated)
  --type TYPE     only entries of this element type, such as string or color
                  (may be repeated)
  --json          print one JSON array instead of lines
  -h, --help      show this help

The folder is a path or a file: URI and defaults to the current directory.
`,
};

class UsageError extends Error {
  constructor(message, command) {
    super(message);
    this.command = command;
  }
}

class Failure extends Error {}

function parse(command, args, options) {
  try {
    return parseArgs({ args, options: { ...options, help: { type: 'boolean', short: 'h' } }, allowPositionals: true });
  } catch (error) {
    if (typeof error.code === 'string' && error.code.startsWith('ERR_PARSE_ARGS_')) {
      throw new UsageError(error.message, command);
    }
    throw error;
  }
}

function loadModule() {
  try {
    return require('../index.cjs');
  } catch (error) {
    throw new Failure(String(error.message).replace(/^tessaly: /, ''));
  }
}

/** Makes the Uri of the folder argument: a file: URI as given, anything else a path from `cwd`. */
function workspaceUri(tessaly, argument, cwd) {
  const text = argument ?? '.';
  const uri = /^file:/i.test(text) ? tessaly.Uri.file(text) : tessaly.Uri.file(path.resolve(cwd, text));
  if (!uri.fsPath) throw new Failure(`${text} does not name a local folder`);
  let stats;
  try {
    stats = statSync(uri.fsPath);
  } catch (error) {
    const reason = error.code === 'ENOENT' ? 'no such folder' : error.message;
    throw new Failure(`cannot read ${uri.fsPath}: ${reason}`);
  }
  if (!stats.isDirectory()) throw new Failure(`${uri.fsPath} is not a folder`);
  return uri;
}

function onlyFolder(command, positionals) {
  if (positionals.length > 1) {
    throw new UsageError(`expected at most one folder, got ${positionals.length}`, command);
  }
  return positionals[0];
}

/** A one-line progress report on a terminal, drawn only when a scan takes a while. */
function progressLine(stream) {
  if (!stream.isTTY) return { update() {}, done() {} };
  const started = Date.now();
  let drawnAt = 0;
  return {
    update(totals) {
      const now = Date.now();
      if (now - started < 500 || now - drawnAt < 100) return;
      drawnAt = now;
      stream.write(
        `\r\u001b[2Kscanning: ${totals.projects} projects, ${totals.elementFiles} element files, ` +
          `${totals.entries} entries`,
      );
    },
    done() {
      if (drawnAt) stream.write('\r\u001b[2K');
    },
  };
}

// The project search never enters these folders, so a workspace inside one of them shows nothing.
function prunedComponent(fsPath) {
  return fsPath.split('/').find((c) => c === 'node_modules' || c === 'oh_modules' || c.startsWith('.'));
}

function scanFolder(io, command, folder) {
  const tessaly = loadModule();
  const uri = workspaceUri(tessaly, folder, io.cwd);
  const pruned = prunedComponent(uri.fsPath);
  if (pruned) {
    io.stderr.write(
      `tessaly ${command}: warning: ${uri.fsPath} lies inside "${pruned}", which the project search skips ` +
        '(like node_modules, oh_modules and hidden folders): nothing below it is found\n',
    );
  }
  const progress = progressLine(io.stderr);
  try {
    return scanWorkspace(tessaly, uri, { onProgress: (totals) => progress.update(totals) });
  } finally {
    progress.done();
  }
}

function useColours(io) {
  return Boolean(io.stdout.isTTY) && !io.env.NO_COLOR;
}

function scan(io, args) {
  const { values, positionals } = parse('scan', args, { json: { type: 'boolean' } });
  if (values.help) return io.stdout.write(HELP.scan);
  const { document } = scanFolder(io, 'scan', onlyFolder('scan', positionals));
  if (values.json) io.stdout.write(`${JSON.stringify(document, null, 2)}\n`);
  else io.stdout.write(renderTree(document, { colours: useColours(io) }));
}

/** The entries of the scanned element files, with line and column of each name and value. */
export function entries(files, { names = [], types = [] } = {}) {
  const result = [];
  for (const { path: filePath, uri, fsPath, file, references } of files) {
    const lines = new LineIndex(file.getContent());
    for (const reference of references) {
      const type = reference.getElementType();
      const name = reference.getNameText();
      if (names.length && !names.includes(name)) continue;
      if (types.length && !types.includes(type)) continue;
      const at = lines.locate(reference.getNameStart());
      const valueAt = lines.locate(reference.getValueStart());
      result.push({
        path: filePath,
        uri,
        fsPath,
        line: at.line,
        column: at.column,
        type,
        name,
        value: reference.getValueText(),
        ets: reference.toEtsFormat(),
        json: reference.toJsonFormat(),
        nameStart: reference.getNameStart(),
        nameEnd: reference.getNameEnd(),
        valueStart: reference.getValueStart(),
        valueEnd: reference.getValueEnd(),
        valueLine: valueAt.line,
        valueColumn: valueAt.column,
      });
    }
  }
  return result;
}

function refs(io, args) {
  const { values, positionals } = parse('refs', args, {
    name: { type: 'string', multiple: true },
    type: { type: 'string', multiple: true },
    json: { type: 'boolean' },
  });
  if (values.help) return io.stdout.write(HELP.refs);
  const { files } = scanFolder(io, 'refs', onlyFolder('refs', positionals));
  const found = entries(files, { names: values.name, types: values.type });
  if (values.json) {
    const shown = found.map(({ fsPath, ...entry }) => entry);
    return io.stdout.write(`${JSON.stringify(shown, null, 2)}\n`);
  }
  // Paths as a compiler prints them: relative to the current directory when below it, else absolute.
  const display = (fsPath) => {
    const relative = path.relative(io.cwd, fsPath);
    return relative && !relative.startsWith('..') && !path.isAbsolute(relative) ? relative : fsPath;
  };
  const lines = found.map((e) => `${display(e.fsPath)}:${e.line}:${e.column}  ${e.ets}  ${e.json}\n`);
  io.stdout.write(lines.join(''));
}

function version() {
  return require('../../package.json').version;
}

const COMMANDS = { scan, refs };

/**
 * Runs the command line with `argv` (without the node and script paths).
 * @returns {number} the exit code
 */
export function main(
  argv,
  io = { stdout: process.stdout, stderr: process.stderr, env: process.env, cwd: process.cwd() },
) {
  let command;
  try {
    const [first, ...rest] = argv;
    if (first === 'help') {
      const topic = rest[0];
      if (topic !== undefined && !COMMANDS[topic]) throw new UsageError(`unknown command '${topic}'`);
      io.stdout.write(HELP[topic ?? 'main']);
      return 0;
    }
    if (first === undefined || first.startsWith('-')) {
      const { values, positionals } = parse(undefined, argv, { version: { type: 'boolean', short: 'v' } });
      if (values.version) return io.stdout.write(`${version()}\n`), 0;
      if (values.help) return io.stdout.write(HELP.main), 0;
      throw new UsageError(positionals.length ? `unknown command '${positionals[0]}'` : 'no command given');
    }
    if (!COMMANDS[first]) throw new UsageError(`unknown command '${first}'`);
    command = first;
    COMMANDS[first](io, rest);
    return 0;
  } catch (error) {
    if (error instanceof UsageError) {
      const name = error.command ? `tessaly ${error.command}` : 'tessaly';
      io.stderr.write(`${name}: ${error.message}\nRun '${name} --help' for usage.\n`);
      return 2;
    }
    if (error instanceof Failure) {
      io.stderr.write(`tessaly${command ? ` ${command}` : ''}: ${error.message}\n`);
      return 1;
    }
    io.stderr.write(`tessaly: ${error && error.stack ? error.stack : error}\n`);
    return 1;
  }
}
