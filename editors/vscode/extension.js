// Starts qlumen-lsp for Q-Lumen scripts (the client sends VS Code's display
// language as the locale, so hover texts come in Japanese or English), and
// debugs them with qlumen --dap.
'use strict';
const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

let client;

function activate(context) {
  registerDebugger(context);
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

// A variable under the cursor, as the debugger evaluates it: "$name",
// "$@name" or an element "$name[...]" (the subscript's own brackets
// included); a name ends where an operator, a separator or a quote begins.
const VARIABLE = /\$[^\s,:;=<>!+\-*\/%^&|~"{}()\[\]]+(\[[^\]\r\n]*\])?/;

function registerDebugger(context) {
  context.subscriptions.push(vscode.debug.registerDebugAdapterDescriptorFactory('qlumen', {
    createDebugAdapterDescriptor() {
      const program = vscode.workspace.getConfiguration('qlumen').get('path') || 'qlumen';
      return new vscode.DebugAdapterExecutable(program, ['--dap']);
    },
  }));
  // F5 with no launch.json debugs the script being edited.
  context.subscriptions.push(vscode.debug.registerDebugConfigurationProvider('qlumen', {
    resolveDebugConfiguration(folder, config) {
      if (!config.type && !config.request && !config.name) {
        const editor = vscode.window.activeTextEditor;
        if (editor && ['qlumen', 'qlumen-scrambled'].includes(editor.document.languageId)) {
          Object.assign(config, { type: 'qlumen', request: 'launch', name: 'Q-Lumen', program: '${file}' });
        }
      }
      if (!config.program) {
        vscode.window.showInformationMessage(
          'デバッグするスクリプトを開いてください / open the script to debug first');
        return undefined;
      }
      return config;
    },
  }));
  context.subscriptions.push(vscode.languages.registerEvaluatableExpressionProvider('qlumen', {
    provideEvaluatableExpression(document, position) {
      const range = document.getWordRangeAtPosition(position, VARIABLE);
      return range ? new vscode.EvaluatableExpression(range, document.getText(range)) : undefined;
    },
  }));
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate, VARIABLE };
