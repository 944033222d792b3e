#!/usr/bin/env python3
"""`qlumen --convert IN [OUT]`: UTF-8 text to a script's form, Shift-JIS
with CR LF, in a throwaway folder.

  test_convert.py QLUMEN
"""
import os, stat, subprocess, sys, tempfile

QLUMEN = os.path.abspath(sys.argv[1])
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def run(*args, cwd):
    p = subprocess.run([QLUMEN, "--convert", *args], cwd=cwd, capture_output=True)
    return p.returncode, p.stdout, p.stderr.decode("utf-8", "replace")


def main():
    d = tempfile.mkdtemp(prefix="qlumen-convert-")
    path = lambda name: os.path.join(d, name)
    read = lambda name: open(path(name), "rb").read()

    def write(name, data):
        with open(path(name), "wb") as f:
            f.write(data)

    # Round trips: whatever the line ends, a byte-order mark or a missing last
    # line break, the result is the text in CP932 with CR LF after every line,
    # and reads back as the same text.
    text = '; テスト\n$s="ｶﾀｶﾅ\tと漢字①"\n/print 0,0,0,$s\n'
    want = text.replace("\n", "\r\n").encode("cp932")
    forms = {
        "lf": text.encode("utf-8"),
        "crlf": text.replace("\n", "\r\n").encode("utf-8"),
        "bom": b"\xef\xbb\xbf" + text.encode("utf-8"),
        "no_final_break": text[:-1].encode("utf-8"),
        "lone_cr": text.replace("\n", "\r").encode("utf-8"),
    }
    for form, data in forms.items():
        write(form + ".txt", data)
        status, _, err = run(form + ".txt", form + ".qsf", cwd=d)
        check(status == 0, "%s: exit %d: %s" % (form, status, err))
        got = read(form + ".qsf") if os.path.exists(path(form + ".qsf")) else b"(missing)"
        check(got == want, "%s: wrote %r" % (form, got))
        check(got.decode("cp932").replace("\r\n", "\n") == text, form + ": does not read back as the text")
        check(read(form + ".txt") == data, form + ": the input was changed")
    # The result is a script the checker finds nothing wrong with.
    p = subprocess.run([QLUMEN, "--check", path("lf.qsf")], capture_output=True)
    check(p.returncode == 0 and not p.stdout, "--check of a converted script: %r" % p.stdout)
    # "-": standard output.
    status, out, _ = run("lf.txt", "-", cwd=d)
    check(status == 0 and out == want, "to standard output: %d %r" % (status, out))

    # Refused: every character CP932 lacks is named by FILE:LINE:COL (columns
    # count characters), and nothing is written, not even over an old OUT.
    write("bad.txt", '$a="café"\n\t/msg "😀 ok 😀"\n'.encode("utf-8"))
    write("old.qsf", b"old\r\n")
    status, _, err = run("bad.txt", "old.qsf", cwd=d)
    check(status == 1, "unconvertible: exit %d" % status)
    lines = [l for l in err.splitlines() if ": error: " in l]
    check([l.split(": error: ")[0] for l in lines] == ["bad.txt:1:8", "bad.txt:2:8", "bad.txt:2:13"],
          "unconvertible: places %r" % lines)
    check("U+00E9" in lines[0] and "U+1F600" in lines[1] if len(lines) == 3 else False, "unconvertible: %r" % lines)
    check(read("old.qsf") == b"old\r\n", "unconvertible: the old OUT was changed")
    status, _, err = run("bad.txt", cwd=d)
    check(status == 1 and not os.path.exists(path("bad.qsf")), "unconvertible: bad.qsf written (%d)" % status)
    # A file that is Shift-JIS already is not UTF-8: its first such byte is named.
    write("sjis.txt", "$a=1\r\n/msg \"あ\"\r\n".encode("cp932"))
    status, _, err = run("sjis.txt", "sjis_out.qsf", cwd=d)
    check(status == 1 and "sjis.txt:2:7: error: " in err and not os.path.exists(path("sjis_out.qsf")),
          "Shift-JIS input: %d %s" % (status, err))

    # Without OUT: IN's name with ".qsf" beside it, never over a file that is
    # there; a ".qsf" IN is replaced and its original kept as IN.bak.
    write("story.txt", text.encode("utf-8"))
    status, _, err = run("story.txt", cwd=d)
    check(status == 0 and read("story.qsf") == want, "story.txt: %d %s" % (status, err))
    write("story.qsf", b"mine\r\n")
    status, _, err = run("story.txt", cwd=d)
    check(status == 73 and read("story.qsf") == b"mine\r\n" and "story.qsf" in err,
          "story.qsf exists: %d %s" % (status, err))
    write("game.qsf", text.encode("utf-8"))
    os.chmod(path("game.qsf"), 0o640)
    status, _, err = run("game.qsf", cwd=d)
    check(status == 0 and read("game.qsf") == want and read("game.qsf.bak") == text.encode("utf-8"),
          "game.qsf in place: %d %s" % (status, err))
    check(stat.S_IMODE(os.stat(path("game.qsf")).st_mode) == 0o640, "game.qsf lost its permissions")
    # Done twice: the script is Shift-JIS now, and the first original stays.
    status, _, err = run("game.qsf", cwd=d)
    check(status == 1 and read("game.qsf") == want and read("game.qsf.bak") == text.encode("utf-8"),
          "game.qsf twice: %d %s" % (status, err))
    # An ASCII script already in form: nothing to change, no .bak.
    write("plain.qsf", b"$a=1\r\n")
    status, _, err = run("plain.qsf", cwd=d)
    check(status == 0 and read("plain.qsf") == b"$a=1\r\n" and not os.path.exists(path("plain.qsf.bak")),
          "plain.qsf: %d %s" % (status, err))
    # A .bak in the way: IN is left as it is.
    write("kept.qsf", text.encode("utf-8"))
    write("kept.qsf.bak", b"earlier")
    status, _, err = run("kept.qsf", cwd=d)
    check(status == 73 and read("kept.qsf") == text.encode("utf-8") and read("kept.qsf.bak") == b"earlier",
          "kept.qsf.bak exists: %d %s" % (status, err))
    check(not [n for n in os.listdir(d) if ".qsf." in n and not n.endswith(".bak")],
          "files left behind: %r" % os.listdir(d))

    # The command line: a missing input 66, wrong usage 64.
    for args, want_status in [(["missing.txt"], 66), (["missing.txt", "out.qsf"], 66), ([], 64),
                              (["lf.txt", "a.qsf", "b.qsf"], 64), ([d], 66)]:
        status, _, err = run(*args, cwd=d)
        check(status == want_status, "--convert %s: exit %d, not %d: %s" % (" ".join(args), status, want_status, err))
    check(not os.path.exists(path("out.qsf")), "out.qsf written for a missing input")

    subprocess.run(["rm", "-rf", d])
    for f in failures:
        print("FAIL: " + f)
    if not failures:
        print("qlumen --convert: ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
