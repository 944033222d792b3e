// The page around the browser build of the interpreter: loads the game's
// files into the engine's file system (kept in IndexedDB per game, so what the
// game writes survives a reload), draws page 0 into the canvas, passes keys
// and the mouse on, and shows boxes and file dialogs as HTML dialogs.
'use strict';

// Keys go to the engine by KeyboardEvent.code; the engine's one key table
// gives their numbers. The punctuation keys that differ between the US and
// the Japanese layout follow the page's language (the browser does not tell
// the layout).
const JAPANESE = (navigator.language || '').startsWith('ja');

// Music: one MIDI piece at a time through FluidSynth (js-synthesizer) in an
// AudioWorklet, with the soundfont the export put in engine/. Nothing of it
// is fetched before a game has MIDI files or opens a piece. The engine keeps
// the status the script sees; this only plays, and tells the engine when the
// synthesiser really began the piece (the soundfont may still be loading when
// the script starts it).
const STARTING = -1;
const FAILED = -2;
const music = {
  synth: null,
  ready: null,  // the synthesiser once it is set up, as a promise
  failed: false,
  piece: null,  // the open piece's standard MIDI bytes
  started: STARTING,
  ended: false,  // the player ran out of events
  plays: 0,  // pieces begun since the page loaded
  generation: 0,  // every play, stop and close counts; a late answer of an older one is dropped
  steps: Promise.resolve(),  // the synthesiser's steps, one after another

  // AudioWorklet needs Web Audio and a secure context (https or localhost).
  available() {
    return !this.failed && !!QLumen.audio && !!QLumen.audio.audioWorklet;
  },
  setUp() {
    if (this.ready || !this.available()) return;
    const audio = QLumen.audio;
    this.ready = (async () => {
      const [, font] = await Promise.all([
        (async () => {
          await loadScript('engine/js-synthesizer.min.js');
          await audio.audioWorklet.addModule('engine/libfluidsynth.js');
          await audio.audioWorklet.addModule('engine/js-synthesizer.worklet.min.js');
        })(),
        fetch('engine/soundfont.sf2').then((r) => {
          if (!r.ok) throw new Error('engine/soundfont.sf2: ' + r.status);
          return r.arrayBuffer();
        }),
      ]);
      const synth = new JSSynth.AudioWorkletNodeSynthesizer();
      synth.init(audio.sampleRate);
      synth.createAudioNode(audio).connect(QLumen.output);
      await synth.loadSFont(font);
      this.synth = synth;
      return synth;
    })();
    this.ready.catch((e) => {
      this.failed = true;
      console.warn('qlumen: no music (音楽を再生できません)', e);
    });
  },
  // Runs `step` with the synthesiser after the steps asked for before it.
  step(step) {
    this.steps = this.steps.then(() => this.ready).then(step).catch((e) => {
      if (!this.failed) console.warn('qlumen: music', e);
    });
  },
  open(bytes) {
    if (!this.available()) return false;
    this.setUp();
    this.close();
    this.piece = bytes;
    return true;
  },
  play() {
    const generation = ++this.generation;
    const piece = this.piece;
    this.started = STARTING;
    this.ended = false;
    this.step(async (synth) => {
      if (generation !== this.generation) return;
      try {
        synth.stopPlayer();
        await synth.resetPlayer();
        await synth.addSMFDataToPlayer(piece.slice().buffer);
        await synth.playPlayer();
      } catch (e) {
        // The player refused the piece: for the engine it never opened.
        if (generation === this.generation) this.started = FAILED;
        throw e;
      }
      if (generation !== this.generation) return;
      this.started = performance.now();
      this.plays++;
      synth.waitForPlayerStopped().then(() => {
        if (generation === this.generation) this.ended = true;
      });
    });
  },
  stop() {
    ++this.generation;
    this.started = STARTING;
    if (!this.ready) return;
    this.step((synth) => {
      synth.stopPlayer();
      synth.midiAllSoundsOff();
    });
  },
  close() {
    this.stop();
    this.piece = null;
  },
  startedAt() {
    return this.failed ? FAILED : this.started;
  },
};

// The bytes at `url`; `count` is told the size of each part as it arrives.
async function fetchCounted(url, count) {
  const r = await fetch(url);
  if (!r.ok) throw new Error(url + ': ' + r.status);
  const parts = [];
  let size = 0;
  for (const reader = r.body.getReader(); ;) {
    const { done, value } = await reader.read();
    if (done) break;
    parts.push(value);
    size += value.length;
    count(value.length);
  }
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const p of parts) {
    bytes.set(p, at);
    at += p.length;
  }
  return bytes;
}

async function fetchJson(url) {
  const r = await fetch(url);
  if (!r.ok) throw new Error(url + ': ' + r.status);
  return r.json();
}

// The body of the response `r`, decompressed by the browser as it comes in
// when it is gzip. A body that is not gzip comes back as it is: a server that
// declares a .gz file's compression as its transfer encoding
// (Content-Encoding: gzip) has the browser decompress it on the way; one that
// compresses everything again has the browser take off only its own layer.
async function gunzipped(r) {
  const reader = r.body.getReader();
  let head = new Uint8Array(0);
  let ended = false;
  while (head.length < 2 && !ended) {
    const { done, value } = await reader.read();
    if (done) ended = true;
    else if (!head.length) head = value;
    else {
      const both = new Uint8Array(head.length + value.length);
      both.set(head);
      both.set(value, head.length);
      head = both;
    }
  }
  const body = new ReadableStream({
    start(c) {
      if (head.length) c.enqueue(head);
      if (ended) c.close();
    },
    async pull(c) {
      const { done, value } = await reader.read();
      if (done) c.close();
      else c.enqueue(value);
    },
  });
  const gzip = head.length >= 2 && head[0] === 0x1f && head[1] === 0x8b;
  return new Uint8Array(await new Response(gzip ? body.pipeThrough(new DecompressionStream('gzip')) : body)
    .arrayBuffer());
}

// Loads a script of the engine's folder into the page once.
function loadScript(src) {
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = src;
    script.onload = resolve;
    script.onerror = () => reject(new Error(src + ': cannot load'));
    document.head.append(script);
  });
}

// Where a test's run finds its input and leaves its variables.
const TEST_FOLDER = '/qlumen/test';

const QLumen = {
  engine: null,
  testRun: null,
  canvas: document.getElementById('screen'),
  scale: 1,
  folder: '/',
  syncing: false,
  audio: null,
  output: null,
  analyser: null,
  music,
  dialogOpen: false,

  // --- called by the engine ---
  present(rgba, width, height) {
    if (this.firstFrameAt === undefined) this.firstFrameAt = performance.now();  // for the tests
    if (this.canvas.width !== width || this.canvas.height !== height) this.setScreenSize(width, height);
    if (!this.frame || this.frame.width !== width || this.frame.height !== height) {
      this.frame = new ImageData(width, height);
      this.context = this.canvas.getContext('2d');
    }
    this.frame.data.set(rgba);
    this.context.putImageData(this.frame, 0, 0);
  },
  // Readies the canvas before the game's clock starts: its drawing buffer
  // (a frame with nothing in it, as the canvas is until the game draws) and
  // the page painted without the overlay. Otherwise the game's first wait
  // would also take the time of both (30-70 ms for a /delay 1 whose later
  // ones take 1 ms).
  async settle() {
    const { width, height } = this.canvas;
    this.context = this.canvas.getContext('2d');
    this.frame = new ImageData(width, height);
    this.context.putImageData(this.frame, 0, 0);
    // The next frame of the page; a hidden tab has none, and then the
    // timer goes first.
    await new Promise((done) => {
      requestAnimationFrame(() => done());
      setTimeout(done, 100);
    });
    await this.turn();
  },
  // Resolves once the browser has run what was waiting (events, painting).
  // A message to the page itself comes back sooner than a timer, which the
  // browser holds back to 4 ms once they nest.
  turn() {
    if (!this.channel) {
      this.channel = new MessageChannel();
      this.waiting = [];
      this.channel.port1.onmessage = () => this.waiting.shift()();
    }
    // How many turns the run took and how long they held it up (bench/).
    const asked = performance.now();
    return new Promise((resolve) => {
      this.waiting.push(() => {
        this.turns = (this.turns || 0) + 1;
        this.turnMs = (this.turnMs || 0) + performance.now() - asked;
        resolve();
      });
      this.channel.port2.postMessage(0);
    });
  },
  setScreenSize(width, height) {
    this.context = null;
    this.frame = null;
    this.canvas.width = width;
    this.canvas.height = height;
    this.fit();
  },
  setCaption(text) {
    document.title = text || 'Q-Lumen';
    document.getElementById('caption').textContent = text;
  },
  // bytes: the wave file as the engine read it (a copy the page may keep).
  playWave(bytes, name) {
    if (!this.audio) return;
    this.audio.decodeAudioData(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length))
      .then((buffer) => {
        const source = this.audio.createBufferSource();
        source.buffer = buffer;
        source.connect(this.output);
        source.start();
      }, (e) => console.warn('qlumen: cannot play ' + name, e));
  },
  messageBox(text, title, yesNo, icon) {
    // Icons: 1 information, 2 question, 3 warning (the error boxes of a
    // failed run), 4 error. Warning and error boxes also go to the console.
    const kind = ['', 'information', 'question', 'warning', 'error'][icon] || '';
    if (icon >= 3) console.error('[' + title + '] ' + text);
    const buttons = yesNo ? [['はい / Yes', 6], ['いいえ / No', 7]] : [['OK', 1]];
    return this.dialog(title, text, kind, (box, done) => {
      for (const [label, value] of buttons) box.buttons.append(this.button(label, 'answer-' + value, () => done(value)));
      // Y and N answer a Yes/No box, with or without Alt, as on the desktop.
      if (yesNo) box.letters = { y: 6, n: 7 };
    }, yesNo ? undefined : 1);
  },
  // kind "input": (prompt, title, default); "open"/"save": (filter, folder, title).
  ask(kind, a, b, c) {
    if (kind === 'input') {
      return this.dialog(b, a, '', (box, done) => {
        box.body.parentElement.dataset.ask = kind;
        const input = this.field(c);
        box.body.append(input);
        box.onEnter = () => done(input.value);
        box.buttons.append(this.button('OK', 'answer-ok', () => done(input.value)),
                           this.button('キャンセル / Cancel', 'answer-cancel', () => done(null)));
      }, null);
    }
    const folder = b && b.endsWith('/') ? b : (b || this.folder) + (b ? '/' : '');
    if (kind === 'save') {
      return this.dialog(c || '名前を付けて保存 / Save', '', '', (box, done) => {
        box.body.parentElement.dataset.ask = kind;
        const input = this.field('');
        box.body.append(input);
        // An existing file is replaced only when the player says so; No
        // goes back to the name.
        const ok = async () => {
          const name = input.value;
          if (!name || name.includes('/')) return done(null);
          if (this.engine.FS.analyzePath(folder + name).exists) {
            const answer = await this.messageBox('「' + name + '」は既にあります。置き換えますか？\n'
                                                 + '"' + name + '" already exists. Do you want to replace it?',
                                                 c || '名前を付けて保存 / Save', true, 3);
            this.dialogOpen = true;  // the save dialog is still open
            if (answer !== 6) {
              input.focus();
              return undefined;
            }
          }
          return done(folder + name);
        };
        box.onEnter = ok;
        box.buttons.append(this.button('保存 / Save', 'answer-ok', ok),
                           this.button('キャンセル / Cancel', 'answer-cancel', () => done(null)));
      }, null);
    }
    const patterns = (a.split('|').filter((_, i) => i % 2 === 1).join(';') || '*.*').split(';')
      .map((p) => new RegExp('^' + p.trim().replace(/[.+^${}()|[\]\\]/g, '\\$&').replace(/\*/g, '.*')
        .replace(/\?/g, '.') + '$', 'i'));
    let names = [];
    try {
      names = this.engine.FS.readdir(folder).filter((n) => !n.startsWith('.') &&
        this.engine.FS.isFile(this.engine.FS.stat(folder + n).mode) && patterns.some((p) => p.test(n)));
    } catch (e) { /* an unknown folder lists nothing */ }
    return this.dialog(c || '開く / Open', '', '', (box, done) => {
      box.body.parentElement.dataset.ask = kind;
      const list = document.createElement('ul');
      for (const n of names.sort()) {
        const item = document.createElement('li');
        item.append(this.button(n, 'file', () => done(folder + n)));
        list.append(item);
      }
      box.body.append(list);
      box.buttons.append(this.button('キャンセル / Cancel', 'answer-cancel', () => done(null)));
    }, null);
  },
  // Writes the game's folder to the browser's storage. Asked for while a
  // write is under way, it writes again once that one is done, so the last
  // files saved are never left out.
  persist() {
    if (!this.engine) return;
    if (this.syncing) {
      this.persistAgain = true;
      return;
    }
    this.syncing = true;
    this.persistAgain = false;
    this.engine.FS.syncfs(false, (e) => {
      if (e) console.warn('qlumen: cannot save to the browser storage', e);
      this.syncing = false;
      if (this.persistAgain) this.persist();
    });
  },
  // `idle`: the script ran to its end and its looping music goes on;
  // otherwise the program is over and so is its music.
  ended(status, idle) {
    if (!idle) this.music.close();
    this.endedAt = performance.now();
    this.persist();
    document.body.dataset.status = String(status);
    this.showEnd(idle);
  },

  // --- the page ---
  // Escape (and the browser's own close request) answers `cancelValue`: the
  // Cancel of a box that has one, OK for a box whose only button is OK. A
  // Yes/No box has neither (`cancelValue` undefined) and ignores Escape.
  dialog(title, text, kind, fill, cancelValue) {
    return new Promise((resolve) => {
      const box = document.createElement('dialog');
      box.className = 'box ' + kind;
      const heading = document.createElement('div');
      heading.className = 'title';
      heading.textContent = title;
      const body = document.createElement('div');
      body.className = 'text';
      body.textContent = text.replace(/\r\n?/g, '\n');
      const buttons = document.createElement('div');
      buttons.className = 'buttons';
      box.append(heading, body, buttons);
      const parts = { body, buttons, onEnter: null, letters: null };
      // The music timer goes on while the box waits.
      const tick = setInterval(() => { if (this.engine) this.engine._qlumen_web_dialog_tick(); }, 50);
      let open = true;
      const done = (value) => {
        if (!open) return;
        open = false;
        clearInterval(tick);
        box.close();
        box.remove();
        this.dialogOpen = false;
        this.canvas.focus();
        resolve(value);
      };
      fill(parts, done);
      const escape = () => { if (cancelValue !== undefined) done(cancelValue); };
      box.addEventListener('cancel', (e) => { e.preventDefault(); escape(); });
      // A browser may close a dialog whose close request was refused before
      // (Escape pressed twice): a box stays until it is answered.
      box.addEventListener('close', () => { if (open) box.showModal(); });
      box.addEventListener('keydown', (e) => {
        if (e.isComposing) return;
        if (e.key === 'Enter' && parts.onEnter) {
          e.preventDefault();
          parts.onEnter();
        } else if (e.key === 'Escape') {
          e.preventDefault();
          escape();
        } else if (parts.letters && !e.ctrlKey && !e.metaKey) {
          // The letter typed; with Alt (which changes it on some systems) or
          // an input method, the letter key's position.
          const position = /^Key([A-Z])$/.exec(e.code);
          const letter = !e.altKey && e.key.length === 1 ? e.key.toLowerCase()
            : position ? position[1].toLowerCase() : '';
          if (Object.hasOwn(parts.letters, letter)) {
            e.preventDefault();
            done(parts.letters[letter]);
          }
        }
      });
      document.body.append(box);
      this.dialogOpen = true;
      box.showModal();
      const first = box.querySelector('input') || box.querySelector('button');
      if (first) first.focus();
      if (first && first.select) first.select();  // typing replaces the default
    });
  },
  button(label, name, action) {
    const b = document.createElement('button');
    b.textContent = label;
    b.name = name;
    b.addEventListener('click', action);
    return b;
  },
  field(value) {
    const input = document.createElement('input');
    input.type = 'text';
    input.value = value || '';
    input.size = 30;
    return input;
  },
  // The largest whole scale that fits the player; where not even the page's
  // own size fits (a phone), the scale that fits, still drawn without
  // smoothing. Mouse positions are read through the canvas's box, so they
  // stay in page pixels at any scale.
  fit() {
    const player = document.getElementById('player');
    const fits = Math.min(player.clientWidth / this.canvas.width, player.clientHeight / this.canvas.height);
    const k = fits >= 1 ? Math.floor(fits) : Math.max(fits, 0.05);
    this.scale = k;
    this.canvas.style.width = this.canvas.width * k + 'px';
    this.canvas.style.height = this.canvas.height * k + 'px';
  },
  key(e, down) {
    if (this.dialogOpen || !this.engine) return;
    const known = this.engine.ccall('qlumen_web_physical_key', 'number', ['string', 'number', 'number', 'number'],
                                    [e.code, down ? 1 : 0, e.getModifierState('NumLock') ? 1 : 0, JAPANESE ? 1 : 0]);
    if (known) e.preventDefault();  // arrows, Space, Tab, F-keys, Backspace are the game's
  },
  mouse(e) {
    if (!this.engine) return;
    const r = this.canvas.getBoundingClientRect();
    // The page pixel under the pointer, as the desktop reports it.
    this.engine._qlumen_web_mouse(Math.floor((e.clientX - r.left) * this.canvas.width / r.width),
                                  Math.floor((e.clientY - r.top) * this.canvas.height / r.height));
  },

  // The end of the program: a way to play again, in the bar; after /exit or
  // a failure (not `idle`, where the last picture is the game's ending and
  // its music goes on) the page also says the game is over.
  showEnd(idle) {
    document.getElementById('replay').hidden = false;
    if (idle) return;
    document.getElementById('message').textContent = 'ゲームは終了しました / The game has ended';
    document.getElementById('message').hidden = false;
    document.getElementById('start').hidden = true;
    document.getElementById('progress').hidden = true;
    document.getElementById('again').hidden = false;
    document.getElementById('overlay').hidden = false;
  },
  // Plays the game again from its start, once what it saved is in the
  // browser's storage.
  async playAgain() {
    while (this.syncing) await new Promise((r) => setTimeout(r, 20));
    location.reload();
  },

  // Puts the game's files into the file system of `engine` (a promise of
  // the engine, whose code is coming in meanwhile); `loading.count(bytes)` is
  // told the bytes fetched as they come in. The fonts are not among them: the
  // engine asks for a face when the game first uses it (fetchFont).
  async load(game, engine, loading) {
    // The drawings the export made of the game's metafiles (the engine has
    // no metafile reader): [hash, 0, size] for HASH.png, [hash, N] for a
    // metafile the desktop refuses with failure N.
    const pictures = (game.pictures || []).filter(([hash]) => /^[0-9a-f]{64}$/.test(hash));
    // game.json gives the size of every file: the bar moves by the bytes
    // that have come in, which the engine's code is most of.
    loading.total((game.wasm || 0) + pictures.reduce((n, [, failure, size]) => n + (failure ? 0 : size || 0), 0)
      + game.files.reduce((n, [, , size]) => n + (size || 0), 0));
    const count = loading.count;
    const fetchBytes = (url) => fetchCounted(url, count);
    engine = await engine;
    const FS = engine.FS;
    for (const d of ['/qlumen', '/qlumen/data', '/qlumen/fonts', '/qlumen/pictures', '/games']) FS.mkdir(d);
    await Promise.all([
      fetchBytes('engine/fonts.conf').then((b) => FS.writeFile('/qlumen/data/fonts.conf', b)),
      ...pictures.map(async ([hash, failure]) => {
        const path = '/qlumen/pictures/' + hash;
        if (failure) FS.writeFile(path + '.failure', String(failure));
        else FS.writeFile(path + '.png', await fetchBytes('engine/pictures/' + hash + '.png'));
      }),
    ]);
    // Each game keeps its own folder in the browser's storage, under the
    // name the export chose for it (unique to the game, kept by every new
    // export of it into the same place).
    const root = '/games/' + game.id;
    FS.mkdir(root);
    FS.mount(engine.IDBFS, {}, root);
    await new Promise((ok) => FS.syncfs(true, (e) => { if (e) console.warn(e); ok(); }));
    // .shipped.json notes, for each file the page put there, the hash of the
    // export's bytes and the time the page wrote it. A shipped file is
    // written again only when a new export changed its bytes and the game
    // has not written it since: a file whose time differs from the note, or
    // one there without a note (the game saved it under a name a later export
    // ships), is the player's and is never replaced.
    let notes = {};
    try { notes = JSON.parse(FS.readFile(root + '/.shipped.json', { encoding: 'utf8' })); } catch (e) { /* first run */ }
    const shipped = {};
    await Promise.all(game.files.map(async ([name, hash, size]) => {
      // A file the page does not fetch again is in at once.
      if (!await this.placeFile(FS, root, notes, shipped, name, hash, fetchBytes)) count(size || 0);
    }));
    FS.writeFile(root + '/.shipped.json', JSON.stringify(shipped));
    FS.chdir(root);
    this.folder = root + '/';
    this.fonts = new Set(game.fonts || []);
    this.engine = engine;
    return root + '/' + game.start;
  },
  // The engine, its code compiled while it comes in; `count` is told the
  // bytes of the code as they arrive.
  startEngine(count) {
    let failed;
    const failure = new Promise((_, reject) => { failed = reject; });
    const engine = QLumenEngine({
      print: (t) => console.log(t),
      printErr: (t) => console.warn(t),
      instantiateWasm(imports, ready) {
        const url = 'qlumen-web.wasm';
        const code = fetch(url).then((r) => {
          if (!r.ok) throw new Error(url + ': ' + r.status);
          const counter = new TransformStream({
            transform(chunk, out) {
              count(chunk.byteLength);
              out.enqueue(chunk);
            },
          });
          return new Response(r.body.pipeThrough(counter), { headers: { 'Content-Type': 'application/wasm' } });
        });
        WebAssembly.instantiateStreaming(code, imports).then((r) => ready(r.instance, r.module), failed);
        return {};  // the exports come through `ready`
      },
    });
    return Promise.race([engine, failure]);
  },
  // Fetches the face file `name` (ipag.ttf...) that the export shipped
  // gzip-compressed as engine/fonts/NAME.gz, into /qlumen/fonts. The bar
  // says so while it comes in. False when it cannot be had.
  async fetchFont(name) {
    if (!this.fonts.has(name)) return false;
    const note = document.getElementById('fetching');
    note.hidden = false;
    try {
      const url = 'engine/fonts/' + name + '.gz';
      const r = await fetch(url);
      if (!r.ok) throw new Error(url + ': ' + r.status);
      const bytes = await gunzipped(r);
      this.engine.FS.writeFile('/qlumen/fonts/' + name, bytes);
      this.fetchedFonts = (this.fetchedFonts || 0) + 1;
      return true;
    } catch (e) {
      console.warn('qlumen: フォント ' + name + ' を読み込めません / cannot load the font ' + name, e);
      return false;
    } finally {
      note.hidden = true;
    }
  },
  // Puts one of the game's files in its folder unless the player's copy
  // must stay (see load); whether it was fetched.
  async placeFile(FS, root, notes, shipped, name, hash, fetchBytes) {
    const writtenAt = (file) => FS.stat(file).mtime.getTime();
    const path = root + '/' + name;
    const note = notes[name];
    if (FS.analyzePath(path).exists) {
      if (!note || typeof note !== 'object' || note.writtenAt !== writtenAt(path)) return false;  // the player's
      if (note.hash === hash) {
        shipped[name] = note;
        return false;
      }
    }
    const bytes = await fetchBytes('game/' + name.split('/').map(encodeURIComponent).join('/'));
    try {
      let dir = root;
      for (const part of name.split('/').slice(0, -1)) {
        dir += '/' + part;
        if (!FS.analyzePath(dir).exists) FS.mkdir(dir);
      }
      FS.writeFile(path, bytes);
      shipped[name] = { hash, writtenAt: writtenAt(path) };
    } catch (e) {
      console.warn('qlumen: cannot place ' + name, e);  // the game made a folder of that name
    }
    return true;
  },

  // Sound may start only after the user's gesture: the start button's click.
  openAudio() {
    try {
      this.audio = new AudioContext();
      // Everything plays through one node; the analyser lets a page (and
      // the tests) see the level.
      this.output = this.audio.createGain();
      this.output.connect(this.audio.destination);
      this.analyser = this.audio.createAnalyser();
      this.output.connect(this.analyser);
    } catch (e) { this.audio = null; }
  },

  // The start button takes a click from the first moment: one given while
  // the game still loads starts it as soon as it is ready.
  async start() {
    const button = document.getElementById('start');
    const progress = document.getElementById('progress');
    let clicked = false;
    let go = null;
    button.addEventListener('click', () => {
      if (clicked) return;
      clicked = true;
      this.openAudio();
      if (go) go();
      else button.textContent = '読み込みが終わると始まります… / Starts once loaded…';
    });
    // The bytes that came in, of all that game.json says the page fetches
    // before the game can start (known once it is in).
    let done = 0;
    let total = 0;
    const show = () => { progress.value = total ? Math.min(done, total) / total : 0; };
    const loading = {
      count: (bytes) => { done += bytes; show(); },
      total: (bytes) => { total = bytes; show(); },
    };
    // The engine's code comes in and compiles while game.json does.
    const engine = this.startEngine(loading.count);
    engine.catch(() => {});  // load reports it
    const game = await fetchJson('game.json');
    // ?script=NAME starts another of the game's scripts.
    const asked = new URLSearchParams(location.search).get('script');
    if (asked && game.files.some(([name]) => name === asked)) game.start = asked;
    document.getElementById('script').textContent = game.start;
    const script = await this.load(game, engine, loading);
    go = async () => {
      // A game with music gets its synthesiser ready while it starts.
      if (game.files.some(([name]) => /\.(midi?|rmi)$/i.test(name))) this.music.setUp();
      document.getElementById('overlay').hidden = true;
      this.canvas.focus();
      await this.settle();
      const args = [script];
      const seed = new URLSearchParams(location.search).get('seed');
      if (seed !== null) args.push('--seed', seed);
      // A test's run (tests/web/play.js sets `testRun` before this click; a
      // player's page never has it): the engine's clock moves only when the
      // script waits, the test's input comes at moments of that clock, and
      // the variables are written to TEST_FOLDER/vars.txt at the end.
      if (this.testRun) {
        const FS = this.engine.FS;
        FS.mkdirTree(TEST_FOLDER);
        FS.writeFile(TEST_FOLDER + '/events.txt', this.testRun.events || '');
        args.push('--virtual-clock', '--events', TEST_FOLDER + '/events.txt', '--dump-vars', TEST_FOLDER + '/vars.txt');
      }
      this.startedAt = performance.now();
      this.engine.callMain(args);
    };
    progress.hidden = true;
    button.removeAttribute('aria-busy');
    document.body.dataset.ready = '1';
    this.readyAt = performance.now();
    if (clicked) go();
    else button.textContent = '▶ クリックして開始 / Click to start';
  },
};

window.addEventListener('keydown', (e) => QLumen.key(e, true));
window.addEventListener('keyup', (e) => QLumen.key(e, false));
QLumen.canvas.addEventListener('mousemove', (e) => QLumen.mouse(e));
QLumen.canvas.addEventListener('mousedown', (e) => {
  QLumen.mouse(e);
  if (QLumen.engine) QLumen.engine._qlumen_web_button(e.button, 1);
  QLumen.canvas.focus();
  e.preventDefault();
});
window.addEventListener('mouseup', (e) => {
  if (QLumen.engine) QLumen.engine._qlumen_web_button(e.button, 0);
});
// Key-ups while another window has the keyboard never reach the page.
window.addEventListener('blur', () => { if (QLumen.engine) QLumen.engine._qlumen_web_release_keys(); });
QLumen.canvas.addEventListener('contextmenu', (e) => e.preventDefault());
window.addEventListener('resize', () => QLumen.fit());
document.addEventListener('fullscreenchange', () => QLumen.fit());
window.addEventListener('pagehide', () => QLumen.persist());
document.getElementById('fullscreen').addEventListener('click', () => {
  const player = document.getElementById('player');
  if (document.fullscreenElement) document.exitFullscreen();
  else player.requestFullscreen().catch(() => {});
});
document.getElementById('again').addEventListener('click', () => QLumen.playAgain());
document.getElementById('replay').addEventListener('click', () => QLumen.playAgain());
window.QLumen = QLumen;
QLumen.fit();
QLumen.start().catch((e) => {
  console.error('qlumen:', e);
  const button = document.getElementById('start');
  button.textContent = '読み込めません / Cannot load: ' + e.message;
  button.removeAttribute('aria-busy');
  button.disabled = true;
});
