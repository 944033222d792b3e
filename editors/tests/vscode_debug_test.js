'use strict';
// The VS Code extension's debugger part, run against a stand-in for VS Code's
// API: the adapter it starts, the configuration F5 gets with no launch.json,
// the variable a hover evaluates, and the contribution the editor reads.
//
//   node vscode_debug_test.js
const assert = require('node:assert/strict');
const Module = require('node:module');
const path = require('node:path');

const registered = {};
const settings = {};
let activeEditor;
const shown = [];
class Range {
  constructor(start, end) { this.start = start; this.end = end; }
}
const vscode = {
  debug: {
    registerDebugAdapterDescriptorFactory: (type, f) => { registered.factory = [type, f]; return {}; },
    registerDebugConfigurationProvider: (type, p) => { registered.provider = [type, p]; return {}; },
  },
  languages: {
    registerEvaluatableExpressionProvider: (language, p) => { registered.hover = [language, p]; return {}; },
  },
  workspace: {
    getConfiguration: () => ({ get: (key) => settings[key] }),
    onWillSaveTextDocument: () => ({}),
  },
  window: {
    get activeTextEditor() { return activeEditor; },
    showInformationMessage: (m) => shown.push(m),
    showErrorMessage: (m) => shown.push(m),
  },
  DebugAdapterExecutable: class { constructor(command, args) { this.command = command; this.args = args; } },
  EvaluatableExpression: class { constructor(range, expression) { this.range = range; this.expression = expression; } },
  EndOfLine: { CRLF: 2 },
};
const load = Module._load;
Module._load = function (request, ...rest) {
  if (request === 'vscode') return vscode;
  if (request === 'vscode-languageclient/node') {
    return { LanguageClient: class { start() { return Promise.resolve(); } stop() {} } };
  }
  return load.call(this, request, ...rest);
};
const extension = require('../vscode/extension.js');
extension.activate({ subscriptions: [] });

// The adapter: qlumen --dap, or the program the settings name.
const [type, factory] = registered.factory;
assert.equal(type, 'qlumen');
assert.deepEqual({ ...factory.createDebugAdapterDescriptor() }, { command: 'qlumen', args: ['--dap'] });
settings.path = '/opt/qlumen/bin/qlumen';
assert.equal(factory.createDebugAdapterDescriptor().command, '/opt/qlumen/bin/qlumen');

// F5 with no launch.json: the script being edited; nothing without one.
const provider = registered.provider[1];
activeEditor = { document: { languageId: 'qlumen' } };
assert.deepEqual(provider.resolveDebugConfiguration(undefined, {}),
                 { type: 'qlumen', request: 'launch', name: 'Q-Lumen', program: '${file}' });
const given = { type: 'qlumen', request: 'launch', name: 'x', program: '/g/a.qsf', headless: true };
assert.deepEqual(provider.resolveDebugConfiguration(undefined, { ...given }), given);
activeEditor = { document: { languageId: 'plaintext' } };
assert.equal(provider.resolveDebugConfiguration(undefined, {}), undefined);
assert.equal(shown.length, 1);

// Hovering: the whole variable under the cursor, an element with its subscript.
const [language, hover] = registered.hover;
assert.equal(language, 'qlumen');
function hoverAt(line, column) {
  const document = {
    getWordRangeAtPosition(position, regex) {
      const all = new RegExp(regex.source, 'g');
      for (let m; (m = all.exec(line));) {
        if (m.index <= position.character && position.character <= m.index + m[0].length) {
          return new Range({ character: m.index }, { character: m.index + m[0].length });
        }
      }
      return undefined;
    },
    getText: (r) => line.slice(r.start.character, r.end.character),
  };
  const found = hover.provideEvaluatableExpression(document, { line: 0, character: column });
  return found && found.expression;
}
const line = '$名前=$pos[$i]+$@form:/print 0,0,0,"$x"';
for (const [column, expected] of [[1, '$名前'], [5, '$pos[$i]'], [10, '$pos[$i]'], [16, '$@form'], [27, undefined]]) {
  assert.equal(hoverAt(line, column), expected, `column ${column}`);
}

// The contribution: breakpoints in both kinds of script, and the launch
// attributes the adapter reads.
const pkg = require('../vscode/package.json');
assert.deepEqual(pkg.contributes.breakpoints.map((b) => b.language), ['qlumen', 'qlumen-scrambled']);
const languages = Object.fromEntries(pkg.contributes.languages.map((l) => [l.id, l.extensions]));
assert.deepEqual(languages['qlumen-scrambled'], ['.qsx']);
const dbg = pkg.contributes.debuggers.find((d) => d.type === 'qlumen');
assert.deepEqual(Object.keys(dbg.configurationAttributes.launch.properties).sort(),
                 ['args', 'headless', 'program', 'stopOnEntry']);
assert.ok(pkg.activationEvents.includes('onDebugResolve:qlumen'));
console.log('ok', path.basename(__filename));
