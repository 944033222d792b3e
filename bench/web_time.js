// Times benchmark scripts in the browser build (headless chromium): from the
// start click to the end of the run, as the page sees it.
// Usage (from tests/web, where puppeteer-core is installed):
//   node ../../bench/web_time.js SITE_DIR SCRIPT...
// SITE_DIR is an export of a folder of scripts (tools/qlumen-export DIR SITE --start ANY);
// the scripts need CR LF line ends, as games have (bench/ keeps LF).
// Prints a line a script: its name, its run in seconds, the browser's turns
// during it and the seconds they took.
'use strict';
const path = require('path');
const { serve, launch, start } = require(path.resolve('site'));
const [site, ...scripts] = process.argv.slice(2);

(async () => {
  const server = await serve(site);
  const browser = await launch();
  const page = await browser.newPage();
  for (const script of scripts) {
    await start(page, server.base + '/?script=' + encodeURIComponent(script));
    await page.waitForSelector('body[data-status]', { timeout: 600000 });
    const [ms, turns, turnMs] = await page.evaluate(() => {
      const q = window.QLumen;
      return [q.endedAt - q.startedAt, q.turns || 0, q.turnMs || 0];
    });
    // The script, its run, and the browser's turns: how many, and their time.
    console.log(script + ' ' + (ms / 1000).toFixed(4) + ' ' + turns + ' ' + (turnMs / 1000).toFixed(4));
  }
  await browser.close();
  server.close();
})().catch((e) => { console.error(e); process.exit(1); });
