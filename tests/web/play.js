// Plays an exported game in headless chromium the way the headless player
// plays it natively: on the engine's virtual clock (the page's test run:
// time moves only when the script waits), with timed input from an events
// file and every box answered from an answers file, in the same formats (the
// headless player's --events and --answers). Prints a JSON report: the run's
// status, the boxes shown (title and text), the variables at the end (the
// lines of --dump-vars) and the game's files asked for, as base64.
// Usage: node play.js SITE_DIR [--events FILE] [--answers FILE] [--seed N]
//          [--file NAME]... [--timeout SECONDS]
'use strict';
const fs = require('fs');
const { serve, launch, start } = require('./site');

function options(argv) {
  const o = { site: argv[0], events: '', answers: [], files: [], seed: null, timeout: 120 };
  const lines = (f) => fs.readFileSync(f, 'utf8').split(/\r?\n/).filter((l) => l.trim() && !l.startsWith('#'));
  for (let i = 1; i < argv.length; i += 2) {
    const [flag, value] = [argv[i], argv[i + 1]];
    if (flag === '--events') {
      o.events = fs.readFileSync(value, 'utf8');  // the engine reads it as the headless player does
    } else if (flag === '--answers') {
      o.answers = lines(value);
    } else if (flag === '--seed') {
      o.seed = value;
    } else if (flag === '--file') {
      o.files.push(value);
    } else if (flag === '--timeout') {
      o.timeout = Number(value);
    } else {
      throw new Error('unknown option ' + flag);
    }
  }
  return o;
}

// The next answer when its first word is one of `kinds` (as the headless
// player takes it); otherwise the box gets its default and the answer waits.
function nextAnswer(answers, kinds) {
  if (!answers.length) return null;
  const line = answers[0];
  const word = line.split(' ', 1)[0];
  if (!kinds.includes(word)) return null;
  answers.shift();
  return { word, rest: line.slice(word.length + 1) };
}

// Answers the open box in the page; returns its title and text.
async function answer(page, answers) {
  const box = await page.$eval('dialog', (d) => ({
    title: d.querySelector('.title').textContent,
    text: d.querySelector('.text').textContent,
    buttons: [...d.querySelectorAll('button')].map((b) => b.name),
    ask: d.dataset.ask || '',  // input, open or save; none for a message box
  }));
  const click = (name) => page.$$eval('dialog button', (bs, n) => bs.find((b) => b.name === n).click(), name);
  if (box.buttons.includes('answer-6')) {  // yes / no
    const a = nextAnswer(answers, ['ok', 'yes', 'no']);
    await click(a && a.word === 'no' ? 'answer-7' : 'answer-6');
  } else if (box.buttons.includes('answer-1')) {
    nextAnswer(answers, ['ok', 'yes', 'no']);
    await click('answer-1');
  } else if (box.ask === 'input') {
    const a = nextAnswer(answers, ['text', 'cancel']);
    if (a && a.word === 'text') {
      await page.$eval('dialog input', (e, v) => { e.value = v; }, a.rest);
      await click('answer-ok');
    } else {
      await click('answer-cancel');
    }
  } else {  // a file dialog: "path NAME" picks or types the name
    const a = nextAnswer(answers, ['path', 'cancel']);
    const name = a && a.word === 'path' ? a.rest.split('/').pop() : null;
    if (name && box.ask === 'save') {
      await page.$eval('dialog input', (e, v) => { e.value = v; }, name);
      await click('answer-ok');
    } else if (name) {
      await page.$$eval('dialog button[name="file"]', (bs, n) => {
        const b = bs.find((e) => e.textContent === n);
        (b || [...document.querySelectorAll('dialog button[name="answer-cancel"]')][0]).click();
      }, name);
    } else {
      await click('answer-cancel');
    }
  }
  return box.title + '\n' + box.text;
}

(async () => {
  const o = options(process.argv.slice(2));
  const server = await serve(o.site);
  const browser = await launch();
  const report = { status: null, boxes: [], vars: null, files: {}, errors: [] };
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 900, height: 700 });
    page.on('pageerror', (e) => report.errors.push(String(e)));
    await start(page, server.base + '/' + (o.seed !== null ? '?seed=' + o.seed : ''),
                (p) => p.evaluate((events) => { window.QLumen.testRun = { events }; }, o.events));
    const deadline = Date.now() + o.timeout * 1000;
    for (;;) {
      const state = await page.evaluate(() => ({
        status: document.body.dataset.status,
        box: !!document.querySelector('dialog[open]'),
      }));
      if (state.box) report.boxes.push(await answer(page, o.answers));
      else if (state.status !== undefined) { report.status = Number(state.status); break; }
      else if (Date.now() > deadline) throw new Error('the game did not end within ' + o.timeout + ' s');
      else await new Promise((r) => setTimeout(r, 20));
    }
    report.vars = await page.evaluate(() => {
      try { return window.QLumen.engine.FS.readFile('/qlumen/test/vars.txt', { encoding: 'utf8' }); }
      catch (e) { return null; }
    });
    for (const name of o.files) {
      report.files[name] = await page.evaluate((n) => {
        const q = window.QLumen;
        try {
          const bytes = q.engine.FS.readFile(q.folder + n);
          let s = '';
          for (const b of bytes) s += String.fromCharCode(b);
          return btoa(s);
        } catch (e) { return null; }
      }, name);
    }
  } finally {
    await browser.close();
    server.close();
  }
  console.log(JSON.stringify(report));
})().catch((e) => { console.error(e); process.exit(1); });
