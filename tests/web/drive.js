// Plays exported games in Debian's chromium or Firefox ESR (headless; see
// site.js) and reports what the page showed. Usage: node drive.js SITE_DIR OUT_DIR
//   SITE_DIR holds the exports fonts/, draw/ and input/ (see run_web_tests.py);
//   OUT_DIR gets fonts.json and fonts-*.png (what the small game fetched, and
//   its canvas), draw.png and metafiles.png (the canvas), metafile_errors.json
//   (the error boxes of two metafiles the page cannot show), input.txt,
//   keys.txt, saved.txt and boxkeys.txt (the last box's text), and prints
//   nothing on success.
'use strict';
const fs = require('fs');
const path = require('path');
const { serve, launch, start: open, at, BROWSER } = require('./site');

const [site, out] = process.argv.slice(2);

// QLUMEN_WEB_DEBUG=1 shows the page's console and each step as it starts.
const DEBUG = !!process.env.QLUMEN_WEB_DEBUG;
const step = (name) => { if (DEBUG) console.error('step: ' + name); };

const titled = (page, title) => page.waitForFunction((t) => document.title === t, { timeout: 30000 }, title);

// Prints a message of the page's console, errors with their stack.
async function showConsole(m) {
  const parts = await Promise.all(m.args().map((a) => a.evaluate(
    (v) => (v instanceof Error ? v.name + ': ' + v.message + '\n' + v.stack : String(v))).catch(() => '?')));
  console.error('page: ' + (parts.length ? parts.join(' ') : m.text()));
}

// The text of the box titled `title`, once it shows; its OK button is pressed.
async function boxText(page, title) {
  await page.waitForFunction((t) => [...document.querySelectorAll('dialog .title')].some((e) => e.textContent === t),
                             { timeout: 30000 }, title);
  const text = await page.$eval('dialog .text', (e) => e.textContent);
  await page.click('dialog button[name="answer-1"]');
  return text;
}

// A key of a pair that gives one number (the two Shifts, the two Enters),
// pressed or released. Firefox's WebDriver BiDi drops the release of the
// second key of such a pair and swaps the two Enters, so there the page gets
// the events the keyboard would send, made in the page.
async function pairKey(page, code, down) {
  if (BROWSER !== 'firefox') {
    await (down ? page.keyboard.down(code) : page.keyboard.up(code));
    return;
  }
  await page.evaluate((code, type) => {
    const key = code.startsWith('Shift') ? 'Shift' : 'Enter';
    const location = code === 'ShiftLeft' ? 1 : code === 'ShiftRight' ? 2 : code === 'NumpadEnter' ? 3 : 0;
    window.dispatchEvent(new KeyboardEvent(type, { code, key, location, bubbles: true, cancelable: true }));
  }, code, down ? 'keydown' : 'keyup');
}

// The loudest sample the analyser shows within about `ms` (it stops at the
// first one above 0.01); -1 without Web Audio.
function heard(page, ms) {
  return page.evaluate(async (ms) => {
    const a = window.QLumen.analyser;
    if (!a) return -1;
    const data = new Float32Array(a.fftSize);
    let peak = 0;
    for (const end = performance.now() + ms; performance.now() < end && peak < 0.01;) {
      await new Promise((r) => setTimeout(r, 10));
      a.getFloatTimeDomainData(data);
      for (const v of data) peak = Math.max(peak, Math.abs(v));
    }
    return peak;
  }, ms);
}

(async () => {
  const server = await serve(site);
  const compressing = await serve(site, { compress: 'all' });
  const declaring = await serve(site, { compress: 'declared' });
  const base = server.base;
  const browser = await launch();
  const errors = [];
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 900, height: 700 });
    page.on('pageerror', (e) => errors.push(String(e)));
    page.on('console', (m) => { if (DEBUG) showConsole(m); });

    step('fonts');
    // The small game of fonts/, first on each server: the bytes of all that
    // the page fetched until the run ended, the faces among them, and the
    // canvas. Each server is an origin of its own, so nothing comes from an
    // earlier visit.
    const fonts = {};
    const faces = (s, from) => s.sent.slice(from).map(([url]) => url)
      .filter((url) => url.includes('/engine/fonts/')).map((url) => path.basename(url));
    for (const [name, s] of [['plain', server], ['all', compressing], ['declared', declaring]]) {
      const from = s.sent.length;
      await open(page, s.base + '/fonts/');
      await page.waitForSelector('body[data-status]', { timeout: 60000 });
      const png = await page.$eval('#screen', (c) => c.toDataURL('image/png'));
      fs.writeFileSync(path.join(out, 'fonts-' + name + '.png'), Buffer.from(png.split(',')[1], 'base64'));
      fonts[name] = {
        bytes: s.sent.slice(from).reduce((n, [, bytes]) => n + bytes, 0),
        faces: faces(s, from),
        // From the navigation: the page ready, and its first frame.
        times: await page.evaluate(() => [window.QLumen.readyAt, window.QLumen.firstFrameAt]),
      };
    }
    // A face is fetched when the game first draws in it: none while the
    // script waits for the key, Mincho alone once it printed.
    let from = server.sent.length;
    await open(page, base + '/fonts/?script=mincho.qsf');
    await titled(page, 'waiting');
    fonts.beforeKey = faces(server, from);
    await page.keyboard.press(' ');  // the Space key; WebDriver BiDi knows no 'Space'
    await titled(page, 'printed');
    await page.waitForSelector('body[data-status]', { timeout: 30000 });
    fonts.afterKey = faces(server, from);
    const mincho = await page.$eval('#screen', (c) => c.toDataURL('image/png'));
    fs.writeFileSync(path.join(out, 'fonts-mincho.png'), Buffer.from(mincho.split(',')[1], 'base64'));
    // A face that cannot be fetched: the game runs to its end without the
    // text, and the bar's note goes away.
    await page.setRequestInterception(true);
    const refuse = (r) => (r.url().includes('/engine/fonts/') ? r.abort() : r.continue());
    page.on('request', refuse);
    await open(page, base + '/fonts/');
    await page.waitForSelector('body[data-status]', { timeout: 60000 });
    fonts.refused = await page.evaluate(() => ({ status: document.body.dataset.status,
                                                 note: !document.getElementById('fetching').hidden }));
    page.off('request', refuse);
    await page.setRequestInterception(false);
    fs.writeFileSync(path.join(out, 'fonts.json'), JSON.stringify(fonts));

    step('draw');
    // Drawing: the canvas when the script has ended.
    await open(page, base + '/draw/?seed=1');
    await page.waitForSelector('body[data-status]', { timeout: 60000 });
    const png = await page.$eval('#screen', (c) => c.toDataURL('image/png'));
    fs.writeFileSync(path.join(out, 'draw.png'), Buffer.from(png.split(',')[1], 'base64'));
    const scale = await page.$eval('#screen', (c) => c.getBoundingClientRect().width / c.width);
    fs.writeFileSync(path.join(out, 'scale.txt'), String(scale));

    step('metafiles');
    // Metafiles, shown from the drawings the export made of them.
    await open(page, base + '/draw/?script=metafiles.qsf&seed=1');
    await page.waitForSelector('body[data-status]', { timeout: 60000 });
    const metafiles = await page.$eval('#screen', (c) => c.toDataURL('image/png'));
    fs.writeFileSync(path.join(out, 'metafiles.png'), Buffer.from(metafiles.split(',')[1], 'base64'));
    fs.writeFileSync(path.join(out, 'metafiles_status.txt'), await page.$eval('body', (b) => b.dataset.status));

    step('metafile errors');
    // A damaged metafile, and one whose drawing the site lacks: the error box
    // and how the run ended.
    const metafileErrors = {};
    for (const script of ['badmeta.qsf', 'unshipped.qsf']) {
      await open(page, base + '/draw/?script=' + script);
      await page.waitForSelector('dialog.warning', { timeout: 30000 });
      const box = await page.$eval('dialog.warning', (d) => d.textContent);
      await page.click('dialog.warning button');
      await page.waitForSelector('body[data-status]', { timeout: 30000 });
      metafileErrors[script] = { box, status: await page.$eval('body', (b) => b.dataset.status),
                                 title: await page.evaluate(() => document.title) };
    }
    fs.writeFileSync(path.join(out, 'metafile_errors.json'), JSON.stringify(metafileErrors));

    step('input');
    // Keys, mouse, boxes, the data file.
    await open(page, base + '/input/');
    await titled(page, 'keys');
    // Released once the script has looked at it held (its title says so).
    await page.keyboard.down('ArrowLeft');
    await titled(page, 'held');
    await page.keyboard.up('ArrowLeft');
    await titled(page, 'mouse');
    await page.mouse.move(...await at(page, 123, 45));
    await titled(page, 'click');
    await page.mouse.click(...await at(page, 123, 45));
    await titled(page, 'boxes');
    await page.waitForSelector('dialog button[name="answer-7"]');
    await page.click('dialog button[name="answer-7"]');
    await page.waitForSelector('dialog input');
    await page.type('dialog input', 'ルミ');
    await page.click('dialog button[name="answer-ok"]');
    fs.writeFileSync(path.join(out, 'input.txt'), await boxText(page, 'result'));
    await page.waitForSelector('body[data-status]', { timeout: 30000 });
    await page.waitForFunction(() => !window.QLumen.syncing, { timeout: 30000 });

    step('keys');
    // Keys that share a number: each step waits for the script to see the last.
    await open(page, base + '/input/?script=keys.qsf');
    await titled(page, 'shift');
    await pairKey(page, 'ShiftLeft', true);
    await pairKey(page, 'ShiftRight', true);
    await titled(page, 'both');
    await pairKey(page, 'ShiftLeft', false);
    await titled(page, 'one');
    await pairKey(page, 'ShiftRight', false);
    await titled(page, 'enter');
    await pairKey(page, 'Enter', true);
    await pairKey(page, 'NumpadEnter', true);
    await page.keyboard.press('KeyA');
    await titled(page, 'a');
    await pairKey(page, 'Enter', false);
    await page.keyboard.press('KeyB');
    await titled(page, 'b');
    await pairKey(page, 'NumpadEnter', false);
    await page.keyboard.press('KeyC');
    fs.writeFileSync(path.join(out, 'keys.txt'), await boxText(page, 'result'));

    step('saved');
    // The same game loaded again reads back what it saved.
    await open(page, base + '/input/?script=saved.qsf');
    fs.writeFileSync(path.join(out, 'saved.txt'), await boxText(page, 'result'));

    step('error');
    // A run-time failure after a wait: an error box in the page, the run over.
    await open(page, base + '/input/?script=err.qsf');
    await page.waitForSelector('dialog.warning', { timeout: 30000 });
    const error = await page.$eval('dialog.warning', (d) => d.textContent);
    await page.click('dialog.warning button');
    await page.waitForSelector('body[data-status]', { timeout: 30000 });
    const status = await page.$eval('body', (b) => b.dataset.status);
    const title = await page.evaluate(() => document.title);
    fs.writeFileSync(path.join(out, 'error.txt'), status + '\n' + title + '\n' + error);

    step('box keys');
    // The keys of the boxes. Were Escape to answer the Yes/No box q3, its Y
    // would reach the game and q3 answer No.
    await open(page, base + '/input/?script=boxkeys.qsf');
    const shown = (title) => page.waitForFunction(
      (t) => [...document.querySelectorAll('dialog .title')].some((e) => e.textContent === t), { timeout: 30000 }, title);
    await shown('q1');
    await page.keyboard.press('KeyY');
    await shown('q2');
    await page.keyboard.down('Alt');
    await page.keyboard.press('KeyN');
    await page.keyboard.up('Alt');
    await shown('q3');
    await page.keyboard.press('Escape');
    await page.keyboard.press('KeyY');
    await shown('入力');
    await page.keyboard.press('Escape');
    await shown('q4');
    await page.keyboard.press('Escape');
    fs.writeFileSync(path.join(out, 'boxkeys.txt'), await boxText(page, 'result'));

    step('wave');
    // A sound effect: the analyser hears more than silence.
    await open(page, base + '/input/?script=wave.qsf');
    await titled(page, 'wave');
    const listening = heard(page, 4000);  // from before the key that starts it
    // Should the key fail, its error is the one reported, not this one's
    // when the browser closes.
    listening.catch(() => {});
    await page.keyboard.press(' ');  // the Space key; WebDriver BiDi knows no 'Space'
    fs.writeFileSync(path.join(out, 'wave.txt'), String(await listening));

    step('files');
    // The file dialogs: a name typed to save; the open dialog lists the
    // game's files of the kind asked for, and one is picked.
    await open(page, base + '/input/?script=files.qsf');
    await titled(page, 'save');
    await page.waitForSelector('dialog input');
    await page.type('dialog input', 'mine.dat');
    await page.click('dialog button[name="answer-ok"]');
    await titled(page, 'open');
    await page.waitForSelector('dialog button[name="file"]');
    const listed = await page.$$eval('dialog button[name="file"]', (b) => b.map((e) => e.textContent));
    await page.$$eval('dialog button[name="file"]', (b) => b.find((e) => e.textContent === 'mine.dat').click());
    fs.writeFileSync(path.join(out, 'files.txt'), listed.join(' ') + '\n' + await boxText(page, 'result'));

    step('music');
    // Music: heard through the analyser, looped by the music timer (also
    // behind a box and after the run), and the status the engine reports at
    // each step of music.qsf.
    await open(page, base + '/input/?script=music.qsf');
    const state = () => page.evaluate(() => window.QLumen.engine._qlumen_web_music_state());
    const plays = () => page.evaluate(() => window.QLumen.music.plays);
    // How often the piece started since `before`, waited for until it started
    // twice more (at most 30 s): the loop goes on behind a box and after the end.
    const twoMore = async (before) => {
      await page.waitForFunction((n) => window.QLumen.music.plays >= n, { timeout: 30000 }, before + 2)
        .catch(() => {});
      return await plays() - before;
    };
    const music = {};
    await titled(page, 'loading');
    // The status and the count of plays as each title is set: read when the
    // engine next gives the page its turn (the /delay after the /title), so
    // a test that runs late still reads what the script saw there.
    await page.evaluate(() => {
      window.musicAtTitle = {};
      new MutationObserver(() => {
        if (document.title in window.musicAtTitle) return;
        window.musicAtTitle[document.title] = {
          state: window.QLumen.engine._qlumen_web_music_state(), plays: window.QLumen.music.plays };
      }).observe(document.querySelector('title'), { childList: true, characterData: true, subtree: true });
    });
    const atTitle = async (title) => { await titled(page, title); return page.evaluate((t) => window.musicAtTitle[t], title); };
    await page.waitForFunction(() => window.QLumen.music.synth || window.QLumen.music.failed, { timeout: 30000 });
    // Listened for from the key on, so a late test still hears the loop.
    const loopHeard = heard(page, 30000);
    await page.keyboard.press(' ');  // the Space key; WebDriver BiDi knows no 'Space'
    music.playing = (await atTitle('looping')).state;
    music.peak = await loopHeard;
    const silent = await atTitle('silent');
    music.looped = silent.plays;
    music.closed = silent.state;
    music.ended = (await atTitle('ended')).state;
    await page.waitForFunction(() => [...document.querySelectorAll('dialog .title')].some((e) => e.textContent === 'box'),
                               { timeout: 30000 });
    music.behindBox = await twoMore(await plays());
    await page.click('dialog button[name="answer-1"]');
    await page.waitForSelector('body[data-status]', { timeout: 30000 });
    music.afterEnd = await twoMore(await plays());
    music.failed = await page.evaluate(() => window.QLumen.music.failed);
    fs.writeFileSync(path.join(out, 'music.json'), JSON.stringify(music));

    step('start before ready');
    // The page around the game. A click on the start button before the
    // engine is in (its code held back until then) starts the game once it
    // is.
    const shell = {};
    const held = [];
    let holding = true;
    await page.setRequestInterception(true);
    const onRequest = (r) => {
      if (holding && r.url().endsWith('/qlumen-web.wasm')) held.push(r);
      else r.continue();
    };
    page.on('request', onRequest);
    await page.goto(base + '/input/?script=overwrite.qsf');
    await page.waitForFunction(() => window.QLumen && document.querySelector('#start'), { timeout: 30000 });
    for (const end = Date.now() + 30000; !held.length && Date.now() < end;) await new Promise((r) => setTimeout(r, 10));
    if (!held.length) throw new Error('the page did not fetch the engine\'s code');
    shell.busyBeforeReady = await page.$eval('#start', (b) => b.getAttribute('aria-busy'));
    await page.click('#start');
    shell.readyAtClick = await page.evaluate(() => document.body.dataset.ready || '');
    holding = false;
    for (const r of held.splice(0)) r.continue();
    await titled(page, 'overwrite');
    page.off('request', onRequest);
    await page.setRequestInterception(false);
    step('overwrite');
    // Saving under the name of a file that is there asks first; No goes back
    // to the name, Yes keeps it.
    await page.waitForSelector('dialog input');
    await page.type('dialog input', 'tune.mid');
    await page.click('dialog button[name="answer-ok"]');
    await page.waitForSelector('dialog button[name="answer-7"]');
    shell.question = await page.$$eval('dialog .text', (t) => t.map((e) => e.textContent).pop());
    await page.click('dialog button[name="answer-7"]');
    await page.waitForFunction(() => document.querySelectorAll('dialog').length === 1 && document.querySelector('dialog input'));
    await page.click('dialog button[name="answer-ok"]');
    await page.waitForSelector('dialog button[name="answer-6"]');
    await page.click('dialog button[name="answer-6"]');
    shell.chosen = await boxText(page, 'result');
    // After /exit the page says the game is over and offers to play again.
    await page.waitForSelector('body[data-status]', { timeout: 30000 });
    shell.ended = await page.evaluate(() => ({
      overlay: !document.getElementById('overlay').hidden,
      message: document.getElementById('message').textContent,
      again: !document.getElementById('again').hidden,
    }));
    step('phone');
    // A phone's screen: the whole page shows, scaled down.
    await page.setViewport({ width: 360, height: 640 });
    await open(page, base + '/draw/?seed=1');
    await page.waitForSelector('body[data-status]', { timeout: 60000 });
    shell.phone = await page.$eval('#screen', (c) => { const b = c.getBoundingClientRect();
      return { left: b.left, top: b.top, right: b.right, bottom: b.bottom, width: b.width }; });
    fs.writeFileSync(path.join(out, 'shell.json'), JSON.stringify(shell));
  } finally {
    await browser.close();
    for (const s of [server, compressing, declaring]) s.close();
  }
  if (errors.length) {
    console.error('page errors:\n' + errors.join('\n'));
    process.exit(1);
  }
})().catch((e) => { console.error(e); process.exit(1); });
