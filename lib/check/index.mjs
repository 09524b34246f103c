// The check library: gather a workspace model once, run the rules over it, and format the findings.
// A host that keeps the model (a language server) can refresh one element file, source file or resource
// root with the `read…`/`gather…` functions and run `check` again.
export {
  gatherWorkspace,
  gatherWorkspaceAsync,
  Entry,
  gatherResourceRoot,
  readElementFile,
  readSourceFile,
  refreshElementFile,
  refreshSourceFile,
  findReferences,
  moduleEntries,
  reloadModuleAsync,
  reloadProjectAsync,
} from './model.mjs';
export { check, findingsFor, selectRules, RULES, RULE_IDS, placeholders, placeholderDifferences, suggestDirectoryName } from './rules.mjs';
export { formatText, formatJson, formatSarif, textPieces, jsonPieces, sarifPieces, counts, JSON_FORMAT_VERSION } from './format.mjs';
