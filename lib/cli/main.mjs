// The `tessaly` command line: argument parsing, help texts, exit codes, and the commands.
//
// Exit codes: 0 success, 1 failure (a folder that cannot be scanned; for check, errors found or too many
// warnings), 2 usage error (unknown command or option, a missing or wrong option value, too many folders,
// an empty folder argument, a URL that is not file:).
import { createRequire } from 'node:module';
import { createWriteStream, readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { gatherWorkspaceAsync } from '../check/model.mjs';
import { check, RULES, selectRules } from '../check/rules.mjs';
import { counts } from '../check/format.mjs';
import { jsonPieces, sarifPieces, textPieces } from '../check/format.mjs';
import { documentPieces, LIST, writePieces } from './output.mjs';
import { safeLines, safeText } from './terminal.mjs';
import { palette, renderTree } from './tree.mjs';
import { describeInventory, scanWorkspace } from './workspace.mjs';
import { makeReport, readEarlierReport } from '../report/index.mjs';
import { runFixes } from './fix.mjs';

const require = createRequire(import.meta.url);

// Version of the `refs --json` document and of each `refs --format ndjson` line.
export const REFS_FORMAT_VERSION = 2;

/** The options every command takes, with the descriptions starting at `column`. */
function commonOptions(column) {
  const pad = (name) => `  ${name}`.padEnd(column);
  return [
    `${pad('--color WHEN')}colours: always, never or auto (the default: on a terminal,`,
    `${''.padEnd(column)}unless NO_COLOR is set; FORCE_COLOR=1 or 0 overrides auto)`,
    `${pad('-h, --help')}show this help`,
    `${pad('-v, --version')}print the version`,
  ].join('\n');
}

const HELP = {
  main: `Usage: tessaly <command> [options]

Reads a workspace of application projects: its projects, modules, products,
resource directories with their qualifiers, and the entries of element files.

Commands:
  scan [folder]   print the workspace as a tree (or as JSON with --json)
  refs [folder]   list element entries as file:line:column with their references
  check [folder]  find mistakes in resources and in the references to them
  report [folder] write translation coverage and the findings of check as one
                  HTML page (or JSON with --format json)
  lsp --stdio     run the language server for editors over stdin and stdout

Options:
  -h, --help      show this help; \`tessaly <command> --help\` shows a command's help
  -v, --version   print the version

The folder is a path or a file: URI and defaults to the current directory.
`,
  scan: `Usage: tessaly scan [folder] [--json] [--color WHEN]

Prints the projects under the folder with their modules, each module's products
with their source and resource folders, the resource directories with their
qualifiers, and the element files with the number of entries in each. Modules
that the project names but that cannot be loaded are shown with the reason.

Options:
  --json          print one JSON document instead of the tree
${commonOptions(18)}

The folder is a path or a file: URI and defaults to the current directory.
`,
  refs: `Usage: tessaly refs [folder] [--name NAME]... [--type TYPE]... [--format FORMAT]

Lists every named entry of the element files under the folder as
  file:line:column  app.<type>.<name>  $<type>:<name>
where line and column (1-based, counted in characters) locate the entry's name.

Options:
  --name NAME     only entries with this name (may be repeated)
  --type TYPE     only entries of this element type, such as string, color,
                  integer or plural (may be repeated; a type that no element
                  file defines is a usage error)
  --format FORMAT text (the default), json (one document) or ndjson (one entry
                  a line, for pipes)
  --json          the same as --format json
${commonOptions(18)}

The folder is a path or a file: URI and defaults to the current directory.
`,
  check: `Usage: tessaly check [folder] [--rule ID]... [--disable ID]... [--max-warnings N] [--format FORMAT] [--verbose]
                     [--fix | --fix-dry-run]

Finds mistakes in the resources of the workspace and in the references to them,
and prints each with file:line:column.

Rules (severity; * = off unless asked for with --rule):
${RULES.map((r) => `  ${r.id.padEnd(27)}${r.severity}${r.enabled === false ? ' *' : ''}`).join('\n')}

Options:
  --rule ID           also run this rule (may be repeated)
  --disable ID        do not run this rule (may be repeated)
  --max-warnings N    fail when there are more than N warnings
  --format FORMAT     text (the default), json or sarif (SARIF 2.1.0)
  --verbose           also tell, on stderr, what the model leaves out (dependencies
                      outside the workspace or that name no module)
  --fix               apply the safe fixes to the files, then report what is left
  --fix-dry-run       print the safe fixes as a unified diff (on stderr with
                      --format json or sarif) and report as if they were applied
${commonOptions(22)}

Exit code 0 when there is no error (and no more warnings than --max-warnings
allows), 1 otherwise, 2 for a usage error.
The folder is a path or a file: URI and defaults to the current directory.
`,
  report: `Usage: tessaly report [folder] [--out FILE] [--format FORMAT] [--compare OLD.json]

Writes the translation coverage of the workspace with the findings of check:
a heat map of products by languages (the share of the texts of base each
language has, with the fallbacks and exceptions of missing-translation), bars
per language, the findings by rule and file, and a grid of one product's
entries by languages. The HTML page is one file that needs nothing else.

Options:
  --out FILE          write to FILE instead of stdout (file links in the page
                      are relative to FILE's folder)
  --format FORMAT     html (the default) or json (the same numbers, one document)
  --compare OLD.json  also show what changed since that earlier
                      \`tessaly report --format json\`: translations added and
                      removed per language, coverage up or down per cell
${commonOptions(22)}

Exit code 0 when the report is written (whatever it finds), 1 when the folder
or OLD.json cannot be read or FILE cannot be written, 2 for a usage error.
The folder is a path or a file: URI and defaults to the current directory.
`,
  lsp: `Usage: tessaly lsp --stdio

Runs the language server for resource references: completion after app. and
app.<type>. in source files and after $ and $<type>: in JSON files, go to
definition, hover, find references, and the check rules as diagnostics. It
reads the workspace folders the editor names and speaks the Language Server
Protocol over stdin and stdout; messages go to the editor's log.

Options:
  --stdio         talk over stdin and stdout (the only transport)
  -h, --help      show this help
`,
};

class UsageError extends Error {
  constructor(message, command) {
    super(message);
    this.command = command;
  }
}

class Failure extends Error {}

/** Not an error: an answer (help or version) that ends the command with exit 0. */
class Answer {
  constructor(text) {
    this.text = text;
  }
}

const SHARED_OPTIONS = {
  help: { type: 'boolean', short: 'h' },
  version: { type: 'boolean', short: 'v' },
  color: { type: 'string' },
};

/**
 * Parses the arguments of a command against its options with messages of our own: an unknown option, an
 * option that needs a value and has none, and a value given to an option that takes none.
 */
function parse(command, args, options) {
  const all = { ...options, ...SHARED_OPTIONS };
  const { tokens } = parseArgs({ args, options: all, strict: false, tokens: true, allowPositionals: true });
  const values = {};
  const positionals = [];
  for (const token of tokens) {
    if (token.kind === 'positional') {
      positionals.push(token.value);
      continue;
    }
    if (token.kind === 'option-terminator') continue;
    const spec = all[token.name];
    if (!spec || (token.rawName.length === 2 && spec.short !== token.rawName[1])) {
      throw new UsageError(`unknown option '${token.rawName}'`, command);
    }
    if (spec.type === 'boolean') {
      if (token.value !== undefined) throw new UsageError(`option '${token.rawName}' takes no value`, command);
      values[token.name] = true;
      continue;
    }
    if (token.value === undefined || (!token.inlineValue && token.value.startsWith('-'))) {
      throw new UsageError(`option '${token.rawName}' needs a value`, command);
    }
    if (spec.multiple) (values[token.name] ??= []).push(token.value);
    else values[token.name] = token.value;
  }
  if (values.help) throw new Answer(HELP[command ?? 'main']);
  if (values.version) throw new Answer(`${version()}\n`);
  return { values, positionals };
}

function oneOf(command, option, value, allowed) {
  if (value !== undefined && !allowed.includes(value)) {
    throw new UsageError(`option '--${option}' takes ${allowed.join(', ')}, not '${value}'`, command);
  }
  return value;
}

function loadModule() {
  try {
    return require('../index.cjs');
  } catch (error) {
    throw new Failure(String(error.message).replace(/^tessaly: /, ''));
  }
}

/** Makes the Uri of the folder argument: a file: URI as given, anything else a path from `cwd`. */
function workspaceUri(tessaly, command, argument, cwd) {
  const text = argument ?? '.';
  if (text === '') throw new UsageError('the folder argument is empty; give a folder path or a file: URI', command);
  const scheme = /^([A-Za-z][A-Za-z0-9+.-]+):/.exec(text)?.[1];
  if (scheme && scheme.toLowerCase() !== 'file') {
    throw new UsageError(`${text} is a ${scheme}: URL; give a folder path or a file: URI`, command);
  }
  const uri = scheme ? tessaly.Uri.file(text) : tessaly.Uri.file(path.resolve(cwd, text));
  if (!uri.fsPath) throw new Failure(`${text} does not name a local folder`);
  let stats;
  try {
    stats = statSync(uri.fsPath);
  } catch (error) {
    const reason = error.code === 'ENOENT' ? 'no such folder' : error.message;
    throw new Failure(`cannot read ${uri.fsPath}: ${reason}`);
  }
  if (!stats.isDirectory()) throw new Failure(`${uri.fsPath} is not a folder`);
  try {
    readdirSync(uri.fsPath);
  } catch (error) {
    const reason = error.code === 'EACCES' ? 'permission denied' : error.message;
    throw new Failure(`cannot read ${uri.fsPath}: ${reason}`);
  }
  return uri;
}

function onlyFolder(command, positionals) {
  if (positionals.length > 1) {
    throw new UsageError(`expected at most one folder, got ${positionals.length}`, command);
  }
  return positionals[0];
}

/** A one-line progress report on a terminal, drawn only when the work takes a while. */
function progressLine(stream, describe) {
  if (!stream.isTTY) return { update() {}, done() {} };
  const started = Date.now();
  let drawnAt = 0;
  return {
    update(totals) {
      const now = Date.now();
      if (now - started < 500 || now - drawnAt < 100) return;
      drawnAt = now;
      stream.write(`\r\u001b[2K${describe(totals)}`);
    },
    done() {
      if (drawnAt) stream.write('\r\u001b[2K');
    },
  };
}

// The project search never enters these folders, so a workspace inside one of them shows nothing.
function prunedComponent(fsPath) {
  return fsPath.split(path.sep).find((c) => c === 'node_modules' || c === 'oh_modules' || c.startsWith('.'));
}

/** Loads the module, checks the folder and warns when it lies where the project search never looks. */
function openFolder(io, command, folder) {
  const tessaly = loadModule();
  const uri = workspaceUri(tessaly, command, folder, io.cwd);
  const pruned = prunedComponent(uri.fsPath);
  if (pruned) {
    io.stderr.write(
      `tessaly ${command}: warning: ${safeText(uri.fsPath)} lies inside "${safeText(pruned)}", which the project search skips ` +
        '(like node_modules, oh_modules and hidden folders): nothing below it is found\n',
    );
  }
  return { tessaly, uri };
}

async function scanFolder(io, command, folder) {
  const { tessaly, uri } = openFolder(io, command, folder);
  const progress = progressLine(
    io.stderr,
    (t) => `scanning: ${t.projects} projects, ${t.modules} modules, ${t.elementFiles} element files`,
  );
  try {
    return await scanWorkspace(tessaly, uri, { onProgress: (totals) => progress.update(totals) });
  } finally {
    progress.done();
  }
}

/**
 * Whether to write colours: --color always/never, else FORCE_COLOR (0 or false: no; anything else: yes),
 * else a terminal on stdout without NO_COLOR.
 */
function useColours(io, command, values) {
  const when = oneOf(command, 'color', values.color, ['always', 'never', 'auto']) ?? 'auto';
  if (when !== 'auto') return when === 'always';
  const force = io.env.FORCE_COLOR;
  if (force !== undefined) return !['0', 'false'].includes(force.toLowerCase());
  return Boolean(io.stdout.isTTY) && !io.env.NO_COLOR;
}

/** Paths as a compiler prints them: relative to the current directory when below it, else absolute. */
function displayPath(io) {
  return (fsPath) => {
    const relative = path.relative(io.cwd, fsPath);
    return relative && !relative.startsWith('..') && !path.isAbsolute(relative) ? relative : fsPath;
  };
}

async function scan(io, args) {
  const { values, positionals } = parse('scan', args, { json: { type: 'boolean' } });
  const colours = useColours(io, 'scan', values);
  const { document, model } = await scanFolder(io, 'scan', onlyFolder('scan', positionals));
  if (values.json) io.stdout.write(`${JSON.stringify(document, null, 2)}\n`);
  else io.stdout.write(renderTree(document, { colours }));
  for (const project of document.projects) {
    for (const ignored of project.ignoredModules) {
      const name = ignored.name ? `module '${ignored.name}'` : 'a module';
      io.stderr.write(`tessaly scan: warning: ${safeText(name)} of ${safeText(project.path)} is not loaded: ${safeText(ignored.reason)}\n`);
    }
  }
  const display = displayPath(io);
  for (const file of model.elementFiles.values()) {
    if (file.content === '' && file.error?.unreadable) {
      io.stderr.write(`tessaly scan: warning: ${safeText(display(file.fsPath))} cannot be read as UTF-8 text; its entries are not counted\n`);
    }
  }
}

/** The entries of the scanned element files, with line and column of each name and value, one at a time. */
export function* entries(files, { names = [], types = [] } = {}) {
  for (const { path: filePath, uri, fsPath, file, context } of files) {
    for (const entry of file.entries) {
      if (names.length && !names.includes(entry.name)) continue;
      if (types.length && !types.includes(entry.type)) continue;
      const at = file.locate(entry.nameStart);
      const valueAt = file.locate(entry.valueStart);
      yield {
        path: filePath,
        uri,
        fsPath,
        line: at.line,
        column: at.column,
        type: entry.type,
        name: entry.name,
        value: entry.value,
        ets: entry.ets,
        json: entry.json,
        nameStart: entry.nameStart,
        nameEnd: entry.nameEnd,
        valueStart: entry.valueStart,
        valueEnd: entry.valueEnd,
        valueLine: valueAt.line,
        valueColumn: valueAt.column,
        project: context.project,
        module: context.module,
        modulePath: context.modulePath,
        product: context.product,
        products: context.products,
        resourceDirectory: context.resourceDirectory,
      };
    }
  }
}

async function refs(io, args) {
  const { values, positionals } = parse('refs', args, {
    name: { type: 'string', multiple: true },
    type: { type: 'string', multiple: true },
    json: { type: 'boolean' },
    format: { type: 'string' },
  });
  let format = oneOf('refs', 'format', values.format, ['text', 'json', 'ndjson']);
  if (values.json) {
    if (format !== undefined && format !== 'json') {
      throw new UsageError(`--json and --format ${format} contradict each other`, 'refs');
    }
    format = 'json';
  }
  const colours = useColours(io, 'refs', values);
  const { files } = await scanFolder(io, 'refs', onlyFolder('refs', positionals));
  if (values.type?.length) {
    const defined = new Set(files.flatMap(({ file }) => file.entries.map((e) => e.type)));
    const unknown = values.type.filter((type) => !defined.has(type));
    if (unknown.length > 0) {
      const known = [...defined].sort();
      throw new UsageError(
        `no element file of the workspace defines entries of type ${unknown.map((t) => `'${t}'`).join(', ')}; ` +
          (known.length ? `the types are ${known.join(', ')}` : 'it has no entries'),
        'refs',
      );
    }
  }
  // Every format is written as it is made: the output of a large workspace is never one string.
  const found = () => entries(files, { names: values.name, types: values.type });
  if (format === 'json') {
    const shown = (function* () {
      for (const { fsPath, ...entry } of found()) yield entry;
    })();
    await writePieces(io.stdout, (function* () {
      yield* documentPieces({ version: REFS_FORMAT_VERSION, entries: LIST }, shown);
      yield '\n';
    })());
    return;
  }
  if (format === 'ndjson') {
    await writePieces(io.stdout, (function* () {
      for (const { fsPath, ...entry } of found()) yield `${JSON.stringify({ version: REFS_FORMAT_VERSION, ...entry })}\n`;
    })());
    return;
  }
  // On a terminal the location is coloured as search tools colour theirs: the path magenta, the numbers green.
  const c = palette(colours);
  const display = displayPath(io);
  await writePieces(io.stdout, (function* () {
    for (const e of found()) {
      yield `${c.magenta(safeText(display(e.fsPath)))}:${c.green(String(e.line))}:${c.green(String(e.column))}  ${safeText(e.ets)}  ${safeText(e.json)}\n`;
    }
  })());
}

/** Reads the workspace model with its source files, with a progress line on a terminal. */
async function gatherWithProgress(io, tessaly, uri, doing) {
  const progress = progressLine(
    io.stderr,
    (t) => `${doing}: ${t.projects} projects, ${t.elementFiles} element files, ${t.sourceFiles} source files`,
  );
  try {
    return await gatherWorkspaceAsync(tessaly, uri, { onProgress: (totals) => progress.update(totals) });
  } finally {
    progress.done();
  }
}

async function checkCommand(io, args) {
  const { values, positionals } = parse('check', args, {
    rule: { type: 'string', multiple: true },
    disable: { type: 'string', multiple: true },
    'max-warnings': { type: 'string' },
    format: { type: 'string' },
    verbose: { type: 'boolean' },
    fix: { type: 'boolean' },
    'fix-dry-run': { type: 'boolean' },
  });
  const format = oneOf('check', 'format', values.format, ['text', 'json', 'sarif']) ?? 'text';
  if (values.fix && values['fix-dry-run']) throw new UsageError("give either '--fix' or '--fix-dry-run'", 'check');
  let maxWarnings = Infinity;
  if (values['max-warnings'] !== undefined) {
    if (!/^\d+$/.test(values['max-warnings'])) {
      throw new UsageError(`option '--max-warnings' takes a whole number, not '${values['max-warnings']}'`, 'check');
    }
    maxWarnings = Number(values['max-warnings']);
  }
  let rules;
  try {
    rules = selectRules({ enable: values.rule, disable: values.disable });
  } catch (error) {
    if (error instanceof RangeError) throw new UsageError(error.message, 'check');
    throw error;
  }
  const colours = useColours(io, 'check', values);
  const { tessaly, uri } = openFolder(io, 'check', onlyFolder('check', positionals));
  const model = await gatherWithProgress(io, tessaly, uri, 'checking');
  if (values.verbose) for (const note of model.notes) io.stderr.write(`tessaly check: note: ${safeText(note)}\n`);
  const fixing = Boolean(values.fix || values['fix-dry-run']);
  // The findings are only written out (each message read once), unless fixes are made of them.
  let findings = check(tessaly, model, { rules, deferMessages: !fixing });
  if (fixing) {
    const diffs = [];
    const { remaining, summary } = runFixes(findings, {
      dryRun: Boolean(values['fix-dry-run']),
      display: displayPath(io),
      diff: (text) => diffs.push(text),
      warn: (text) => io.stderr.write(`tessaly check: ${safeText(text)}\n`),
    });
    if (diffs.length > 0) await writePieces(format === 'text' ? io.stdout : io.stderr, diffs);
    io.stderr.write(`tessaly check: ${summary}\n`);
    findings = remaining;
  }
  const checked = { elementFiles: model.elementFiles.size, sourceFiles: model.sourceFiles.size };
  const tool = { name: 'tessaly', version: version() };
  const totals = counts(findings);
  let pieces;
  if (format === 'json') pieces = jsonPieces(findings, { model, rules, tool, checked, inventory: describeInventory(model), totals });
  else if (format === 'sarif') pieces = sarifPieces(findings, { model, rules, tool });
  else pieces = textPieces(findings, { colours: palette(colours), display: displayPath(io), checked, safe: safeText, totals });
  await writePieces(io.stdout, pieces);
  const { errors, warnings } = totals;
  if (warnings > maxWarnings) {
    io.stderr.write(`tessaly check: ${warnings} warnings, more than --max-warnings ${maxWarnings} allows\n`);
  }
  return errors > 0 || warnings > maxWarnings ? 1 : 0;
}

/** Writes the pieces to a file, or to stdout when no file is named. */
async function writeOutput(io, file, pieces) {
  if (file === undefined) {
    await writePieces(io.stdout, pieces);
    return;
  }
  const stream = createWriteStream(path.resolve(io.cwd, file));
  const failed = new Promise((_, reject) => stream.once('error', reject));
  try {
    await Promise.race([failed, writePieces(stream, pieces)]);
    await Promise.race([failed, new Promise((resolve) => stream.end(resolve))]);
  } catch (error) {
    stream.destroy();
    throw new Failure(`cannot write ${file}: ${error.message}`);
  }
}

async function reportCommand(io, args) {
  const { values, positionals } = parse('report', args, {
    out: { type: 'string' },
    format: { type: 'string' },
    compare: { type: 'string' },
  });
  const format = oneOf('report', 'format', values.format, ['html', 'json']) ?? 'html';
  useColours(io, 'report', values);
  let earlier = null;
  if (values.compare !== undefined) {
    let text;
    try {
      text = readFileSync(path.resolve(io.cwd, values.compare), 'utf8');
    } catch (error) {
      throw new Failure(`cannot read ${values.compare}: ${error.code === 'ENOENT' ? 'no such file' : error.message}`);
    }
    try {
      earlier = readEarlierReport(text, values.compare);
    } catch (error) {
      throw new Failure(error.message);
    }
  }
  const { tessaly, uri } = openFolder(io, 'report', onlyFolder('report', positionals));
  const model = await gatherWithProgress(io, tessaly, uri, 'reading');
  // SOURCE_DATE_EPOCH (seconds) fixes the time the report says it was made, for reproducible output.
  const epoch = io.env.SOURCE_DATE_EPOCH;
  const generated = /^\d+$/.test(epoch ?? '') ? new Date(Number(epoch) * 1000).toISOString() : new Date().toISOString();
  const report = makeReport(tessaly, model, { tool: { name: 'tessaly', version: version() }, generated, earlier });
  if (format === 'json') {
    const { roots, ...rest } = report.document;
    await writeOutput(io, values.out, (function* () {
      yield* documentPieces({ ...rest, roots: LIST }, roots);
      yield '\n';
    })());
    return 0;
  }
  const linkFrom = values.out === undefined ? io.cwd : path.dirname(path.resolve(io.cwd, values.out));
  await writeOutput(io, values.out, [report.html({ linkFrom })]);
  return 0;
}

function lsp(io, args) {
  const { values, positionals } = parse('lsp', args, { stdio: { type: 'boolean' } });
  if (positionals.length > 0) throw new UsageError(`unexpected argument '${positionals[0]}'`, 'lsp');
  if (!values.stdio) throw new UsageError('the server talks over stdin and stdout only: give --stdio', 'lsp');
  loadModule();
  // Loaded here, so that the other commands do not load the protocol library.
  import('../lsp/server.mjs')
    .then(({ startServer }) => startServer())
    .catch((error) => {
      io.stderr.write(`tessaly lsp: ${error && error.stack ? error.stack : error}\n`);
      process.exitCode = 1;
    });
}

function version() {
  return require('../../package.json').version;
}

const COMMANDS = { scan, refs, check: checkCommand, report: reportCommand, lsp };

/**
 * Runs the command line with `argv` (without the node and script paths).
 * @returns {Promise<number>} the exit code
 */
export async function main(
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
      const { positionals } = parse(undefined, argv, {});
      throw new UsageError(positionals.length ? `unknown command '${positionals[0]}'` : 'no command given');
    }
    if (!COMMANDS[first]) throw new UsageError(`unknown command '${first}'`);
    command = first;
    return (await COMMANDS[first](io, rest)) ?? 0;
  } catch (error) {
    if (error instanceof Answer) {
      io.stdout.write(error.text);
      return 0;
    }
    if (error instanceof UsageError) {
      const name = error.command ? `tessaly ${error.command}` : 'tessaly';
      const usage = HELP[error.command ?? 'main'].split('\n')[0];
      io.stderr.write(`${name}: ${safeLines(error.message)}\n${usage}\nRun '${name} --help' for more.\n`);
      return 2;
    }
    if (error instanceof Failure) {
      io.stderr.write(`tessaly${command ? ` ${command}` : ''}: ${safeLines(error.message)}\n`);
      return 1;
    }
    io.stderr.write(`tessaly: ${error && error.stack ? error.stack : error}\n`);
    return 1;
  }
}
