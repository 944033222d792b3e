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
  // Scripts are Shift-JIS with CR LF only. The encoding is the language's
  // default (never guessed, so an ASCII file stays Shift-JIS when Japanese is
  // typed into it); files.eol applies to new files alone, so a script opened
  // with LF line ends gets CR LF when it is saved.
  context.subscriptions.push(vscode.workspace.onWillSaveTextDocument((event) => {
    const doc = event.document;
    if (doc.languageId === 'qlumen' && doc.eol !== vscode.EndOfLine.CRLF) {
      event.waitUntil(Promise.resolve([vscode.TextEdit.setEndOfLine(vscode.EndOfLine.CRLF)]));
    }
  }));
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
