#!/usr/bin/env python3
"""The browser build in a real browser: exports tests/web/game twice (two
start scripts, one saved-games name), plays them in headless chromium (or
Firefox ESR with QLUMEN_BROWSER=firefox) through drive.js, and checks what the page showed against the native headless run of
the same scripts: the canvas pixel for pixel, the texts of the last box, and
how often the music timer started the piece again.

Usage: run_web_tests.py QLUMEN BUILD_WEB SOURCE_DIR
Exits 77 (skipped) when the browser build, the browser or the npm packages
(the tests' and the music synthesiser's) are missing.
"""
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
METAFILE_FIXTURES = ('inkscape.emf', 'libreoffice.emf')
# metafiles.qsf: the browser's SVG renderer smooths slanted edges, curves and
# text otherwise than librsvg. In each picture (its place on the canvas) at
# most METAFILE_MOST_DIFFERENT of the pixels may differ from the native
# screenshot by more than METAFILE_FUZZ of the colour range, and the text of
# shapes.emf and of glyphs.emf (their boxes) must have as much ink as
# natively, give or take a quarter (glyphs.emf's only when fontconfig found
# the face's file to read its glyph numbers with). Measured with Debian 12's chromium: 1.3%, 0.7% and 0.8% of the
# pixels of the three pictures (6.4%, 4.2% and 5.8% differ at all); over the
# whole canvas 0.02% differ by more than 20%.
METAFILE_FUZZ = '10%'
METAFILE_MOST_DIFFERENT = 0.03
METAFILE_PLACES = {'shapes.emf': (10, 10, 160, 100), 'inkscape.emf': (190, 10, 200, 151),
                   'libreoffice.emf': (10, 150, 187, 137)}
METAFILE_TEXT = {'shapes.emf': (105, 72, 70, 25), 'glyphs.emf': (210, 200, 180, 40)}


def crop(png, place, out):
    x, y, w, h = place
    subprocess.run(['convert', png, '-crop', '%dx%d+%d+%d' % (w, h, x, y), '+repage', out], check=True)
    return out


def ink(png):
    """The number of dark pixels."""
    r = subprocess.run(['convert', png, '-threshold', '50%', '-negate', '-format', '%[fx:round(mean*w*h)]', 'info:'],
                       capture_output=True, text=True, check=True)
    return int(r.stdout)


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
    site, out = os.path.join(work, 'site'), os.path.join(work, 'out')
    os.makedirs(out)
    export = os.path.join(source, 'tools', 'qlumen-export')
    for start in ('draw', 'input'):
        subprocess.run([export, game, os.path.join(site, start), '--start', start + '.qsf',
                        '--id', 'webtest', '--engine', build_web, '--zip', os.path.join(work, start + '.zip')],
                       check=True, stdout=subprocess.DEVNULL)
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
    # A Windows metafile, which browsers cannot read, is named when the game is exported.
    wmf_game = os.path.join(work, 'wmf')
    os.makedirs(wmf_game)
    shutil.copy(os.path.join(game, 'draw.qsf'), wmf_game)
    shutil.copy(os.path.join(source, 'tests', 'fixtures', 'pictures', 'rect.wmf'), os.path.join(wmf_game, 'pic.dat'))
    warned = subprocess.run([export, wmf_game, os.path.join(work, 'wmf-site'), '--engine', build_web],
                            capture_output=True, text=True)
    if warned.returncode != 0 or 'cannot read Windows metafiles; convert them to PNG or .emf: pic.dat' not in warned.stderr:
        failures.append('export of a Windows metafile: status %d, %r' % (warned.returncode, warned.stderr))
    r = subprocess.run(['node', os.path.join(here, 'drive.js'), site, out], cwd=here, env=browser_env(chromium),
                       timeout=600)
    if r.returncode != 0:
        sys.exit('the browser run failed')

    # Drawing: the native screenshot of the same script.
    native_png = os.path.join(work, 'native.png')
    subprocess.run([qlumen, '--headless', '--seed', '1', '--screenshot', native_png,
                    os.path.join(game, 'draw.qsf')], check=True, stderr=subprocess.DEVNULL)
    diff = subprocess.run(['compare', '-metric', 'AE', native_png, os.path.join(out, 'draw.png'), 'null:'],
                          capture_output=True, text=True)
    if diff.stderr.strip() != '0':
        failures.append('canvas differs from the native screenshot in %s pixels' % diff.stderr.strip())
    # Enhanced metafiles: close to the native screenshot, not equal.
    native_meta = os.path.join(work, 'native_metafiles.png')
    subprocess.run([qlumen, '--headless', '--seed', '1', '--screenshot', native_meta,
                    os.path.join(game, 'metafiles.qsf')], check=True, stderr=subprocess.DEVNULL)
    web_meta = os.path.join(out, 'metafiles.png')
    for name, place in METAFILE_PLACES.items():
        a, b = crop(native_meta, place, os.path.join(work, 'a.png')), crop(web_meta, place, os.path.join(work, 'b.png'))
        diff = subprocess.run(['compare', '-metric', 'AE', '-fuzz', METAFILE_FUZZ, a, b, 'null:'],
                              capture_output=True, text=True)
        try:
            share = float(diff.stderr.split()[0]) / (place[2] * place[3])
        except (ValueError, IndexError):
            share = None
        if share is None or share > METAFILE_MOST_DIFFERENT:
            failures.append('%s: %s of the pixels differ from the native screenshot, at most %g%% allowed' %
                            (name, diff.stderr.strip() if share is None else '%.2f%%' % (100 * share),
                             100 * METAFILE_MOST_DIFFERENT))
    for name, place in METAFILE_TEXT.items():
        native_ink = ink(crop(native_meta, place, os.path.join(work, 'a.png')))
        web_ink = ink(crop(web_meta, place, os.path.join(work, 'b.png')))
        if not native_ink or not 0.75 * native_ink <= web_ink <= 1.25 * native_ink:
            failures.append('%s: its text has %d dark pixels, natively %d' % (name, web_ink, native_ink))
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
