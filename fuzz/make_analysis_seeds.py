#!/usr/bin/env python3
"""Writes seed files for fuzz_analysis into the folder given: the --check
fixtures as script files (Shift-JIS, CR LF) and as an editor holds them
(UTF-8), and the language server's input in its framing, whole sessions and
broken headers (a Content-Length that is no number, one beyond the limit, a
body cut short).
"""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, '..')
OUT = sys.argv[1]


def out(name, data):
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, 'seed_' + name), 'wb') as f:
        f.write(data)


def frame(message, length=None):
    body = json.dumps(message, ensure_ascii=False).encode('utf-8')
    return b'Content-Length: %s\r\n\r\n' % (str(len(body)) if length is None else length).encode() + body


check = os.path.join(ROOT, 'tests', 'check')
scripts = []
for name in sorted(os.listdir(check)):
    if name.endswith('.qsf'):
        with open(os.path.join(check, name), encoding='utf-8') as f:
            text = f.read()
        scripts.append(text)
        out(name + '.utf8', text.encode('utf-8'))
        out(name + '.cp932', text.replace('\n', '\r\n').encode('cp932', 'replace'))

uri = 'file:///seed.qsf'
script = scripts[0] if scripts else '/print 0,0,0,"a"\n'
session = [
    {'jsonrpc': '2.0', 'id': 1, 'method': 'initialize', 'params': {'locale': 'ja'}},
    {'jsonrpc': '2.0', 'method': 'textDocument/didOpen', 'params': {'textDocument': {'uri': uri, 'text': script}}},
    {'jsonrpc': '2.0', 'id': 2, 'method': 'textDocument/hover',
     'params': {'textDocument': {'uri': uri}, 'position': {'line': 0, 'character': 2}}},
    {'jsonrpc': '2.0', 'id': 3, 'method': 'textDocument/completion',
     'params': {'textDocument': {'uri': uri}, 'position': {'line': 1, 'character': 0}}},
    {'jsonrpc': '2.0', 'id': 4, 'method': 'shutdown'},
    {'jsonrpc': '2.0', 'method': 'exit'},
]
out('session', b''.join(frame(m) for m in session))
out('bad_length', frame(session[0], 'abc') + frame(session[2]))
out('huge_length', frame(session[0], '99999999999') + frame(session[2]))
out('short_body', frame(session[0])[:-5])
