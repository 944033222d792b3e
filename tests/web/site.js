// What the browser tests share: a static server for an exported site, the
// headless browser they drive (chromium, or Firefox ESR), and the page's start.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const zlib = require('zlib');
const puppeteer = require('puppeteer-core');

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
                '.json': 'application/json' };

// Serves the folder `root` on a free port of 127.0.0.1; any static server
// would do, and this is the smallest. `server.sent` lists each response as
// [path, bytes of its body as sent]. `compress` makes it a server that
// compresses: 'all' gzips every response again (a .gz file too), 'declared'
// sends a .gz file as it is with Content-Encoding: gzip (servers that take
// the suffix for an encoding) and gzips the rest.
function serve(root, { compress } = {}) {
  const sent = [];
  const server = http.createServer((req, res) => {
    const url = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    let file = path.join(root, path.normalize(url));
    if (file.endsWith('/')) file += 'index.html';
    fs.readFile(file, (err, data) => {
      if (err) { res.writeHead(404); res.end(); return; }
      const headers = { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' };
      if (compress) {
        headers['Content-Encoding'] = 'gzip';
        if (compress !== 'declared' || !file.endsWith('.gz')) data = zlib.gzipSync(data);
      }
      sent.push([url, data.length]);
      res.writeHead(200, headers);
      res.end(data);
    });
  });
  server.sent = sent;
  return new Promise((ok) => server.listen(0, '127.0.0.1', () => {
    server.base = 'http://127.0.0.1:' + server.address().port;
    ok(server);
  }));
}

// QLUMEN_BROWSER=firefox drives Debian's Firefox ESR over WebDriver BiDi
// instead of chromium; the tests are the same.
const BROWSER = process.env.QLUMEN_BROWSER || 'chromium';
if (BROWSER !== 'chromium' && BROWSER !== 'firefox') {
  throw new Error('QLUMEN_BROWSER=' + BROWSER + ': the browser tests drive chromium or firefox');
}

function launch() {
  if (BROWSER === 'firefox') {
    return puppeteer.launch({
      product: 'firefox',
      protocol: 'webDriverBiDi',
      executablePath: process.env.FIREFOX || '/usr/bin/firefox-esr',
      headless: true,
      protocolTimeout: 900000,
      dumpio: !!process.env.QLUMEN_WEB_DEBUG,  // Firefox's own messages too
      extraPrefsFirefox: {
        // Sound may start without a click, as chromium's flag below allows.
        'media.autoplay.default': 0,
        'media.autoplay.block-webaudio': false,
        // Firefox's stand-in sound device. On a machine without one (a
        // server, a container) an AudioContext never leaves "suspended"; the
        // stand-in runs the audio graph as a real device would, so the
        // analyser hears what the page plays, on any machine and silently.
        'media.cubeb.force_mock_context': true,
      },
    });
  }
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: 'new',
    protocolTimeout: 900000,
    args: ['--no-sandbox', '--disable-gpu', '--autoplay-policy=no-user-gesture-required'],
  });
}

// Loads the page and presses its start button once the game's files are in;
// `setUp(page)`, when given, runs just before the press.
async function start(page, url, setUp) {
  await page.goto(url);
  await page.waitForSelector('body[data-ready="1"]', { timeout: 60000 });
  if (setUp) await setUp(page);
  await page.click('#start');
}

// Where page pixel (x, y) lies on the screen.
async function at(page, x, y) {
  const r = await page.$eval('#screen', (c) => { const b = c.getBoundingClientRect();
    return { left: b.left, top: b.top, k: b.width / c.width }; });
  return [r.left + (x + 0.5) * r.k, r.top + (y + 0.5) * r.k];
}

module.exports = { serve, launch, start, at, BROWSER };
