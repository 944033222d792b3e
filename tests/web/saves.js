// Plays the games of run_web_saves.py on one site, in the order it gives,
// and reports what each run found in its save. Usage:
//   node saves.js SITE_DIR OUT_FILE STEPS_JSON
// STEPS_JSON is a list of steps: ["play", "one"] opens SITE_DIR/one/ and
// notes the text of the box titled "result"; ["run", [command...]] runs a
// command (a new export) between two plays. OUT_FILE gets the noted texts as
// a JSON list, in order.
'use strict';
const fs = require('fs');
const { execFileSync } = require('child_process');
const { serve, launch, start } = require('./site');

const [site, outFile, stepsJson] = process.argv.slice(2);

(async () => {
  const server = await serve(site);
  const browser = await launch();
  const errors = [];
  const noted = [];
  try {
    const page = await browser.newPage();
    page.on('pageerror', (e) => errors.push(String(e)));
    page.on('console', (m) => { if (process.env.QLUMEN_WEB_DEBUG) console.error('page: ' + m.text()); });
    for (const [kind, what] of JSON.parse(stepsJson)) {
      if (kind === 'run') {
        execFileSync(what[0], what.slice(1), { stdio: ['ignore', 'ignore', 'inherit'] });
        continue;
      }
      await start(page, server.base + '/' + what + '/');
      await page.waitForFunction(() => [...document.querySelectorAll('dialog .title')].some((e) => e.textContent === 'result'),
                                 { timeout: 60000 });
      noted.push(await page.$eval('dialog .text', (e) => e.textContent));
      await page.click('dialog button[name="answer-1"]');
      // The run is over once the page has written the game's folder to the
      // browser's storage.
      await page.waitForSelector('body[data-status]', { timeout: 30000 });
      await page.waitForFunction(() => !window.QLumen.syncing, { timeout: 30000 });
    }
  } finally {
    await browser.close();
    server.close();
  }
  fs.writeFileSync(outFile, JSON.stringify(noted));
  if (errors.length) {
    console.error('page errors:\n' + errors.join('\n'));
    process.exit(1);
  }
})().catch((e) => { console.error(e); process.exit(1); });
