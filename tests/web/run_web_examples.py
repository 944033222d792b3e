#!/usr/bin/env python3
"""The demo and the example games exported and played to their end in
headless chromium, with the input and answers their native replays use
(tests/examples/NAME.events and NAME.answers, through play.js).

The browser runs on the engine's virtual clock, as the headless player does,
so each NAME.expect is checked as the native run is: the exit status; every
`var:` line in the variables at the end; every `stderr-has:` text shown in a
box (the headless player writes the boxes to standard error); every `file:`
the game wrote, in the browser's storage.

Usage: run_web_examples.py BUILD_WEB SOURCE_DIR [NAME...]
Exits 77 (skipped) when the browser build, chromium or puppeteer-core is missing.
"""
import base64
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile

from run_web_tests import browser_env, require_browser  # beside this file


def read_expect(path):
    exp = {'exit': '0', 'args': '', 'vars': [], 'has': [], 'files': []}
    with open(path, encoding='utf-8') as f:
        for line in f.read().splitlines():
            if not line.strip() or line.startswith('#'):
                continue
            key, _, value = line.partition(': ')
            if key == 'var':
                exp['vars'].append(value)
            elif key == 'stderr-has':
                exp['has'].append(value)
            elif key == 'file':
                exp['files'].append(value.partition(' ')[::2])
            else:
                exp[key] = value
    return exp


def copy_game(examples, folder, dest):
    """The game's folder; for the demo (folder `.`) only the files beside it."""
    src = os.path.join(examples, folder)
    if folder == '.':
        os.makedirs(dest)
        for n in os.listdir(src):
            if os.path.isfile(os.path.join(src, n)):
                shutil.copy2(os.path.join(src, n), dest)
    else:
        shutil.copytree(src, dest)


def play(name, build_web, source, work):
    here = os.path.join(source, 'tests', 'web')
    base = os.path.join(source, 'tests', 'examples', name)
    exp = read_expect(base + '.expect')
    folder, script = exp['game'].split()
    game = os.path.join(work, name, 'game')
    site = os.path.join(work, name, 'site')
    copy_game(os.path.join(source, 'examples'), folder, game)
    subprocess.run([os.path.join(source, 'tools', 'qlumen-export'), game, site, '--start', script,
                    '--id', 'example-' + name, '--engine', build_web], check=True, stdout=subprocess.DEVNULL)
    cmd = ['node', os.path.join(here, 'play.js'), site, '--timeout', '300']
    for option, suffix in (('--events', '.events'), ('--answers', '.answers')):
        if os.path.exists(base + suffix):
            cmd += [option, base + suffix]
    args = exp['args'].split()
    if '--seed' in args:
        cmd += ['--seed', args[args.index('--seed') + 1]]
    for file_name, _ in exp['files']:
        cmd += ['--file', file_name]
    p = subprocess.run(cmd, cwd=here, capture_output=True, text=True, timeout=600)
    if p.returncode != 0:
        return ['the browser run failed:\n' + p.stderr]
    report = json.loads(p.stdout)
    failures = ['page error: ' + e for e in report['errors']]
    if str(report['status']) != exp['exit']:
        failures.append('exit status %s, expected %s' % (report['status'], exp['exit']))
    dump = (report['vars'] or '').splitlines()
    if report['vars'] is None:
        failures.append('the run left no variables')
    failures += ['the variables lack ' + v for v in exp['vars'] if v not in dump]
    shown = '\n'.join(report['boxes'])
    failures += ['no box showed ' + h for h in exp['has'] if h not in shown]
    for file_name, text in exp['files']:
        want = text.replace('\\r', '\r').replace('\\n', '\n')
        data = report['files'].get(file_name)
        got = base64.b64decode(data).decode('cp932') if data is not None else '(missing)'
        if got != want:
            failures.append('%s holds %r, expected %r' % (file_name, got, want))
    if failures:
        failures.append('boxes shown:\n' + '\n--\n'.join(report['boxes']))
        failures.append('variables:\n' + '\n'.join(dump))
    return failures


def main():
    build_web, source = sys.argv[1:3]
    require_browser(build_web, source)
    names = sys.argv[3:] or sorted(os.path.basename(p)[:-len('.expect')]
                                   for p in glob.glob(os.path.join(source, 'tests', 'examples', '*.expect')))
    work = tempfile.mkdtemp(prefix='qlumen-webgames-')
    failed = False
    try:
        for name in names:
            failures = play(name, build_web, source, work)
            print('%s: %s' % (name, 'ok' if not failures else 'FAIL'))
            for f in failures:
                print('  ' + f)
            failed = failed or bool(failures)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    sys.exit(1 if failed else 0)


if __name__ == '__main__':
    main()
