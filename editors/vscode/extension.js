// Starts qlumen-lsp for Q-Lumen scripts. The client sends VS Code's display
// language as the locale, so hover texts come in Japanese or English.
'use strict';
const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

let client;

function activate(context) {
  const command = vscode.workspace.getConfiguration('qlumen').get('server.path') || 'qlumen-lsp';
  const serverOptions = { command, args: ['--stdio'] };
  const clientOptions = { documentSelector: [{ language: 'qlumen' }] };
  client = new LanguageClient('qlumen', 'Q-Lumen', serverOptions, clientOptions);
  client.start().catch((err) => {
    vscode.window.showErrorMessage(
      `qlumen-lsp を起動できません / cannot start qlumen-lsp (${command}): ${err.message}`);
  });
  context.subscriptions.push({ dispose: () => client && client.stop() });
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
