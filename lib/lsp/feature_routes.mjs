// The protocol side of rename, code actions, inline values, colours, symbols and links (features.mjs
// answers them in the worker): their capabilities, their handlers, the user's settings (initialization
// options, then `workspace/configuration` under "tessaly") and the requests the worker asks the client
// to make (apply an edit, refresh inline values).

/** The capabilities of these features, for the initialize answer. */
export function featureCapabilities() {
  return {
    renameProvider: { prepareProvider: true },
    codeActionProvider: { codeActionKinds: ['quickfix', 'refactor.extract'] },
    inlayHintProvider: true,
    colorProvider: true,
    documentSymbolProvider: true,
    workspaceSymbolProvider: true,
    documentLinkProvider: { resolveProvider: false },
  };
}

/** The settings of these features in a "tessaly" object: `inlayLanguage`, a directory or language name. */
function settingsOf(section) {
  const value = section?.inlayLanguage;
  return { inlayLanguage: typeof value === 'string' && value.trim() !== '' ? value.trim() : null };
}

/**
 * Registers the handlers on a connection. `forward(method, params, token, options)` asks the worker;
 * `post(message)` tells it something. Returns what the server calls: `initialize(params)` and
 * `initialized()` from its own handlers of those (a connection has one of each), `init()` for what the
 * worker's init message carries (the client's capabilities and the settings), and `message(message)`
 * for the worker's messages of these features (true when it took one).
 */
export function registerFeatures({ connection, forward, post, log }) {
  let capabilities = {};
  let settings = { inlayLanguage: null };
  const configurable = () => capabilities.workspace?.configuration === true;


  async function readConfiguration() {
    if (!configurable()) return;
    try {
      const [section] = await connection.workspace.getConfiguration([{ section: 'tessaly' }]);
      if (section && typeof section === 'object') {
        const read = settingsOf(section);
        if (read.inlayLanguage !== null || settings.inlayLanguage === null) settings = read;
      }
      post({ kind: 'settings', settings });
    } catch (error) {
      log.warn(`settings not read: ${error?.message ?? error}`);
    }
  }

  connection.onDidChangeConfiguration((params) => {
    const section = params?.settings?.tessaly;
    if (section && typeof section === 'object') {
      settings = settingsOf(section);
      post({ kind: 'settings', settings });
      refreshInlays();
    } else {
      readConfiguration().then(refreshInlays);
    }
  });

  function refreshInlays() {
    if (capabilities.workspace?.inlayHint?.refreshSupport !== true) return;
    connection.sendRequest('workspace/inlayHint/refresh').catch((error) => log.log(`inlay hint refresh: ${error?.message ?? error}`));
  }

  connection.onPrepareRename((params, token) => forward('prepareRename', params, token));
  connection.onRenameRequest((params, token) => forward('rename', params, token));
  connection.onCodeAction((params, token) => forward('codeAction', params, token));
  connection.languages.inlayHint.on((params, token) => forward('inlayHint', params, token));
  connection.onDocumentColor((params, token) => forward('documentColor', params, token));
  connection.onColorPresentation((params, token) => forward('colorPresentation', params, token));
  connection.onDocumentSymbol((params, token) => forward('documentSymbol', params, token));
  connection.onWorkspaceSymbol((params, token) => forward('workspaceSymbol', params, token, { document: false }));
  connection.onDocumentLinks((params, token) => forward('documentLink', params, token));

  return {
    /** Takes the client's capabilities and initialization options from the initialize request. */
    initialize(params) {
      capabilities = params?.capabilities ?? {};
      const options = params?.initializationOptions;
      settings = settingsOf(options?.tessaly ?? options);
    },
    /** After initialized: the settings the client keeps. */
    initialized: () => readConfiguration(),
    init: () => ({ capabilities, settings }),
    message(message) {
      if (message.kind === 'applyEdit') {
        if (capabilities.workspace?.applyEdit !== true) return true;
        connection.workspace
          .applyEdit({ label: message.label, edit: message.edit })
          .catch((error) => log.warn(`edit not applied: ${error?.message ?? error}`));
        return true;
      }
      if (message.kind === 'refreshInlays') {
        refreshInlays();
        return true;
      }
      return false;
    },
  };
}
