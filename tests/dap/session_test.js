'use strict';
// Debugging sessions with `qlumen --dap`, driven by the Debug Adapter
// Protocol's own test client as an editor would drive them.
//
//   QLUMEN=path/to/qlumen node --test session_test.js
//
// The games are in game/ (Shift-JIS, CR LF); each test runs a copy of the
// folder, since the games write files. Lines are found by their text, so
// the tests say which statement they mean.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { DebugClient } = require('@vscode/debugadapter-testsupport');

const QLUMEN = process.env.QLUMEN;
assert.ok(QLUMEN, 'QLUMEN names the qlumen program to test');

// A copy of the games in a folder of its own.
function copyGames() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'qlumen-dap-'));
  for (const name of fs.readdirSync(path.join(__dirname, 'game'))) {
    fs.copyFileSync(path.join(__dirname, 'game', name), path.join(dir, name));
  }
  return dir;
}

// The line (from 1) of a script whose text is `text` (Shift-JIS is read
// byte for byte, so `text` is ASCII).
function lineOf(script, text) {
  const lines = fs.readFileSync(script, 'latin1').split('\r\n');
  const at = lines.indexOf(text);
  assert.ok(at >= 0, `no line "${text}" in ${script}`);
  return at + 1;
}

// Takes the events of one kind in the order they come: a test asks for the
// next one before or after it arrives.
class Events {
  constructor(dc, kinds) {
    this.queues = {};
    this.waiting = {};
    for (const kind of kinds) {
      this.queues[kind] = [];
      this.waiting[kind] = [];
      dc.on(kind, (e) => {
        const w = this.waiting[kind].shift();
        if (w) w(e);
        else this.queues[kind].push(e);
      });
    }
  }
  next(kind) {
    const q = this.queues[kind];
    if (q.length) return Promise.resolve(q.shift());
    return new Promise((resolve) => this.waiting[kind].push(resolve));
  }
}

class Session {
  constructor() {
    this.dc = new DebugClient(QLUMEN, '--dap', 'qlumen', { env: { ...process.env, LANG: 'C.UTF-8' } }, true);
    // A guard against a session that hangs; every wait is for an event.
    this.dc.defaultTimeout = 120000;
    this.output = '';
    this.stderr = '';
  }

  async start() {
    await this.dc.start();
    this.events = new Events(this.dc, ['stopped', 'exited', 'terminated', 'capabilities']);
    this.dc.on('output', (e) => {
      if (e.body.category === 'stderr') this.stderr += e.body.output;
      else this.output += e.body.output;
    });
  }

  // Launches `args` after setting the breakpoints: { lines: {script: [{line, ...}]}, labels: [{name, ...}] }.
  async launch(args, { lines = {}, labels = [] } = {}) {
    const initialized = this.dc.waitForEvent('initialized');
    const caps = await this.dc.initializeRequest();
    assert.equal(caps.body.supportsConditionalBreakpoints, true);
    const launched = this.dc.launchRequest(args);
    await initialized;
    this.breakpoints = {};
    for (const [script, list] of Object.entries(lines)) {
      const r = await this.dc.setBreakpointsRequest({ source: { path: script }, breakpoints: list });
      this.breakpoints[script] = r.body.breakpoints;
    }
    if (labels.length) this.labels = (await this.dc.setFunctionBreakpointsRequest({ breakpoints: labels })).body.breakpoints;
    await this.dc.configurationDoneRequest();
    return launched;
  }

  // The next stop: its reason, and the frames of the call chain.
  async stopped(reason) {
    const e = await this.events.next('stopped');
    assert.equal(e.body.reason, reason, `stopped for ${e.body.reason}: ${e.body.text || ''}`);
    const frames = (await this.dc.stackTraceRequest({ threadId: 1 })).body.stackFrames;
    return { event: e, frames, where: frames.map((f) => `${f.name}@${f.line}`) };
  }

  // Every variable of a scope by name, and of an array by its index.
  async variables(scopeName) {
    const scopes = (await this.dc.scopesRequest({ frameId: 1 })).body.scopes;
    const scope = scopes.find((s) => s.name.includes(scopeName));
    assert.ok(scope, `no scope ${scopeName}`);
    return this.children(scope.variablesReference);
  }

  async children(ref) {
    const vars = (await this.dc.variablesRequest({ variablesReference: ref })).body.variables;
    return Object.fromEntries(vars.map((v) => [v.name, v]));
  }

  async value(scopeName, name) {
    return (await this.variables(scopeName))[name].value;
  }

  async evaluate(expression, context = 'watch') {
    return (await this.dc.evaluateRequest({ expression, context, frameId: 1 })).body.result;
  }

  async step(kind) {
    await this.dc[`${kind}Request`]({ threadId: 1 });
  }

  async exitCode() {
    const e = await this.events.next('exited');
    await this.events.next('terminated');
    return e.body.exitCode;
  }

  async end() {
    await this.dc.disconnectRequest({});
    this.dc.stopAdapter();
  }
}

async function withSession(f) {
  const s = new Session();
  await s.start();
  try {
    await f(s);
  } finally {
    s.dc.stopAdapter();
  }
}

test('breakpoints with conditions, the /gosub frame, variables in Japanese, evaluate, stepping, the end as a plain run', async () => {
  const dir = copyGames();
  const script = path.join(dir, 'session.qsf');
  const plain = childProcess.spawnSync(QLUMEN, ['--headless', '--seed', '1', '--dump-vars', path.join(dir, 'plain.txt'), script]);
  assert.equal(plain.status, 0, plain.stderr.toString());
  fs.rmSync(path.join(dir, 'save.txt'));

  const add = lineOf(script, '$total=$total+$n');
  const store = lineOf(script, '$pos[2]=$total:$twice=$total*2');
  const ret = lineOf(script, '/ret');
  const gosub = lineOf(script, '/gosub *add');
  const loop = lineOf(script, '/loop');
  const sum = lineOf(script, '$n=$n+$i');
  const write = lineOf(script, '/write $\x96\xbc\x91\x4f');  // /write $名前 in Shift-JIS

  await withSession(async (s) => {
    await s.launch(
      { program: script, headless: true, args: ['--seed', '1', '--dump-vars', path.join(dir, 'debugged.txt')] },
      { lines: { [script]: [{ line: add, condition: '$n = 6' }, { line: write }] } });
    assert.deepEqual(s.breakpoints[script].map((b) => [b.verified, b.line]), [[true, add], [true, write]]);

    // The third pass: $n is 1 + 2 + 3, inside the subroutine.
    let stop = await s.stopped('breakpoint');
    assert.deepEqual(stop.where, [`*add@${add}`, `session.qsf@${gosub}`]);
    assert.equal(stop.frames[0].source.path, script);
    assert.deepEqual(stop.event.body.hitBreakpointIds, [s.breakpoints[script][0].id]);
    const vars = await s.variables('Variables');
    assert.equal(vars['$名前'].value, '"あいう"');
    assert.equal(vars['$n'].value, '6');
    assert.equal(vars['$total'].value, '4');
    assert.equal(vars['$@form'], undefined, 'system values have a scope of their own');
    assert.equal(await s.value('System', '$@form'), `"${dir}/"`);
    const arrays = await s.variables('Arrays');
    assert.equal(arrays['$pos'].indexedVariables, 3);
    const pos = await s.children(arrays['$pos'].variablesReference);
    assert.deepEqual(Object.values(pos).map((v) => `${v.name}=${v.value}`), ['[0]=0', '[1]="日本語"', '[2]=4']);
    const loops = await s.variables('Loops');
    assert.match(loops['$i'].value, /^3 → 5/);

    // Expressions of the language, with nothing stored.
    assert.equal(await s.evaluate('$total+$n'), '10');
    assert.equal(await s.evaluate('$名前+"え"', 'hover'), '"あいうえ"');
    assert.equal(await s.evaluate('$pos[1]'), '"日本語"');
    assert.equal(await s.evaluate('$never'), '0');
    await assert.rejects(s.evaluate('$pos[7]'), /配列が宣言されていないか、添え字が大きすぎます/);
    assert.equal((await s.variables('Variables'))['$never'], undefined);

    // next stays in the subroutine and steps over nothing else; out of it at /ret.
    await s.step('next');
    assert.deepEqual((await s.stopped('step')).where, [`*add@${store}`, `session.qsf@${gosub}`]);
    await s.step('next');
    assert.deepEqual((await s.stopped('step')).where, [`*add@${ret}`, `session.qsf@${gosub}`]);
    await s.step('next');
    assert.deepEqual((await s.stopped('step')).where, [`session.qsf@${loop}`]);
    // next over the next /gosub, then into the one after.
    await s.step('next');
    assert.deepEqual((await s.stopped('step')).where, [`session.qsf@${sum}`]);
    await s.step('next');
    assert.deepEqual((await s.stopped('step')).where, [`session.qsf@${gosub}`]);
    await s.step('next');
    assert.deepEqual((await s.stopped('step')).where, [`session.qsf@${loop}`]);
    assert.equal(await s.value('Variables', '$total'), '20');
    await s.step('stepIn');
    assert.deepEqual((await s.stopped('step')).where, [`session.qsf@${sum}`]);
    await s.step('stepIn');
    await s.stopped('step');
    await s.step('stepIn');
    assert.deepEqual((await s.stopped('step')).where, [`*add@${add}`, `session.qsf@${gosub}`]);
    await s.step('stepOut');
    assert.deepEqual((await s.stopped('step')).where, [`session.qsf@${loop}`]);
    assert.equal(await s.value('Variables', '$total'), '35');

    // The data file: written, its position moving.
    await s.dc.continueRequest({ threadId: 1 });
    assert.deepEqual((await s.stopped('breakpoint')).where, [`session.qsf@${write}`]);
    let file = await s.variables('Data file');
    assert.equal(file['モード / mode'].value, '書き込み / writing');
    assert.equal(path.basename(file['名前 / name'].value), 'save.txt');
    assert.equal(file['位置 / position'].value, '0');
    await s.step('next');
    await s.stopped('step');
    file = await s.variables('Data file');
    assert.equal(file['位置 / position'].value, String('"あいう"\r\n'.length + 3));

    await s.dc.continueRequest({ threadId: 1 });
    assert.equal(await s.exitCode(), 0);
    await s.end();
  });
  assert.equal(fs.readFileSync(path.join(dir, 'debugged.txt'), 'utf8'), fs.readFileSync(path.join(dir, 'plain.txt'), 'utf8'));
});

test('the /link chain: frames in each script, breakpoints in a script not yet loaded, next over /link', async () => {
  const dir = copyGames();
  const main = path.join(dir, 'linked.qsf');
  const part = path.join(dir, 'part.qsf');
  const link = lineOf(main, '/link "part.qsf"');
  const gosub = lineOf(main, '/gosub *s');
  const back = lineOf(main, '$back=$t');
  await withSession(async (s) => {
    await s.launch({ program: main, headless: true },
                   { lines: { [main]: [{ line: link }], [part]: [{ line: lineOf(part, '$x=$x+1') }] } });
    assert.equal(s.breakpoints[part][0].verified, true);
    let stop = await s.stopped('breakpoint');
    assert.deepEqual(stop.where, [`*s@${link}`, `linked.qsf@${gosub}`]);
    await s.step('stepIn');
    stop = await s.stopped('step');
    assert.deepEqual(stop.where, ['part.qsf@1', `*s@${link}`, `linked.qsf@${gosub}`]);
    assert.deepEqual(stop.frames.map((f) => path.basename(f.source.path)), ['part.qsf', 'linked.qsf', 'linked.qsf']);
    await s.dc.continueRequest({ threadId: 1 });
    stop = await s.stopped('breakpoint');
    assert.deepEqual(stop.where, ['part.qsf@2', `*s@${link}`, `linked.qsf@${gosub}`]);
    assert.equal(await s.value('Variables', '$inside'), '1');
    await s.step('stepOut');
    assert.deepEqual((await s.stopped('step')).where, [`*s@${back}`, `linked.qsf@${gosub}`]);
    // The second pass: over the /link, with the linked script's breakpoint gone.
    await s.dc.continueRequest({ threadId: 1 });
    assert.deepEqual((await s.stopped('breakpoint')).where, [`*s@${link}`, `linked.qsf@${gosub}`]);
    await s.dc.setBreakpointsRequest({ source: { path: part }, breakpoints: [] });
    await s.step('next');
    assert.deepEqual((await s.stopped('step')).where, [`*s@${back}`, `linked.qsf@${gosub}`]);
    assert.equal(await s.value('Variables', '$inside'), '2');
    await s.dc.continueRequest({ threadId: 1 });
    assert.equal(await s.exitCode(), 0);
    await s.end();
  });
});

test('an error stops the run before its box, with the box\'s message and the /gosub and /link chain', async () => {
  const dir = copyGames();
  // A script too long to load, linked from a subroutine.
  fs.writeFileSync(path.join(dir, 'big.qsf'), '$x=1\r\n'.repeat(10001));
  fs.copyFileSync(path.join(dir, 'loop.qsf'), path.join(dir, 'plain.qsx'));
  const error = path.join(dir, 'error.qsf');
  const loadfail = path.join(dir, 'loadfail.qsf');
  for (const [script, message, where, variable, status, box] of [
    [error, /\/foo という命令は存在しません。/, [`*s@${lineOf(error, '/foo 1')}`, `error.qsf@${lineOf(error, '/gosub *s')}`],
     ['$b', '2'], 1, /エラーの内容：\/foo という命令は存在しません。/],
    [loadfail, /スクリプトの記述量が多すぎます。/,
     [`big.qsf@${lineOf(loadfail, '/link "big.qsf"')}`, `*s@${lineOf(loadfail, '/link "big.qsf"')}`,
      `loadfail.qsf@${lineOf(loadfail, '/gosub *s')}`],
     ['$a', '1'], 1, /実行中の命令：\/link/],
    // A plain script named as a scrambled one: its header is not there.
    [path.join(dir, 'plain.qsx'), /暗号化ファイルではありません/, ['plain.qsx@1'], null, 3, /暗号化ファイルではありません/],
  ]) {
    await withSession(async (s) => {
      await s.launch({ program: script, headless: true });
      const stop = await s.stopped('exception');
      assert.match(stop.event.body.text, message);
      assert.deepEqual(stop.where, where);
      if (variable) assert.equal(await s.value('Variables', variable[0]), variable[1]);
      const info = (await s.dc.exceptionInfoRequest({ threadId: 1 })).body;
      assert.match(info.description, box);
      // Going on shows the box (on standard error, headless) and ends the run as without a debugger.
      await s.dc.continueRequest({ threadId: 1 });
      assert.equal(await s.exitCode(), status);
      assert.match(s.stderr, box);
      await s.end();
    });
  }
});

test('errors pass when the editor turns their stop off', async () => {
  const dir = copyGames();
  await withSession(async (s) => {
    const initialized = s.dc.waitForEvent('initialized');
    await s.dc.initializeRequest();
    const launched = s.dc.launchRequest({ program: path.join(dir, 'error.qsf'), headless: true });
    await initialized;
    await s.dc.setExceptionBreakpointsRequest({ filters: [] });
    await s.dc.configurationDoneRequest();
    await launched;
    assert.equal(await s.exitCode(), 1);
    await s.end();
  });
});

test('label breakpoints, hit counts, log points, and breakpoints that cannot stop', async () => {
  const dir = copyGames();
  const script = path.join(dir, 'session.qsf');
  const sum = lineOf(script, '$n=$n+$i');
  await withSession(async (s) => {
    await s.launch({ program: script, headless: true }, {
      lines: {
        [script]: [
          { line: sum, logMessage: 'i={$i} n={$n} name={$名前}' },
          { line: 999 },
          { line: sum, condition: '$n' },
          { line: sum, condition: '$n ! 3' },
          { line: sum, hitCondition: 'often' },
        ],
      },
      labels: [{ name: 'add', hitCondition: '>=4' }],
    });
    const [log, beyond, noOperator, badOperator, badHits] = s.breakpoints[script];
    assert.equal(log.verified, true);
    assert.deepEqual([beyond.verified, noOperator.verified, badOperator.verified, badHits.verified], [false, false, false, false]);
    assert.match(noOperator.message, /条件文が不適当です。/);
    assert.match(badOperator.message, /\[!\] 判断記号が不適切です。/);
    assert.equal(s.labels[0].verified, true);

    // *add reached for the fourth time: the first statement after the label.
    let stop = await s.stopped('function breakpoint');
    assert.deepEqual(stop.where, [`*add@${lineOf(script, '$total=$total+$n')}`, `session.qsf@${lineOf(script, '/gosub *add')}`]);
    assert.equal(await s.value('Variables', '$n'), '10');
    await s.dc.continueRequest({ threadId: 1 });
    stop = await s.stopped('function breakpoint');
    assert.equal(await s.value('Variables', '$n'), '15');
    await s.dc.continueRequest({ threadId: 1 });
    assert.equal(await s.exitCode(), 0);
    assert.equal(s.output.match(/^i=\S+ n=\S+ name=\S+$/gm).join('|'),
                 'i=1 n=0 name=あいう|i=2 n=1 name=あいう|i=3 n=3 name=あいう|i=4 n=6 name=あいう|i=5 n=10 name=あいう');
    await s.end();
  });
});

test('stop on entry, pause in an endless loop, and terminate', async () => {
  const dir = copyGames();
  const script = path.join(dir, 'loop.qsf');
  await withSession(async (s) => {
    await s.launch({ program: script, headless: true, stopOnEntry: true });
    let stop = await s.stopped('entry');
    assert.deepEqual(stop.where, ['loop.qsf@1']);
    assert.equal((await s.variables('Variables'))['$k'], undefined);
    await s.dc.continueRequest({ threadId: 1 });
    await s.dc.pauseRequest({ threadId: 1 });
    stop = await s.stopped('pause');
    assert.ok(stop.frames[0].line >= 1 && stop.frames[0].line <= 3, stop.where.join());
    await s.dc.terminateRequest({});
    assert.equal(await s.exitCode(), 143);
    await s.end();
  });
});

test('setVariable changes what the run goes on with', async () => {
  const dir = copyGames();
  const script = path.join(dir, 'session.qsf');
  const dump = path.join(dir, 'vars.txt');
  await withSession(async (s) => {
    await s.launch({ program: script, headless: true, args: ['--dump-vars', dump] },
                   { lines: { [script]: [{ line: lineOf(script, '$done=1') }] } });
    await s.stopped('breakpoint');
    const scopes = (await s.dc.scopesRequest({ frameId: 1 })).body.scopes;
    const variables = scopes.find((x) => x.name.includes('Variables')).variablesReference;
    let r = await s.dc.setVariableRequest({ variablesReference: variables, name: '$n', value: '$n*100' });
    assert.equal(r.body.value, '1500');
    r = await s.dc.setVariableRequest({ variablesReference: variables, name: '$名前', value: '"かきく"' });
    assert.equal(r.body.value, '"かきく"');
    const arrays = await s.variables('Arrays');
    r = await s.dc.setVariableRequest({ variablesReference: arrays['$pos'].variablesReference, name: '[0]', value: '"さ"' });
    assert.equal(r.body.value, '"さ"');
    await assert.rejects(
      s.dc.setVariableRequest({ variablesReference: variables, name: '$n', value: '$pos[9]' }),
      /配列が宣言されていないか/);
    await s.dc.continueRequest({ threadId: 1 });
    assert.equal(await s.exitCode(), 0);
    await s.end();
  });
  const vars = fs.readFileSync(dump, 'utf8');
  assert.match(vars, /^\$n=1500$/m);
  assert.match(vars, /^\$名前="かきく"$/m);
  assert.match(vars, /^\$pos\[0\]="さ"$/m);
});

test('going back: stepBack three times, reverseContinue to earlier hits, on to the same end as a plain run', async () => {
  const dir = copyGames();
  const script = path.join(dir, 'session.qsf');
  const plain = childProcess.spawnSync(QLUMEN, ['--headless', '--dump-vars', path.join(dir, 'plain.txt'), script]);
  assert.equal(plain.status, 0, plain.stderr.toString());
  fs.rmSync(path.join(dir, 'save.txt'));
  const add = lineOf(script, '$total=$total+$n');
  const gosub = lineOf(script, '/gosub *add');
  const sum = lineOf(script, '$n=$n+$i');
  const loop = lineOf(script, '/loop');
  await withSession(async (s) => {
    await s.launch({ program: script, headless: true, args: ['--dump-vars', path.join(dir, 'debugged.txt')] },
                   { lines: { [script]: [{ line: add }] } });
    assert.equal((await s.events.next('capabilities')).body.capabilities.supportsStepBack, true);
    const at = async (reason) => {
      const stop = await s.stopped(reason);
      const v = await s.variables('Variables');
      return [stop.where.join(' '), ...['$n', '$total', '$i'].map((n) => (v[n] ? v[n].value : '-'))].join(' ');
    };
    const inAdd = `*add@${add} session.qsf@${gosub}`;
    assert.equal(await at('breakpoint'), `${inAdd} 1 0 1`);
    await s.dc.continueRequest({ threadId: 1 });
    assert.equal(await at('breakpoint'), `${inAdd} 3 1 2`);
    await s.dc.continueRequest({ threadId: 1 });
    assert.equal(await at('breakpoint'), `${inAdd} 6 4 3`);

    // One statement back each time: the /gosub, the sum, the /loop before them.
    for (const expected of [`session.qsf@${gosub} 6 4 3`, `session.qsf@${sum} 3 4 3`, `session.qsf@${loop} 3 4 2`]) {
      await s.dc.stepBackRequest({ threadId: 1 });
      assert.equal(await at('step'), expected);
    }
    // Back to the hits before, then to the start, where no breakpoint is before.
    await s.dc.reverseContinueRequest({ threadId: 1 });
    assert.equal(await at('breakpoint'), `${inAdd} 3 1 2`);
    await s.dc.reverseContinueRequest({ threadId: 1 });
    assert.equal(await at('breakpoint'), `${inAdd} 1 0 1`);
    await s.dc.reverseContinueRequest({ threadId: 1 });
    assert.equal(await at('entry'), 'session.qsf@1 - - -');
    // Forward again: the same run.
    await s.dc.continueRequest({ threadId: 1 });
    assert.equal(await at('breakpoint'), `${inAdd} 1 0 1`);
    await s.dc.setBreakpointsRequest({ source: { path: script }, breakpoints: [] });
    await s.dc.continueRequest({ threadId: 1 });
    assert.equal(await s.exitCode(), 0);
    await s.end();
  });
  assert.equal(fs.readFileSync(path.join(dir, 'debugged.txt'), 'utf8'), fs.readFileSync(path.join(dir, 'plain.txt'), 'utf8'));
  assert.equal(fs.readFileSync(path.join(dir, 'save.txt'), 'latin1'), '"\x82\xa0\x82\xa2\x82\xa4"\r\n');
});

test('restartFrame: back to where the subroutine began, or to the start of the run', async () => {
  const dir = copyGames();
  const script = path.join(dir, 'session.qsf');
  const add = lineOf(script, '$total=$total+$n');
  const store = lineOf(script, '$pos[2]=$total:$twice=$total*2');
  const gosub = lineOf(script, '/gosub *add');
  await withSession(async (s) => {
    await s.launch({ program: script, headless: true }, { lines: { [script]: [{ line: store, hitCondition: '2' }] } });
    const caps = (await s.events.next('capabilities')).body.capabilities;
    assert.equal(caps.supportsRestartFrame, true);
    assert.deepEqual((await s.stopped('breakpoint')).where, [`*add@${store}`, `session.qsf@${gosub}`]);
    assert.equal(await s.value('Variables', '$total'), '4');
    await s.dc.restartFrameRequest({ frameId: 1 });
    assert.deepEqual((await s.stopped('restart')).where, [`*add@${add}`, `session.qsf@${gosub}`]);
    assert.equal(await s.value('Variables', '$total'), '1');
    await s.dc.restartFrameRequest({ frameId: 2 });
    assert.deepEqual((await s.stopped('restart')).where, ['session.qsf@1']);
    await s.dc.disconnectRequest({});
  });
});

test('going back from an error: to the breakpoint before it, and to the failing statement before it ran', async () => {
  const dir = copyGames();
  const script = path.join(dir, 'error.qsf');
  const sum = lineOf(script, '$b=$a+1');
  const foo = lineOf(script, '/foo 1');
  const gosub = `error.qsf@${lineOf(script, '/gosub *s')}`;
  await withSession(async (s) => {
    await s.launch({ program: script, headless: true }, { lines: { [script]: [{ line: sum }] } });
    assert.deepEqual((await s.stopped('breakpoint')).where, [`*s@${sum}`, gosub]);
    await s.dc.continueRequest({ threadId: 1 });
    await s.stopped('exception');
    await s.dc.reverseContinueRequest({ threadId: 1 });
    assert.deepEqual((await s.stopped('breakpoint')).where, [`*s@${sum}`, gosub]);
    await s.dc.continueRequest({ threadId: 1 });
    await s.stopped('exception');
    await s.dc.stepBackRequest({ threadId: 1 });
    assert.deepEqual((await s.stopped('step')).where, [`*s@${foo}`, gosub]);
    assert.equal(await s.value('Variables', '$b'), '2');
    await s.dc.stepBackRequest({ threadId: 1 });
    assert.deepEqual((await s.stopped('step')).where, [`*s@${sum}`, gosub]);
    assert.equal((await s.variables('Variables'))['$b'], undefined);
    await s.dc.continueRequest({ threadId: 1 });
    await s.stopped('exception');
    await s.dc.continueRequest({ threadId: 1 });
    assert.equal(await s.exitCode(), 1);
    await s.end();
  });
});

test('a launch that cannot start says why', async () => {
  const dir = copyGames();
  for (const [args, reason] of [
    [{ program: path.join(dir, 'missing.qsf'), headless: true }, /missing\.qsf/],
    [{ program: path.join(dir, 'loop.qsf'), headless: true, args: ['--seed', 'x'] }, /exit status 64/],
  ]) {
    await withSession(async (s) => {
      const initialized = s.dc.waitForEvent('initialized');
      await s.dc.initializeRequest();
      // The failure is expected at once: a missing script fails the launch before configurationDone.
      const failed = assert.rejects(s.dc.launchRequest(args), reason);
      await initialized;
      await s.dc.configurationDoneRequest();
      await failed;
    });
  }
});
