// Tokenizes sample lines with the TextMate grammar (vscode-textmate with the
// Oniguruma regex engine, as VS Code does) and checks the scope each piece
// gets. Run: node grammar_test.js (after `npm ci` in this folder).
'use strict';
const fs = require('fs');
const path = require('path');
const vsctm = require('vscode-textmate');
const oniguruma = require('vscode-oniguruma');

const root = path.join(__dirname, '..', '..');
const grammarPath = path.join(root, 'editors', 'textmate', 'qlumen.tmLanguage.json');
const wasm = fs.readFileSync(path.join(__dirname, 'node_modules', 'vscode-oniguruma', 'release', 'onig.wasm'));

// [line, [[text piece, a scope every character of the piece must carry], ...]]
// A piece is found from where the previous piece of the same line ended.
const CASES = [
  ['/msg "こんにちは"', [['/msg', 'support.function.command'], ['"', 'punctuation.definition.string.begin'],
    ['こんにちは', 'string.quoted.double'], ['"', 'punctuation.definition.string.end']]],
  ['/MSG 1', [['/MSG', 'support.function.command'], ['1', 'constant.numeric.decimal']]],
  ['/go *main', [['/go', 'keyword.control'], ['*main', 'entity.name.label.reference']]],
  ['/gosub *sub}', [['/gosub', 'keyword.control'], ['*sub', 'entity.name.label.reference'], ['}', 'punctuation.section.block.end']]],
  ['*main', [['*main', 'entity.name.label']]],
  ['$a=1:*here', [['*here', 'entity.name.label']]],
  ['$x=$x+&HFF', [['$x', 'variable.other'], ['=', 'keyword.operator.assignment'], ['$x', 'variable.other'],
    ['+', 'keyword.operator.arithmetic'], ['&HFF', 'constant.numeric.hex']]],
  ['$c=&h1f*2.5e3-.5', [['&h1f', 'constant.numeric.hex'], ['*', 'keyword.operator.arithmetic'],
    ['2.5e3', 'constant.numeric.decimal'], ['-', 'keyword.operator.arithmetic'], ['.5', 'constant.numeric.decimal']]],
  ['$a[$i]=$@rval%3', [['$a', 'variable.other'], ['[', 'punctuation.section.brackets.begin'], ['$i', 'variable.other'],
    [']', 'punctuation.section.brackets.end'], ['=', 'keyword.operator.assignment'], ['$@rval', 'variable.language.special'],
    ['%', 'keyword.operator.arithmetic'], ['3', 'constant.numeric.decimal']]],
  ['$@temp=$b[2]', [['$@temp', 'variable.language.special'], ['$b', 'variable.other'], ['[', 'punctuation.section.brackets.begin'],
    ['2', 'constant.numeric.decimal']]],
  ['/if $hp<=0&&$a<>"x"{', [['/if', 'keyword.control'], ['$hp', 'variable.other'], ['<=', 'keyword.operator.comparison'],
    ['0', 'constant.numeric'], ['&&', 'keyword.operator.logical'], ['<>', 'keyword.operator.comparison'],
    ['"x"', 'string'], ['{', 'punctuation.section.block.begin']]],
  ['}else{', [['}else{', 'keyword.control.else']]],
  ['/pset 1,10,20 ; a comment, "with" quotes', [['/pset', 'support.function.command'], [',', 'punctuation.separator'],
    ['; a comment, "with" quotes', 'comment.line.semicolon']]],
  // A ';' inside a text still starts a comment: the text ends there.
  ['/msg "a;b"', [['"a', 'string.quoted.double'], [';b"', 'comment.line.semicolon']]],
  ['/pirnt 1', [['/pirnt', 'invalid.illegal.unknown-command']]],
  ['$q=7/2', [['/', 'keyword.operator.arithmetic']]],
  ['/keyst $k,39: /loop', [['$k', 'variable.other'], [':', 'punctuation.separator'], ['/loop', 'keyword.control']]],
  ['/picsavep 1,"a.png"', [['/picsavep', 'support.function.command']]],
];

async function main() {
  const onigLib = oniguruma.loadWASM(wasm.buffer).then(() => ({
    createOnigScanner: (p) => new oniguruma.OnigScanner(p),
    createOnigString: (s) => new oniguruma.OnigString(s),
  }));
  const registry = new vsctm.Registry({
    onigLib,
    loadGrammar: async (scope) => scope === 'source.qlumen'
      ? vsctm.parseRawGrammar(fs.readFileSync(grammarPath, 'utf8'), grammarPath) : null,
  });
  const grammar = await registry.loadGrammar('source.qlumen');
  const tokenize = (line) => grammar.tokenizeLine(line, vsctm.INITIAL).tokens;
  // The scopes of the character at offset, innermost last.
  const scopesAt = (tokens, offset) => {
    const t = tokens.find((tok) => tok.startIndex <= offset && offset < tok.endIndex);
    return t ? t.scopes : [];
  };
  const scopeAt = (tokens, offset) => scopesAt(tokens, offset).slice(-1)[0] || '(none)';

  let failures = 0;
  const fail = (msg) => { failures++; console.log('FAIL ' + msg); };
  const seen = new Set();
  for (const [line, pieces] of CASES) {
    const tokens = tokenize(line);
    let from = 0;
    for (const [text, scope] of pieces) {
      const at = line.indexOf(text, from);
      if (at < 0) { fail(`${line}: no "${text}"`); continue; }
      from = at + text.length;
      // Every character of the piece must carry the scope.
      for (let i = at; i < at + text.length; i++) {
        const got = scopesAt(tokens, i);
        if (!got.some((s) => s.startsWith(scope))) { fail(`${line}: "${text}" at ${i} is ${got.join(' ')}, want ${scope}`); break; }
      }
      seen.add(scope.split('.').slice(0, 2).join('.'));
    }
  }

  // Every command word of the command data is coloured as a command, in either letter case.
  const data = JSON.parse(fs.readFileSync(path.join(root, 'docs', 'commands.json'), 'utf8'));
  for (const c of data.commands) {
    for (const word of [c.word, c.word.toUpperCase()]) {
      const scope = scopeAt(tokenize(word + ' 1'), 1);
      if (!/^(keyword\.control|support\.function\.command)\./.test(scope)) fail(`${word} is ${scope}`);
    }
  }

  // Every kind of token the grammar names is met by some case above.
  const kinds = new Set();
  JSON.stringify(JSON.parse(fs.readFileSync(grammarPath, 'utf8')), (k, v) => {
    if (k === 'name' && typeof v === 'string' && v.endsWith('.qlumen')) kinds.add(v.split('.').slice(0, 2).join('.'));
    return v;
  });
  for (const k of kinds) if (![...seen].some((s) => s === k)) fail(`no case checks ${k}`);

  console.log(failures ? `${failures} failure(s)` : `grammar: ${CASES.length} lines and ${data.commands.length} command words ok`);
  process.exit(failures ? 1 : 0);
}
main().catch((e) => { console.error(e); process.exit(1); });
