// Times benchmark scripts in the browser build (headless chromium): from the
// start click to the end of the run, as the page sees it.
// Usage (from tests/web, where puppeteer-core is installed):
//   node ../../bench/web_time.js SITE_DIR SCRIPT...
// SITE_DIR is an export of a folder of scripts (tools/qlumen-export DIR SITE --start ANY);
// the scripts need CR LF line ends, as games have (bench/ keeps LF).
'use strict';
const path = require('path');
const { execFileSync } = require('child_process');
const puppeteer = require(path.resolve('node_modules/puppeteer-core'));
const [site, ...scripts] = process.argv.slice(2);

(async () => {
  const server = require('http').createServer((req, res) => {
    const file = path.join(site, decodeURIComponent(new URL(req.url, 'http://x').pathname));
    require('fs').readFile(file.endsWith('/') ? file + 'index.html' : file, (err, data) => {
      if (err) { res.writeHead(404); res.end(); return; }
      res.writeHead(200, { 'Content-Type': file.endsWith('.wasm') ? 'application/wasm' : file.endsWith('.js') ? 'text/javascript' : 'text/html' });
      res.end(data);
    });
  }).listen(0, '127.0.0.1');
  await new Promise((r) => server.on('listening', r));
  const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
                                           headless: 'new', protocolTimeout: 900000, args: ['--no-sandbox', '--disable-gpu'] });
  const page = await browser.newPage();
  for (const script of scripts) {
    await page.goto('http://127.0.0.1:' + server.address().port + '/?script=' + script);
    await page.waitForSelector('body[data-ready="1"]');
    await page.click('#start');
    await page.waitForSelector('body[data-status]', { timeout: 600000 });
    const ms = await page.evaluate(() => window.QLumen.endedAt - window.QLumen.startedAt);
    console.log(script + ' ' + (ms / 1000).toFixed(2) + ' s');
  }
  await browser.close();
  server.close();
})().catch((e) => { console.error(e); process.exit(1); });
