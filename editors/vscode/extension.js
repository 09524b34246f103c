// The client side of `tessaly lsp --stdio`: VS Code starts the server when a workspace holds a
// build-profile.json5 and sends it the resource and source files of the workspace. The setting
// `tessaly.inlayLanguage` reaches the server twice: as an initialization option when it starts, and
// through `workspace/configuration` and its change notifications afterwards.
const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

let client;

exports.activate = () => {
  const inlayLanguage = vscode.workspace.getConfiguration('tessaly').get('inlayLanguage', '');
  const server = { command: 'tessaly', args: ['lsp', '--stdio'] };
  client = new LanguageClient('tessaly', 'tessaly', server, {
    documentSelector: [{ scheme: 'file', pattern: '**/*.{ets,ts,js,json,json5}' }],
    synchronize: { configurationSection: 'tessaly' },
    initializationOptions: { tessaly: { inlayLanguage } },
  });
  return client.start();
};

exports.deactivate = () => client?.stop();
