#!/usr/bin/env python3
"""The browser build in a real browser: exports tests/web/game twice (two
start scripts, one saved-games name) and the small game tests/web/fonts, plays them in headless chromium (or
Firefox ESR with QLUMEN_BROWSER=firefox) through drive.js, and checks what the page showed against the native headless run of
the same scripts: the canvas pixel for pixel, the texts of the last box, and
how often the music timer started the piece again.

Usage: run_web_tests.py QLUMEN BUILD_WEB SOURCE_DIR
Exits 77 (skipped) when the browser build, the browser or the npm packages
(the tests' and the music synthesiser's) are missing.
"""
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

# The tools' messages are read in English, whatever the caller's locale.
os.environ['LC_ALL'] = 'C.UTF-8'

SKIP = 77
PICTURE_FIXTURES = ('icon.ico', 'icon_png.ico', 'icon_alpha.ico', 'icon_mask32.ico', 'cursor.cur', 'rgba32.bmp',
                    'rgba32_v5.bmp', 'rgb16.bmp', 'rle8.bmp', 'four.bmp', 'mono.bmp', 'rgb24_topdown.bmp',
                    'flat.jpg', 'cmyk.jpg', 'rect.emf')
# The bitmap reader's own fixtures (tests/fixtures/pictures/bmp) that draw.qsf
# shows: the odd ones, read by the same code in the browser as natively.
BITMAP_FIXTURES = ('rgb555.bmp', 'bitfields565.bmp', 'bitfields444.bmp', 'bitfields101010.bmp', 'v4_565.bmp',
                   'v5_bgr.bmp', 'alphabitfields.bmp', 'past_table4.bmp', 'past_table8.bmp', 'rle8.bmp', 'rle4.bmp',
                   'core8.bmp', 'os2_64.bmp', 'os2_16.bmp', 'index2.bmp')
# metafiles.qsf: real producers' metafiles, shown from the drawings the export
# made of them, and pic.bin, a Windows metafile under another name.
METAFILE_FIXTURES = ('inkscape.wmf', 'inkscape.emf', 'libreoffice.emf')
# Under another name in the game: pic.bin (drawn), unshipped.wmf (its drawing
# is taken out of the site after the export). Not .dat: the file dialogs'
# test lists the game's .dat files.
RENAMED_METAFILES = {'rect.wmf': 'pic.bin', 'text.wmf': 'text.wmf', 'colours.wmf': 'unshipped.wmf'}
# What the error box of a metafile that cannot be read says, natively and in
# the browser: the failure of a file that is not a picture.
BAD_PICTURE_LINES = ('実行中の命令：/pload', 'エラーの内容：ピクチャが不正です。')


def skip(why):
    """Skips, saying why; fails instead under `make test` with WEB=1
    (QLUMEN_WEB=1), which builds the browser part and so must test it."""
    if os.environ.get('QLUMEN_WEB') == '1':
        print('FAIL: make test WEB=1 cannot run the browser tests: ' + why)
        sys.exit(1)
    print('skipped: ' + why)
    sys.exit(SKIP)


# QLUMEN_BROWSER: its default path, the variable that may give another, and
# the Debian package.
BROWSERS = {'chromium': ('/usr/bin/chromium', 'CHROMIUM', 'chromium'),
            'firefox': ('/usr/bin/firefox-esr', 'FIREFOX', 'firefox-esr')}


def browser_name():
    """The browser QLUMEN_BROWSER names (chromium when unset); any other
    name stops the test."""
    name = os.environ.get('QLUMEN_BROWSER') or 'chromium'
    if name not in BROWSERS:
        sys.exit('QLUMEN_BROWSER=%s: the browser tests drive chromium or firefox' % name)
    return name


def require_browser(build_web, source):
    """Skips the test unless the browser build, the browser (chromium, or
    Firefox ESR when QLUMEN_BROWSER=firefox) and the npm packages that
    exports and the page's driver need are there; returns the browser's
    path, which the drivers take from CHROMIUM or FIREFOX."""
    browser, variable, package = BROWSERS[browser_name()]
    chromium = os.environ.get(variable, browser)
    if not os.path.isfile(os.path.join(build_web, 'qlumen-web.wasm')):
        skip('no browser build in %s (make web)' % build_web)
    if not os.access(chromium, os.X_OK):
        skip('no %s (scripts/setup --web)' % package)
    if (not os.path.isdir(os.path.join(source, 'tests', 'web', 'node_modules', 'puppeteer-core'))
            or not shutil.which('node')):
        skip('no puppeteer-core (make web runs npm ci in tests/web)')
    if not os.path.isdir(os.path.join(source, 'src', 'platform', 'web', 'node_modules', 'js-synthesizer')):
        skip('no js-synthesizer (make web runs npm ci in src/platform/web)')
    return chromium


def browser_env(path):
    """The drivers' environment: the browser require_browser found."""
    return dict(os.environ, **{BROWSERS[browser_name()][1]: path})


def main():
    qlumen, build_web, source = sys.argv[1:4]
    here = os.path.join(source, 'tests', 'web')
    chromium = require_browser(build_web, source)
    for tool in ('compare',):
        if not shutil.which(tool):
            skip('no ImageMagick compare')

    work = tempfile.mkdtemp(prefix='qlumen-web-')
    game = os.path.join(work, 'game')
    shutil.copytree(os.path.join(here, 'game'), game)
    # draw.qsf also shows some of the picture reader tests' own files.
    fixtures = os.path.join(source, 'tests', 'fixtures', 'pictures')
    for name in PICTURE_FIXTURES:
        shutil.copy(os.path.join(fixtures, name), game)
    for name in BITMAP_FIXTURES:
        shutil.copy(os.path.join(fixtures, 'bmp', name), game)
    for name in METAFILE_FIXTURES:
        shutil.copy(os.path.join(fixtures, 'metafiles', name), game)
    for name, renamed in RENAMED_METAFILES.items():
        shutil.copy(os.path.join(fixtures, name), os.path.join(game, renamed))
    # A damaged metafile: the records of a real one, cut short.
    with open(os.path.join(fixtures, 'metafiles', 'inkscape.emf'), 'rb') as f:
        damaged = f.read(500)
    with open(os.path.join(game, 'bad.emf'), 'wb') as f:
        f.write(damaged)
    site, out = os.path.join(work, 'site'), os.path.join(work, 'out')
    os.makedirs(out)
    export = os.path.join(source, 'tools', 'qlumen-export')
    for start in ('draw', 'input'):
        subprocess.run([export, game, os.path.join(site, start), '--start', start + '.qsf',
                        '--id', 'webtest', '--engine', build_web, '--zip', os.path.join(work, start + '.zip'),
                        '--qlumen', qlumen],
                       check=True, stdout=subprocess.DEVNULL)
    # A small game of its own: the fonts it makes the page fetch.
    subprocess.run([export, os.path.join(here, 'fonts'), os.path.join(site, 'fonts'), '--start', 'hello.qsf',
                    '--id', 'fonttest', '--engine', build_web, '--qlumen', qlumen], check=True, stdout=subprocess.DEVNULL)
    # The zip for game sites holds the same site with index.html at its top.
    with zipfile.ZipFile(os.path.join(work, 'draw.zip')) as z:
        packed = set(z.namelist())
    on_disk = {os.path.relpath(os.path.join(d, n), os.path.join(site, 'draw')).replace(os.sep, '/')
               for d, _, names in os.walk(os.path.join(site, 'draw')) for n in names}
    if packed != on_disk or 'index.html' not in packed:
        sys.exit('the zip holds %s, the site %s' % (sorted(packed ^ on_disk), sorted(on_disk)[:5]))
    failures = []
    # A soundfont that cannot be read stops the export with a message that names it.
    missing = os.path.join(work, 'missing.sf2')
    bad = subprocess.run([export, game, os.path.join(work, 'bad'), '--start', 'draw.qsf',
                          '--engine', build_web, '--soundfont', missing], capture_output=True, text=True)
    if bad.returncode == 0 or 'cannot read the soundfont ' + missing not in bad.stderr:
        failures.append('export with an unreadable soundfont: status %d, %r' % (bad.returncode, bad.stderr))
    # The drawing of unshipped.wmf is taken out of the draw site, as if the
    # game had a metafile the export never saw.
    with open(os.path.join(game, 'unshipped.wmf'), 'rb') as f:
        unshipped = hashlib.sha256(f.read()).hexdigest()
    listing = os.path.join(site, 'draw', 'game.json')
    with open(listing, encoding='utf-8') as f:
        listed = json.load(f)
    if [unshipped, 0] not in [p[:2] for p in listed['pictures']]:
        failures.append('the export did not draw unshipped.wmf: %r' % listed['pictures'])
    listed['pictures'] = [p for p in listed['pictures'] if p[0] != unshipped]
    os.remove(os.path.join(site, 'draw', 'engine', 'pictures', unshipped + '.png'))
    with open(listing, 'w', encoding='utf-8') as f:
        json.dump(listed, f, ensure_ascii=False)
    r = subprocess.run(['node', os.path.join(here, 'drive.js'), site, out], cwd=here, env=browser_env(chromium),
                       timeout=600)
    if r.returncode != 0:
        sys.exit('the browser run failed')

    # Fonts: a face is fetched when the game first draws in it, compressed
    # (the small game fetches under 8 MB in all, as the test server sends it
    # uncompressed), and draws as natively whether or not the server
    # compresses again.
    fonts = json.load(open(os.path.join(out, 'fonts.json')))
    if fonts['plain']['bytes'] >= 8 << 20:
        failures.append('the small game fetched %d bytes, not under 8 MB' % fonts['plain']['bytes'])
    for server in ('plain', 'all', 'declared'):
        if fonts[server]['faces'] != ['ipagp.ttf.gz']:
            failures.append('the small game on the %s server fetched the faces %r, not ipagp.ttf.gz alone' %
                            (server, fonts[server]['faces']))
    if fonts['beforeKey'] != [] or fonts['afterKey'] != ['ipam.ttf.gz']:
        failures.append('Mincho: fetched %r before its first text, %r in all, not ipam.ttf.gz once then' %
                        (fonts['beforeKey'], fonts['afterKey']))
    if fonts['refused'] != {'status': '0', 'note': False}:
        failures.append('a face that cannot be fetched: the page ended with %r' % fonts['refused'])
    native_fonts = {}
    for script, events in (('hello', ''), ('mincho', '10 keydown 32\n20 keyup 32\n')):
        with open(os.path.join(work, script + '.events'), 'w') as f:
            f.write(events)
        native_fonts[script] = os.path.join(work, 'native-' + script + '.png')
        subprocess.run([qlumen, '--headless', '--events', os.path.join(work, script + '.events'), '--screenshot',
                        native_fonts[script], os.path.join(here, 'fonts', script + '.qsf')],
                       check=True, stderr=subprocess.DEVNULL)
    for shown, script in (('plain', 'hello'), ('all', 'hello'), ('declared', 'hello'), ('mincho', 'mincho')):
        diff = subprocess.run(['compare', '-metric', 'AE', native_fonts[script],
                               os.path.join(out, 'fonts-%s.png' % shown), 'null:'], capture_output=True, text=True)
        if diff.stderr.strip() != '0':
            failures.append('fonts-%s: %s pixels differ from the native %s' % (shown, diff.stderr.strip(), script))
    ready, first = fonts['plain']['times']
    print('the small game: %.2f MB fetched; ready %.0f ms and first frame %.0f ms after the navigation' %
          (fonts['plain']['bytes'] / 1e6, ready, first))

    # Drawing: the native screenshot of the same script.
    native_png = os.path.join(work, 'native.png')
    subprocess.run([qlumen, '--headless', '--seed', '1', '--screenshot', native_png,
                    os.path.join(game, 'draw.qsf')], check=True, stderr=subprocess.DEVNULL)
    diff = subprocess.run(['compare', '-metric', 'AE', native_png, os.path.join(out, 'draw.png'), 'null:'],
                          capture_output=True, text=True)
    if diff.stderr.strip() != '0':
        failures.append('canvas differs from the native screenshot in %s pixels' % diff.stderr.strip())
    # Metafiles: the native screenshot, pixel for pixel.
    native_meta = os.path.join(work, 'native_metafiles.png')
    subprocess.run([qlumen, '--headless', '--seed', '1', '--screenshot', native_meta,
                    os.path.join(game, 'metafiles.qsf')], check=True, stderr=subprocess.DEVNULL)
    diff = subprocess.run(['compare', '-metric', 'AE', native_meta, os.path.join(out, 'metafiles.png'), 'null:'],
                          capture_output=True, text=True)
    if diff.stderr.strip() != '0' or open(os.path.join(out, 'metafiles_status.txt')).read() != '0':
        failures.append('metafiles: %s pixels differ from the native screenshot, status %s' %
                        (diff.stderr.strip(), open(os.path.join(out, 'metafiles_status.txt')).read()))
    # A metafile that cannot be read: the desktop's error box and status. A
    # metafile without a drawing: the same, though the desktop draws it.
    native_bad = subprocess.run([qlumen, '--headless', os.path.join(game, 'badmeta.qsf')], capture_output=True,
                                text=True)
    native_unshipped = subprocess.run([qlumen, '--headless', os.path.join(game, 'unshipped.qsf')],
                                      capture_output=True, text=True)
    if native_bad.returncode != 1 or not all(line in native_bad.stderr for line in BAD_PICTURE_LINES):
        failures.append('bad.emf natively: status %d, %r' % (native_bad.returncode, native_bad.stderr))
    if native_unshipped.returncode != 0:
        failures.append('unshipped.wmf natively: status %d, %r' % (native_unshipped.returncode,
                                                                   native_unshipped.stderr))
    errors = json.load(open(os.path.join(out, 'metafile_errors.json'), encoding='utf-8'))
    for script, seen in errors.items():
        if seen['status'] != '1' or seen['title'] != script.split('.')[0] or \
                not all(line in seen['box'] for line in BAD_PICTURE_LINES):
            failures.append('%s in the browser: status %s, title %r, box %r' %
                            (script, seen['status'], seen['title'], seen['box']))
    scale = float(open(os.path.join(out, 'scale.txt')).read())
    if scale != int(scale) or scale < 1:
        failures.append('the canvas is scaled by %s, not a whole factor' % scale)

    # Keys, mouse, boxes and the data file: the last box says what the
    # script stored; the native run gets the same input as timed events.
    with open(os.path.join(work, 'events.txt'), 'w') as f:
        f.write('10 keydown 37\n300 keyup 37\n400 mouse 123 45\n500 keydown 1\n600 keyup 1\n')
    with open(os.path.join(work, 'answers.txt'), 'w', encoding='utf-8') as f:
        f.write('no\ntext ルミ\nok\n')
    native = subprocess.run([qlumen, '--headless', '--events', os.path.join(work, 'events.txt'), '--answers',
                             os.path.join(work, 'answers.txt'), os.path.join(game, 'input.qsf')],
                            capture_output=True, text=True)
    lines = native.stderr.split('\n')
    expected = lines[lines.index('result') + 1]
    got = open(os.path.join(out, 'input.txt'), encoding='utf-8').read()
    if got != expected:
        failures.append('input: the page showed %r, native %r' % (got, expected))
    if 'name=ルミ' not in got:
        failures.append('input: the typed name is not in %r' % got)
    # Both Shift keys held, one released: 16 still down; the same for the
    # two Enter keys and 13.
    keys = open(os.path.join(out, 'keys.txt'), encoding='utf-8').read()
    if keys != 'one=1 right=1 none=0 enter=1 noenter=0':
        failures.append('keys that share a number: the page showed %r' % keys)
    saved = open(os.path.join(out, 'saved.txt'), encoding='utf-8').read()
    if saved != 'back=ルミ':
        failures.append('after loading the page again the data file held %r' % saved)

    # The keys of the boxes: as the desktop's test_box_keys answers them.
    boxkeys = open(os.path.join(out, 'boxkeys.txt'), encoding='utf-8').read()
    if boxkeys != 'y=6 n=7 escape=6 typed=default ok=1':
        failures.append('box keys: the page showed %r' % boxkeys)

    # A run-time failure: the same status as native, an error box, nothing after it.
    native_err = subprocess.run([qlumen, '--headless', os.path.join(game, 'err.qsf')], capture_output=True)
    status, title, box = open(os.path.join(out, 'error.txt'), encoding='utf-8').read().split('\n', 2)
    if status != str(native_err.returncode) or title != 'err' or not box:
        failures.append('error: status %s (native %d), title %r, box %r' % (status, native_err.returncode, title, box))
    peak = float(open(os.path.join(out, 'wave.txt')).read())
    if peak < 0.01:
        failures.append('the sound effect was not heard (peak %s)' % peak)

    # The file dialogs: only the game's .dat files are offered (save.dat from
    # the input run, mine.dat just saved), and the picked one reads back.
    listed, result = open(os.path.join(out, 'files.txt'), encoding='utf-8').read().split('\n', 1)
    if listed != 'mine.dat save.dat' or result != 'back=ok':
        failures.append('file dialogs: listed %r, read back %r' % (listed, result))

    # Music: heard; playing (1), closed (no device, 0) and ended (stopped, 2)
    # as the native backends report them; as many plays of the looped piece
    # as the native run of the same script (tune.mid lasts 0.25 s); looping
    # behind a box and after the script's end.
    music = json.load(open(os.path.join(out, 'music.json')))
    log = os.path.join(work, 'sound.log')
    with open(os.path.join(work, 'space.txt'), 'w') as f:
        f.write('10 keydown 32\n20 keyup 32\n')
    subprocess.run([qlumen, '--headless', '--music-length', '250', '--sound-log', log, '--events',
                    os.path.join(work, 'space.txt'), os.path.join(game, 'music.qsf')],
                   check=True, stderr=subprocess.DEVNULL)
    steps = [line.split(' ', 1)[1] for line in open(log).read().splitlines()]
    first = next(i for i, s in enumerate(steps) if s.startswith('open '))
    looped = steps[first:steps.index('close', first)].count('play')
    if music['failed'] or music['peak'] < 0.01:
        failures.append('the music was not heard (peak %s, failed %s)' % (music['peak'], music['failed']))
    if (music['playing'], music['closed'], music['ended']) != (1, 0, 2):
        failures.append('music status playing/closed/ended: %s %s %s, not 1 0 2' %
                        (music['playing'], music['closed'], music['ended']))
    if music['looped'] != looped:
        failures.append('the looped piece played %s times, native %d' % (music['looped'], looped))
    if music['behindBox'] < 2 or music['afterEnd'] < 2:
        failures.append('the music stopped looping: %s plays behind the box, %s after the end (two waited for, 30 s each)' %
                        (music['behindBox'], music['afterEnd']))

    # The page: a click before the files are in starts the game once they
    # are; the question before saving over a file; the end after /exit; the
    # whole page on a 360 x 640 screen.
    shell = json.load(open(os.path.join(out, 'shell.json'), encoding='utf-8'))
    if shell['busyBeforeReady'] != 'true' or shell['readyAtClick'] != '':
        failures.append('start before ready: the button showed busy=%r, the page ready=%r at the click' %
                        (shell['busyBeforeReady'], shell['readyAtClick']))
    if '「tune.mid」は既にあります' not in shell['question'] or '"tune.mid" already exists' not in shell['question']:
        failures.append('saving over a file: the question was %r' % shell['question'])
    if not shell['chosen'].startswith('chosen=') or not shell['chosen'].endswith('/tune.mid'):
        failures.append('saving over a file: the game got %r' % shell['chosen'])
    if shell['ended'] != {'overlay': True, 'message': 'ゲームは終了しました / The game has ended', 'again': True}:
        failures.append('after /exit the page showed %r' % shell['ended'])
    phone = shell['phone']
    if phone['left'] < 0 or phone['top'] < 0 or phone['right'] > 360 or phone['bottom'] > 640 or phone['width'] < 300:
        failures.append('on a 360 x 640 screen the page lies at %r' % phone)

    for f in failures:
        print('FAIL: ' + f)
    if not failures:
        shutil.rmtree(work)
    sys.exit(1 if failures else 0)


if __name__ == '__main__':
    main()
