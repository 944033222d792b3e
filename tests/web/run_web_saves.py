#!/usr/bin/env python3
"""Saves in the browser: two different games exported from folders both
named "game" onto one site keep their own saves; a new export of a game into
the same place keeps the player's save and never replaces it by the shipped
copy, while a shipped file the game only read takes the new export's bytes.

Usage: run_web_saves.py BUILD_WEB SOURCE_DIR
Exits 77 (skipped) when the browser build, the browser or the npm packages are
missing (as run_web_tests.py).
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_web_tests import browser_env, require_browser  # noqa: E402

# Reads what the game shipped and what it saved, shows both, then saves.
PLAY = '''/open $@form+"version.dat",0
/read $v
/close
/open $@form+"save.dat",0
/read $old
/close
$new="%s-played"
/open $@form+"save.dat",1
/write $new
/close
/dialog "v="+$v+" old="+$old,0,"result"
'''


def put(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)


def make_game(folder, tag, version):
    put(os.path.join(folder, 'play.qsf'), (PLAY % tag).replace('\n', '\r\n').encode('cp932'))
    put(os.path.join(folder, 'save.dat'), b'"%s-fresh"\r\n' % tag.encode())
    put(os.path.join(folder, 'version.dat'), b'"%s"\r\n' % version.encode())


def main():
    build_web, source = (os.path.abspath(a) for a in sys.argv[1:3])
    here = os.path.join(source, 'tests', 'web')
    chromium = require_browser(build_web, source)
    work = tempfile.mkdtemp(prefix='qlumen-web-saves-')
    site = os.path.join(work, 'site')
    export = os.path.join(source, 'tools', 'qlumen-export')
    one, two = os.path.join(work, 'one', 'game'), os.path.join(work, 'two', 'game')
    make_game(one, 'one', 'v1')
    make_game(two, 'two', 'v1')

    def export_command(game, tag):
        return [export, game, os.path.join(site, tag), '--engine', build_web]

    for game, tag in ((one, 'one'), (two, 'two')):
        subprocess.run(export_command(game, tag), check=True, stdout=subprocess.DEVNULL)
    ids = [json.load(open(os.path.join(site, tag, 'game.json')))['id'] for tag in ('one', 'two')]

    # The next version of game one ships a new version.dat and a new starting
    # save (new bytes and a new time); it is exported over the first, in the
    # middle of the browser run.
    make_game(one, 'one', 'v2')
    put(os.path.join(one, 'save.dat'), b'"one-fresh-again"\r\n')
    os.utime(os.path.join(one, 'save.dat'), (1e9, 1e9))
    steps = [['play', 'one'], ['play', 'two'], ['play', 'one'],
             ['run', export_command(one, 'one')], ['play', 'one'], ['play', 'two']]
    expected = [
        'v=v1 old=one-fresh',      # the shipped save
        'v=v1 old=two-fresh',      # the other game "game" does not see one's save
        'v=v1 old=one-played',     # one's own save after a reload
        'v=v2 old=one-played',     # after the new export: the player's save, the new version.dat
        'v=v1 old=two-played',     # two's save untouched by all of one's
    ]
    out = os.path.join(work, 'noted.json')
    r = subprocess.run(['node', os.path.join(here, 'saves.js'), site, out, json.dumps(steps)], cwd=here,
                       env=browser_env(chromium), timeout=600)
    if r.returncode != 0:
        sys.exit('the browser run failed')

    failures = []
    if ids[0] == ids[1]:
        failures.append('both games keep their saves as %s' % ids[0])
    again = json.load(open(os.path.join(site, 'one', 'game.json')))['id']
    if again != ids[0]:
        failures.append('the new export of game one keeps its saves as %s, the first as %s' % (again, ids[0]))
    noted = json.load(open(out))
    played = [what for kind, what in steps if kind == 'play']
    for i, (got, want) in enumerate(zip(noted, expected)):
        if got != want:
            failures.append('play %d (game %s): the game found %r, expected %r' % (i + 1, played[i], got, want))
    if len(noted) != len(expected):
        failures.append('%d plays noted, %d expected' % (len(noted), len(expected)))
    for f in failures:
        print('FAIL: ' + f)
    if not failures:
        shutil.rmtree(work)
    sys.exit(1 if failures else 0)


if __name__ == '__main__':
    main()
