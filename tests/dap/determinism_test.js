'use strict';
// Going back and forth in the example games, played headless with their
// recorded input, ends as a plain run does: the same variables, the same
// screen and the same files. At about twenty places spread over each game
// (every so many passes over the line the game runs most), the debugger
// steps back a few statements, sometimes runs back to the stop before, and
// goes on; the choices come from a fixed seed.
//
//   QLUMEN=path/to/qlumen node --test determinism_test.js
const { test } = require('node:test');
const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { DebugClient } = require('@vscode/debugadapter-testsupport');

const QLUMEN = process.env.QLUMEN;
assert.ok(QLUMEN, 'QLUMEN names the qlumen program to test');
const EXAMPLES = path.join(__dirname, '..', '..', 'examples');
const REPLAYS = path.join(__dirname, '..', 'examples');

// A small generator of its own, so every run makes the same choices.
function random(seed) {
  let s = seed >>> 0;
  return (n) => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s % n;
  };
}

// The game of NAME.expect: its folder, script and the options of its run.
function gameOf(name) {
  const lines = fs.readFileSync(path.join(REPLAYS, `${name}.expect`), 'utf8').split('\n');
  const value = (key) => (lines.find((l) => l.startsWith(`${key}: `)) || '').slice(key.length + 2).trim();
  const [folder, script] = value('game').split(/\s+/);
  const args = value('args') ? value('args').split(/\s+/) : [];
  for (const [option, suffix] of [['--events', '.events'], ['--answers', '.answers']]) {
    const file = path.join(REPLAYS, name + suffix);
    if (fs.existsSync(file)) args.push(option, file);
  }
  return { folder, script, args };
}

// A fresh copy of the game's folder, always at the same place, so $@form is the same.
function freshCopy(game, place) {
  fs.rmSync(place, { recursive: true, force: true });
  fs.cpSync(path.join(EXAMPLES, game.folder), place, { recursive: true });
  return path.join(place, game.script);
}

// The files of a folder, name by name, their bytes as hex.
function filesOf(dir) {
  const out = {};
  for (const name of fs.readdirSync(dir).sort()) {
    const p = path.join(dir, name);
    if (fs.statSync(p).isFile()) out[name] = fs.readFileSync(p).toString('hex');
  }
  return out;
}

for (const name of ['demo', 'shooter', 'puzzle', 'adventure']) {
  test(`${name}: back and forth at twenty places ends as the plain run`, async () => {
    const game = gameOf(name);
    const work = fs.mkdtempSync(path.join(os.tmpdir(), `qlumen-back-${name}-`));
    const place = path.join(work, 'game');
    const run = (extra) => {
      const script = freshCopy(game, place);
      const p = childProcess.spawnSync(QLUMEN, ['--headless', ...game.args, ...extra, script], { cwd: place });
      assert.equal(p.status, 0, p.stderr.toString());
      return script;
    };
    // The plain run, and the line run most (in runs of statements on one
    // line, about as the debugger counts arriving at a line).
    let script = run(['--dump-vars', path.join(work, 'plain.txt'), '--screenshot', path.join(work, 'plain.png'),
                      `--trace=${path.join(work, 'trace.txt')}`]);
    const plainFiles = filesOf(place);
    const arrivals = new Map();
    let before = '';
    for (const line of fs.readFileSync(path.join(work, 'trace.txt'), 'latin1').split('\n')) {
      if (line.startsWith(' ') || !line) continue;
      const at = line.slice(0, line.indexOf(': '));
      if (at !== before && at.startsWith(script + ':')) arrivals.set(at, (arrivals.get(at) || 0) + 1);
      before = at;
    }
    const [hottest, count] = [...arrivals].sort((a, b) => b[1] - a[1])[0];
    const line = Number(hottest.slice(script.length + 1));
    const every = Math.max(1, Math.floor(count / 20));

    script = freshCopy(game, place);
    const dc = new DebugClient(QLUMEN, '--dap', 'qlumen', { env: { ...process.env, LANG: 'C.UTF-8' } }, true);
    dc.defaultTimeout = 300000;  // a guard against a hang; every wait is for an event
    await dc.start();
    const stops = [];
    let waiting = null;
    dc.on('stopped', (e) => (waiting ? (waiting(e), (waiting = null)) : stops.push(e)));
    const stopped = () => (stops.length ? Promise.resolve(stops.shift()) : new Promise((r) => (waiting = r)));
    const exited = dc.waitForEvent('exited');
    try {
      const initialized = dc.waitForEvent('initialized');
      await dc.initializeRequest();
      const launched = dc.launchRequest({
        program: script, headless: true,
        args: [...game.args, '--dump-vars', path.join(work, 'debugged.txt'), '--screenshot', path.join(work, 'debugged.png')],
      });
      await initialized;
      await dc.setBreakpointsRequest({ source: { path: script }, breakpoints: [{ line, hitCondition: `%${every}` }] });
      await dc.configurationDoneRequest();
      await launched;
      const choose = random(name.length * 7919);
      let places = 0;
      let ended = false;
      exited.then(() => (ended = true));
      for (; places < 20; ++places) {
        // A game shorter than expected ends before its twentieth place.
        const e = await Promise.race([stopped(), exited.then(() => null)]);
        if (!e) break;
        assert.equal(e.body.reason, 'breakpoint');
        for (let k = 1 + choose(3); k > 0; --k) {
          await dc.stepBackRequest({ threadId: 1 });
          assert.equal((await stopped()).body.reason, 'step');
        }
        if (choose(3) === 0) {
          await dc.reverseContinueRequest({ threadId: 1 });
          assert.match((await stopped()).body.reason, /^(breakpoint|entry)$/);
        }
        // On to this place again (its hit counted anew), then on past it.
        await dc.continueRequest({ threadId: 1 });
        assert.equal((await stopped()).body.reason, 'breakpoint');
        if (places === 19) break;
        await dc.continueRequest({ threadId: 1 });
      }
      assert.ok(places >= 10, `only ${places} places to go back from`);
      if (!ended) {
        await dc.setBreakpointsRequest({ source: { path: script }, breakpoints: [] });
        await dc.continueRequest({ threadId: 1 });
      }
      assert.equal((await exited).body.exitCode, 0);
      await dc.disconnectRequest({});
    } finally {
      dc.stopAdapter();
    }
    assert.equal(fs.readFileSync(path.join(work, 'debugged.txt'), 'utf8'), fs.readFileSync(path.join(work, 'plain.txt'), 'utf8'));
    assert.ok(fs.readFileSync(path.join(work, 'debugged.png')).equals(fs.readFileSync(path.join(work, 'plain.png'))),
              'the screens differ');
    assert.deepEqual(filesOf(place), plainFiles);
  });
}
