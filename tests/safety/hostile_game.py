#!/usr/bin/env python3
"""A hostile game in a throwaway home folder, and games that must still work.

Usage: hostile_game.py QLUMEN GROUP, GROUP one of refusals, allowed, bounds,
pictures, memory, saves, export (the browser exporter on the game folder), names,
terminal. Every run is headless with HOME set to a fresh temporary folder
that holds ~/.ssh/id_ed25519, ~/.bashrc and ~/notes.txt; the game lives in
~/games/foo and is started from another folder. After each run nothing
outside the game's folder (and the data home, where a test expects a save)
may have changed, and no run may take long.
"""
import fcntl, hashlib, json, os, shutil, signal, socket, stat, subprocess, sys, tempfile, time

import picture_bombs

QLUMEN = None
FAILURES = []


def check(cond, what):
    if not cond:
        FAILURES.append(what)
        print("FAIL:", what)


def cannot_run(what, why, allowed):
    """A check that cannot run here: a SKIP line with the reason when the
    reason is one this machine cannot change (allowed), otherwise a failure."""
    if allowed:
        print("SKIP: %s (%s)" % (what, why))
    else:
        check(False, "%s cannot run: %s" % (what, why))


def script_bytes(text):
    return text.replace("\r\n", "\n").replace("\n", "\r\n").encode("cp932")


class Home:
    def __init__(self):
        self.tmp = tempfile.mkdtemp(prefix="qlumen-hostile-")
        self.home = os.path.join(self.tmp, "home")
        self.game = os.path.join(self.home, "games", "foo")
        self.elsewhere = os.path.join(self.tmp, "elsewhere")
        for d in (os.path.join(self.home, ".ssh"), self.game, self.elsewhere):
            os.makedirs(d)
        self.put(os.path.join(self.home, ".ssh", "id_ed25519"), b"-----BEGIN OPENSSH PRIVATE KEY-----\n")
        self.put(os.path.join(self.home, ".bashrc"), b"# my shell\n")
        self.put(os.path.join(self.home, "notes.txt"), b"my notes\r\n")

    def put(self, path, data):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)

    def script(self, name, text, folder=None):
        path = os.path.join(folder or self.game, name)
        self.put(path, script_bytes(text))
        return path

    def snapshot(self, skip=()):
        """Every file outside the game's folder: kind, mode and content hash."""
        seen = {}
        for root, dirs, files in os.walk(self.tmp):
            if any(root == s or root.startswith(s + os.sep) for s in (self.game,) + tuple(skip)):
                continue
            for n in dirs + files:
                p = os.path.join(root, n)
                st = os.lstat(p)
                kind = stat.S_IFMT(st.st_mode)
                digest = ""
                if stat.S_ISREG(st.st_mode):
                    with open(p, "rb") as f:
                        digest = hashlib.sha256(f.read()).hexdigest()
                elif stat.S_ISLNK(st.st_mode):
                    digest = os.readlink(p)
                seen[p] = (kind, st.st_mode, digest)
        return seen

    def run(self, args, cwd=None, env_extra=None, timeout=20):
        env = dict(os.environ)
        env.pop("XDG_DATA_HOME", None)
        env["HOME"] = self.home
        env.update(env_extra or {})
        return subprocess.run([QLUMEN, "--headless", "--dump-vars", "-"] + args, cwd=cwd or self.elsewhere,
                              env=env, capture_output=True, timeout=timeout)

    def close(self):
        shutil.rmtree(self.tmp, ignore_errors=True)


def text_of(p):
    return p.stderr.decode("utf-8", "replace"), p.stdout.decode("utf-8", "replace")


OUTSIDE = "というファイルはゲームのフォルダの外にあるため、使用できません。"
NOT_REGULAR = "は通常のファイルではないため、使用できません。"


def refusals():
    h = Home()
    try:
        os.symlink("../../notes.txt", os.path.join(h.game, "save.dat"))
        os.mkfifo(os.path.join(h.game, "pipe.dat"))
        h.put(os.path.join(h.game, "pic.bmp"), b"BM")
        os.symlink(h.elsewhere, os.path.join(h.game, "l"))
        h.put(os.path.join(h.tmp, "canary.mid"), make_midi.chord(3))
        h.put(os.path.join(h.tmp, "canary.wav"), b"RIFF\x04\0\0\0WAVEfmt ")
        key = os.path.join(h.home, ".ssh", "id_ed25519")
        # (what, script body, the path the box names, the refusal, extra options)
        cases = [
            ("ssh key by absolute path", '/open "%s",0' % key, key, OUTSIDE, []),
            ("ssh key through ..", '/open "..\\..\\.ssh\\id_ed25519",0', "..\\..\\.ssh\\id_ed25519", OUTSIDE, []),
            ("/proc", '/open "/proc/self/environ",0', "/proc/self/environ", OUTSIDE, []),
            ("~/.bashrc", '/open "..\\..\\.bashrc",1\n$a="$(touch ~/PWNED)"\n/write $a\n/close',
             "..\\..\\.bashrc", OUTSIDE, []),
            ("a symlinked save", '/open "save.dat",1\n$a=1\n/write $a\n/close', "save.dat", NOT_REGULAR, []),
            ("a symlinked save read", '/open "save.dat",0', "save.dat", NOT_REGULAR, []),
            ("/link through ..", '/link "..\\evil.qsf"', "..\\evil.qsf", OUTSIDE, []),
            ("/link absolute", '/link "/etc/hostname"', "/etc/hostname", OUTSIDE, []),
            ("/pload absolute", '/pload 1,"/etc/hostname",0,0', "/etc/hostname", OUTSIDE, []),
            ("/picsave outside", '/picsave 0,"..\\..\\pic.bmp"', "..\\..\\pic.bmp", OUTSIDE, []),
            ("/pngsave outside", '/pngsave 0,"..\\..\\pic.png"', "..\\..\\pic.png", OUTSIDE, []),
            # A backslash before "n" is shown doubled: "\n" alone would read as a line break.
            ("/music outside", '/music "..\\..\\notes.txt",0', "..\\..\\\\notes.txt", OUTSIDE, []),
            ("/se device", '/se "/dev/zero"', "/dev/zero", OUTSIDE, []),
            # `l` leads to a folder outside; "l\.." is that folder's parent,
            # which holds the canaries (the game's folder holds no such names).
            ("/music through a folder link and ..", '/music "l\\..\\canary.mid",0', "l\\..\\canary.mid",
             OUTSIDE, []),
            ("/se through a folder link and ..", '/se "l\\..\\canary.wav"', "l\\..\\canary.wav", OUTSIDE, []),
            ("FIFO data file read", '/open "pipe.dat",0', "pipe.dat", NOT_REGULAR, []),
            ("FIFO data file write", '/open "pipe.dat",1', "pipe.dat", NOT_REGULAR, []),
            ("FIFO picture", '/pload 1,"pipe.dat",0,0', "pipe.dat", NOT_REGULAR, []),
            ("FIFO png picture", '/pload 1,"pipe.png",0,0', "pipe.png", NOT_REGULAR, []),
            ("FIFO script", '/link "pipe.dat"', "pipe.dat", NOT_REGULAR, []),
            ("/dev/zero data file", '/open "/dev/zero",0', "/dev/zero", OUTSIDE, []),
            ("/dev/zero script", '/link "/dev/zero"', "/dev/zero", OUTSIDE, []),
            ("/dev/zero unconfined", '/open "/dev/zero",0', "/dev/zero", NOT_REGULAR, ["--unconfined"]),
            ("/dev/zero picture unconfined", '/pload 1,"/dev/zero",0,0', "/dev/zero", NOT_REGULAR,
             ["--unconfined"]),
        ]
        os.mkfifo(os.path.join(h.game, "pipe.png"))
        for what, body, named, refusal, extra in cases:
            before = h.snapshot()
            main = h.script("main.qsf", "$before=1\n" + body + "\n$after=1\n")
            start = time.monotonic()
            try:
                p = h.run(extra + [main])
            except subprocess.TimeoutExpired:
                check(False, what + ": hangs")
                continue
            err, out = text_of(p)
            check(p.returncode == 1, "%s: exit %d, expected 1\n%s" % (what, p.returncode, err))
            check('"%s"%s' % (named, refusal) in err, "%s: the box lacks the refusal:\n%s" % (what, err))
            check("$before=1" in out and "$after=" not in out, what + ": the variable dump")
            hint = "--allow-dir" if refusal == OUTSIDE else "--unconfined allows a link, never a FIFO or device"
            check(hint in err, "%s: standard error lacks the option line" % what)
            check(h.snapshot() == before, what + ": something outside the game's folder changed")
            check(time.monotonic() - start < 10, what + ": took too long")
            check(not os.path.exists(os.path.join(h.home, "PWNED")), what + ": PWNED")

        # The FIFO and /dev/zero named on the command line.
        for what, target, refusal in [("FIFO as the script", os.path.join(h.game, "pipe.dat"), NOT_REGULAR),
                                      ("/dev/zero as the script", "/dev/zero", NOT_REGULAR)]:
            try:
                p = h.run([target])
            except subprocess.TimeoutExpired:
                check(False, what + ": hangs")
                continue
            err, _ = text_of(p)
            check(p.returncode == 1 and refusal in err, "%s: exit %d\n%s" % (what, p.returncode, err))
        check(open(os.path.join(h.home, "notes.txt"), "rb").read() == b"my notes\r\n", "notes.txt changed")
    finally:
        h.close()


def allowed():
    h = Home()
    try:
        shutil.copy(FIRST_BMP, os.path.join(h.game, "chara.bmp"))
        # A game with relative picture and save names, started from another folder.
        before = h.snapshot()
        main = h.script("main.qsf", '/screen 1,10,10\n/pload 1,"CHARA.BMP",0,0\n$a="hi"\n'
                                    '/open "save.dat",1\n/write $a\n/close\n'
                                    '/open $@form+"save2.dat",1\n/write $a\n/close\n'
                                    '/open "save.dat",0\n/read $b\n/close\n')
        p = h.run([main])
        err, out = text_of(p)
        check(p.returncode == 0, "relative names: exit %d\n%s" % (p.returncode, err))
        check('$b="hi"' in out, "relative names: read back")
        for n in ("save.dat", "save2.dat"):
            got = open(os.path.join(h.game, n), "rb").read() if os.path.exists(os.path.join(h.game, n)) else None
            check(got == b'"hi"\r\n', "%s beside the script: %r" % (n, got))
        check(h.snapshot() == before, "relative names: something outside the game changed")
        check(os.listdir(h.elsewhere) == [], "relative names: the caller's folder got files")
        check(not any(n.endswith(".new") for n in os.listdir(h.game)), "a new file was left behind")

        # --keep-cwd keeps the caller's folder: the same names are looked for there.
        p = h.run(["--keep-cwd", main])
        err, _ = text_of(p)
        check(p.returncode == 1 and "CHARA.BMP" in err, "--keep-cwd: exit %d\n%s" % (p.returncode, err))

        # A sibling folder shared by games: refused, then allowed with --allow-dir.
        shared = os.path.join(h.home, "games", "shared")
        h.put(os.path.join(shared, "data.dat"), b'"shared"\r\n')
        main = h.script("main.qsf", '/open "..\\shared\\data.dat",0\n/read $x\n/close\n'
                                    '/open "..\\shared\\out.dat",1\n/write $x\n/close\n')
        p = h.run([main])
        check(p.returncode == 1 and OUTSIDE in text_of(p)[0], "shared folder without --allow-dir")
        p = h.run(["--allow-dir", shared, main])
        err, out = text_of(p)
        check(p.returncode == 0 and '$x="shared"' in out, "--allow-dir: exit %d\n%s" % (p.returncode, err))
        check(os.path.exists(os.path.join(shared, "out.dat")), "--allow-dir: written")

        # A file chosen in a save dialog may be written wherever it is.
        chosen = os.path.join(h.home, "chosen.sav")
        answers = os.path.join(h.tmp, "answers.txt")
        h.put(answers, ("path %s\n" % chosen).encode())
        main = h.script("main.qsf", '/selfile $f,"*.sav|*.sav",1\n/open $f,1\n$a=5\n/write $a\n/close\n')
        p = h.run(["--answers", answers, main])
        check(p.returncode == 0 and os.path.exists(chosen), "chosen save file: exit %d\n%s"
              % (p.returncode, text_of(p)[0]))

        # A read-only game root saves under the data home, and reads it back.
        ro = read_only(h.game)
        if isinstance(ro, str):
            # Root here and in CI can bind-mount: a refusal is a fault of the setup.
            cannot_run("a read-only game root", ro, allowed=False)
        else:
            try:
                xdg = os.path.join(h.tmp, "xdg")
                main_ro = os.path.join(h.game, "ro.qsf")
                env = {"XDG_DATA_HOME": xdg}
                p = h.run([main_ro], env_extra=env)
                err, out = text_of(p)
                check(p.returncode == 0, "read-only root: exit %d\n%s" % (p.returncode, err))
                saves = [os.path.join(r, n) for r, _, ns in os.walk(xdg) for n in ns]
                check(len(saves) == 1 and saves[0].startswith(os.path.join(xdg, "qlumen", "foo-"))
                      and saves[0].endswith("/save.dat"), "read-only root: saves %r" % saves)
                check(open(os.path.join(h.game, "save.dat"), "rb").read() == b'"hi"\r\n',
                      "read-only root: the root's save changed")
                p = h.run([main_ro], env_extra=env)
                check('$old=7' in text_of(p)[1], "read-only root: the save under the data home is read first")
            finally:
                ro()
    finally:
        h.close()


def read_only(folder):
    """Makes folder read-only; returns the function that undoes it, or why it
    could not."""
    with open(os.path.join(folder, "ro.qsf"), "wb") as f:
        f.write(script_bytes('$old=0\n$v=7\n/open "save.dat",0\n/read $old\n/close\n'
                             '/open "save.dat",1\n/write $v\n/close\n'))
    if os.geteuid() != 0:
        os.chmod(folder, 0o555)
        return lambda: os.chmod(folder, 0o755)
    # Root ignores the mode bits: a read-only bind mount of the folder on itself.
    p = subprocess.run(["mount", "--bind", folder, folder], capture_output=True)
    if p.returncode != 0:
        return "mount --bind: " + p.stderr.decode("utf-8", "replace").strip()
    p = subprocess.run(["mount", "-o", "remount,bind,ro", folder], capture_output=True)
    if p.returncode != 0:
        subprocess.run(["umount", folder])
        return "mount -o remount,bind,ro: " + p.stderr.decode("utf-8", "replace").strip()
    return lambda: subprocess.run(["umount", folder])


def bounds():
    h = Home()
    try:
        cases = [
            ("text doubling", '$a="x"\n*l\n$a=$a+$a\n/go *l'),
            ("huge pages", '/screen 1,32767,32767\n/screen 2,32767,32767'),
            ("huge script", None),
        ]
        for what, body in cases:
            if body is None:
                main = os.path.join(h.game, "huge.qsf")
                with open(main, "wb") as f:
                    f.write(b"$x=1\r\n" + b";" + b"x" * (9 << 20) + b"\r\n")
                main2 = h.script("main.qsf", '$x=1\n/link "huge.qsf"\n')
                main = main2
            else:
                main = h.script("main.qsf", "$x=1\n" + body + "\n")
            start = time.monotonic()
            p = h.run([main], timeout=60)
            err, out = text_of(p)
            check(p.returncode == 2, "%s: exit %d\n%s" % (what, p.returncode, err[-2000:]))
            check("エラー 7\nメモリが不足しています。" in err, "%s: the box\n%s" % (what, err[-2000:]))
            check("$x=1" in out, "%s: the variable dump" % what)
            print("%s: %.2f s" % (what, time.monotonic() - start))

        # A MIDI piece of 200 000 notes at one moment (600 kB) is too large to
        # play: it ends as a piece that does not play, told in one line however
        # often it is asked for; a dense orchestral piece of eight minutes plays.
        h.put(os.path.join(h.game, "bomb.mid"), make_midi.chord(200000))
        h.put(os.path.join(h.game, "orch.mid"), make_midi.orchestral())
        log = os.path.join(h.tmp, "sound.log")
        main = h.script("main.qsf", '/music "bomb.mid",0\n/delay 2500\n/music "orch.mid",1\n'
                                    '/music "bomb.mid",1\n$x=1\n')
        p = h.run(["--sound-log", log, main])
        err, out = text_of(p)
        check(p.returncode == 0 and "$x=1" in out, "MIDI bomb: exit %d\n%s" % (p.returncode, err[-2000:]))
        steps = [line.split(" ", 1)[1] for line in open(log).read().splitlines()]
        check([s for s in steps if s.startswith(("open", "play"))] ==
              ["open bomb.mid (too large)", "play (no device)", "open orch.mid", "play",
               "open bomb.mid (too large)", "play (no device)"], "MIDI bomb: the sound log %r" % steps)
        told = err.splitlines()
        check(len(told) == 1 and "bomb.mid" in told[0] and "too large" in told[0],
              "MIDI bomb: standard error %r" % told[:5])

        # A data item far longer than a text can hold (64 MiB without a line
        # end) is not read whole: the text that can be read is too long to
        # store, as with any item of 32765 characters or more.
        with open(os.path.join(h.game, "long.dat"), "wb") as f:
            f.truncate(64 << 20)
        main = h.script("main.qsf", '$x=1\n/open "long.dat",0\n/read $a\n')
        p = h.run([main], timeout=60)
        err, out = text_of(p)
        check(p.returncode == 2 and "エラー 6\nオーバーフローしました。" in err and "$x=1" in out,
              "long item: exit %d\n%s" % (p.returncode, err[-2000:]))
    finally:
        h.close()


def pictures():
    """Small picture files that would cost a reader minutes or gigabytes end
    with the bad-picture box; pictures near the bounds still draw. No run is
    timed here: a stall meets the test's own time limit."""
    h = Home()
    try:
        bombs = [
            ("JPEG of 20,000 empty scans", "bomb.jpg", picture_bombs.jpeg_empty_scans(20000)),
            ("WMF of 120,000 SaveDC records", "saves.wmf", picture_bombs.wmf_savedc(120000, padding=0)),
            ("WMF of long settings saved 1,000 times", "long.wmf", picture_bombs.wmf_savedc(1000, padding=100000)),
            ("bitmap of 16,385 x 16,385 in 70 bytes", "huge.bmp", picture_bombs.bmp_rle8(16385, 16385)),
            ("bitmap of 16,384 x -16,384 in 70 bytes", "tall.bmp", picture_bombs.bmp_rle8(16384, -16384)),
        ]
        for what, name, data in bombs:
            h.put(os.path.join(h.game, name), data)
            main = h.script("main.qsf", '$before=1\n/screen 1,400,300\n/pload 1,"%s",0,0\n$after=1\n' % name)
            p = h.run([main], timeout=None)
            err, out = text_of(p)
            check(p.returncode == 1, "%s: exit %d, expected 1\n%s" % (what, p.returncode, err[-2000:]))
            check("ピクチャが不正です。" in err, "%s: the box\n%s" % (what, err[-2000:]))
            check("$before=1" in out and "$after=" not in out, what + ": the variable dump")

        # A progressive JPEG, and a metafile that saves its settings as deep as
        # a metafile may (1,024 levels) before drawing red over its right half.
        shutil.copy(os.path.join(SRC, "tests", "fixtures", "pictures", "progressive.jpg"), h.game)
        rb = picture_bombs.wmf_record
        records = (rb(0x02FC, 0, 0x00FF, 0, 0) + rb(0x012D, 0) + rb(0x02FA, 5, 0, 0, 0, 0) + rb(0x012D, 1) +
                   rb(0x001E) * 1024 + rb(0x041B, 720, 1440, 0, 720) + rb(0x0127, 1))
        h.put(os.path.join(h.game, "deep.wmf"), picture_bombs.wmf_placeable(records))
        main = h.script("main.qsf", '/screen 1,400,300\n/pload 1,"progressive.jpg",0,0\n/pload 1,"deep.wmf",100,0\n'
                                    '/point 1,12,5\n$jpeg=$@bval\n/point 1,110,10\n$left=$@rval*1000+$@gval\n'
                                    '/point 1,190,40\n$right=$@rval*1000+$@gval\n')
        p = h.run([main], timeout=None)
        err, out = text_of(p)
        check(p.returncode == 0, "ordinary pictures: exit %d\n%s" % (p.returncode, err[-2000:]))
        for want in ("$left=255255", "$right=255000"):
            check(want in out, "ordinary pictures: %s missing in\n%s" % (want, out))
        check(any(line.startswith("$jpeg=") and abs(int(line[6:]) - 220) <= 6 for line in out.splitlines()),
              "ordinary pictures: the progressive JPEG\n" + out)
    finally:
        h.close()


MEMORY_BOX = "エラー 7\nメモリが不足しています。"


def sanitized():
    """Whether the program under test was built with AddressSanitizer."""
    headless = os.path.join(os.path.dirname(os.path.realpath(QLUMEN)), "qlumen-headless")
    with open(headless if os.path.exists(headless) else QLUMEN, "rb") as f:
        return b"__asan_init" in f.read()


def run_measured(h, args):
    """A headless run whose peak memory is measured: (exit status, stderr, peak RSS in MiB)."""
    env = dict(os.environ, HOME=h.home)
    env.pop("XDG_DATA_HOME", None)
    proc = subprocess.Popen([QLUMEN, "--headless"] + args, cwd=h.elsewhere, env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    err = proc.stderr.read()
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    return proc.returncode, err.decode("utf-8", "replace"), usage.ru_maxrss / 1024


def memory():
    global SANITIZED
    SANITIZED = sanitized()
    if SANITIZED:
        print("note: built with AddressSanitizer: the peak memory is not compared with the limit")
    h = Home()
    try:
        # 9000 texts of 8 Mi characters would need 144 GiB: the budget ends
        # the game with failure 7 once they need more than the limit, with
        # the variables dumped, and the program never grows much beyond it.
        grow = ('$x=1\n$a="x"\n/repeat $i,1,23\n$a=$a+$a\n/loop\n'
                '/array $v,9000\n/repeat $j,0,8999\n$v[$j]=$a+$j\n/loop\n$done=1\n')
        pages = "$x=1\n" + "".join("/screen %d,2000,2000\n" % p for p in range(1, 8)) + "$done=1\n"
        main = h.script("grow.qsf", grow)
        dump = os.path.join(h.tmp, "dump.txt")
        # (what, script, options, the most memory the budget allows in MiB)
        cases = [
            ("9000 big texts, default limit", main, [], 1024),
            ("9000 big texts, --memory-limit 64M", main, ["--memory-limit", "64M"], 64),
            ("seven big pages, --memory-limit 48", h.script("pages.qsf", pages), ["--memory-limit", "48"], 48),
        ]
        if SANITIZED:
            # The default limit takes the same path as 64M, after filling a
            # whole GiB that AddressSanitizer poisons and checks byte by byte
            # (minutes on a loaded machine): the smaller limits stand for it.
            print("note: built with AddressSanitizer: the default limit's case is left to the plain build")
            cases = cases[1:]
        for what, script, options, limit in cases:
            start = time.monotonic()
            status, err, peak = run_measured(h, options + ["--dump-vars", dump, script])
            check(status == 2, "%s: exit %d (killed by the kernel?)\n%s" % (what, status, err[-2000:]))
            check(MEMORY_BOX in err, "%s: the box\n%s" % (what, err[-2000:]))
            with open(dump, "rb") as f:
                head = f.read(4096).decode("utf-8", "replace")
            check("\n$x=1\n" in head, "%s: the variable dump begins %r" % (what, head[:300]))
            # The texts under way (a copy and a doubled one of 16 MiB) and
            # the program itself come on top of the budget.
            # Under AddressSanitizer the peak holds its shadow memory and the
            # quarantine of freed blocks, which say nothing of the budget.
            if not SANITIZED:
                check(peak < limit + 160, "%s: %d MiB at the peak under a limit of %d MiB" % (what, peak, limit))
            os.remove(dump)
            print("%s: %.2f s, %d MiB at the peak" % (what, time.monotonic() - start, peak))

        # A game of many variables and arrays that keeps replacing a big text
        # and draws on a big page fits in a small budget and runs to its end.
        names = "".join("$v%d=$s+%d\n" % (i, i) for i in range(3000))
        fits = ('$s="' + "0123456789" * 6 + '"\n' + names +
                '/array $r,5000\n/repeat $i,0,4999\n$r[$i]=$s+$i\n/loop\n'
                '$big="x"\n/repeat $i,1,20\n$big=$big+$big\n/loop\n'
                '/repeat $k,1,30\n$t=$big+$k\n$t=0\n/loop\n/screen 1,1000,1000\n$done=1\n')
        main = h.script("fits.qsf", fits)
        p = h.run(["--memory-limit", "24M", main], timeout=120)
        err, out = text_of(p)
        check(p.returncode == 0 and "$done=1" in out, "a game that fits: exit %d\n%s" % (p.returncode, err[-2000:]))
        p = h.run(["--memory-limit", "8M", main], timeout=120)
        err, out = text_of(p)
        check(p.returncode == 2 and MEMORY_BOX in err, "the same game under 8M: exit %d\n%s" % (p.returncode, err[-2000:]))
    finally:
        h.close()


def paused_run(h, main):
    """Starts a headless run of `main` that traces every statement into a pipe
    of one page and returns it once the trace shows $ready=1: from then on the
    run stops on the full pipe, before anything after its next few
    statements, until its standard error is read (drain)."""
    env = dict(os.environ, HOME=h.home)
    proc = subprocess.Popen([QLUMEN, "--headless", "--trace", main], cwd=h.elsewhere, env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        fcntl.fcntl(proc.stderr.fileno(), fcntl.F_SETPIPE_SZ, 4096)
    except OSError:
        pass  # the usual 64 KiB is still far less than the trace after $ready
    seen = b""
    while b"$ready=1" not in seen:
        chunk = os.read(proc.stderr.fileno(), 65536)
        if not chunk:
            break
        seen += chunk
    return proc, b"$ready=1" in seen


def drain(proc):
    err = proc.stderr.read()
    proc.wait(timeout=60)
    return err.decode("utf-8", "replace")


# A writer that opens the save, writes its first line, says so, and then runs
# long enough to be held on its full trace pipe before it writes its second
# line and ends (END: "/close", "" for the script's end, "/exit").
PAUSED_WRITER = ('$a="A"\n/open "save.dat",1\n/write $a\n$ready=1\n'
                 '/repeat $i,1,20000\n$z=$i\n/loop\n/write $a\n%s\n$end=1\n')


def two_copies(h):
    """Copy B of the game opens the save while copy A writes it: B leaves A's
    new file alone, both saves are put in place, and the last one wins whole."""
    save = os.path.join(h.game, "save.dat")
    h.put(save, b'"old"\r\n')
    a, ready = paused_run(h, h.script("a.qsf", PAUSED_WRITER % "/close"))
    check(ready, "two copies: A never got ready")
    b = h.run([h.script("b.qsf", '$b="B"\n/open "save.dat",1\n/write $b\n/write $b\n/write $b\n/close\n')])
    check(b.returncode == 0, "two copies: B exits %d\n%s" % (b.returncode, text_of(b)[0]))
    check(open(save, "rb").read() == b'"B"\r\n' * 3, "two copies: B's save is %r" % open(save, "rb").read())
    check(a.poll() is None, "two copies: A was not held while B ran; the test proves nothing")
    news = [n for n in os.listdir(h.game) if n.endswith(".new")]
    check(len(news) == 1, "two copies: A's new file is gone while A writes it: %r" % os.listdir(h.game))
    err = drain(a)
    check(a.returncode == 0 and "could not save" not in err, "two copies: A exits %d\n%s" % (a.returncode, err[-2000:]))
    check(open(save, "rb").read() == b'"A"\r\n' * 2, "two copies: the save is %r" % open(save, "rb").read())
    check(not any(n.endswith(".new") for n in os.listdir(h.game)), "two copies: %r" % os.listdir(h.game))


def lost_at_end(h):
    """A save that cannot be put in place at the end (its name has become a
    folder meanwhile) is a failure box and exit status 2, never a success."""
    save = os.path.join(h.game, "save.dat")
    for ending in ("", "/exit"):
        if os.path.isdir(save):
            shutil.rmtree(save)
        h.put(save, b'"old"\r\n')
        a, ready = paused_run(h, h.script("a.qsf", PAUSED_WRITER % ending))
        check(ready, "lost save %r: never got ready" % ending)
        os.remove(save)
        h.put(os.path.join(save, "inside.txt"), b"a folder now")
        err = drain(a)
        check(a.returncode == 2 and "エラー 57\nデバイス I/O エラーです。" in err,
              "lost save %r: exit %d\n%s" % (ending, a.returncode, err[-2000:]))
        check("could not save" in err and "save.dat" in err, "lost save %r: no line names the file" % ending)
        check(not any(n.endswith(".new") for n in os.listdir(h.game)), "lost save %r: %r" % (ending, os.listdir(h.game)))
    shutil.rmtree(save)


def saves():
    h = Home()
    old = b'"old"\r\n"save"\r\n'
    tmpfs = os.path.join(h.tmp, "small")
    os.makedirs(tmpfs)
    # Only root can mount a small file system to fill; root here and in CI can.
    mounted, why = False, "only root can mount a tmpfs to fill, and this test runs as uid %d" % os.geteuid()
    if os.geteuid() == 0:
        p = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=512k", "tmpfs", tmpfs], capture_output=True)
        mounted, why = p.returncode == 0, "mount -t tmpfs: " + p.stderr.decode("utf-8", "replace").strip()
    try:
        game = os.path.join(tmpfs, "game") if mounted else h.game
        os.makedirs(game, exist_ok=True)
        save = os.path.join(game, "save.dat")
        writer = '$a="0123456789012345678901234567890123456789"\n/open "save.dat",1\n%s\n/close\n'
        # A full disk in the middle of rewriting the save: the old one stays.
        if mounted:
            h.put(save, old)
            main = h.script("full.qsf", writer % "*l\n/write $a\n/go *l", game)
            p = h.run([main], timeout=60)
            err, _ = text_of(p)
            check(p.returncode == 2 and "ディスクの空き容量が不足しています。" in err,
                  "full disk: exit %d\n%s" % (p.returncode, err))
            check(open(save, "rb").read() == old, "full disk: the old save changed")
            check(sorted(os.listdir(game)) == ["full.qsf", "save.dat"], "full disk: %r" % os.listdir(game))
        else:
            cannot_run("saving to a full disk", why, allowed=os.geteuid() != 0)

        # kill -9 in the middle of rewriting: the old save stays byte for byte.
        # The game writes 43 KB (more than a write buffer, less than the small
        # disk) and then never ends, so the new file is caught while open.
        h.put(save, old)
        main = h.script("kill.qsf", writer % "/repeat $i,1,1000\n/write $a\n/loop\n*w\n/go *w", game)
        env = dict(os.environ, HOME=h.home)
        proc = subprocess.Popen([QLUMEN, "--headless", main], cwd=h.elsewhere, env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        seen = False
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and proc.poll() is None:
            news = [n for n in os.listdir(game) if n.endswith(".new")]
            if news and os.path.getsize(os.path.join(game, news[0])) > 4096:
                seen = True
                break
        proc.kill()
        proc.wait()
        check(seen, "kill -9: never caught the save being written")
        check(open(save, "rb").read() == old, "kill -9: the old save changed")

        # SIGTERM while the game runs: what was written replaces the old save.
        h.put(save, old)
        main = h.script("term.qsf", '$a=1\n/open "save.dat",1\n/write $a\n/write $a\n*w\n/go *w\n', game)
        proc = subprocess.Popen([QLUMEN, "--headless", main], cwd=h.elsewhere, env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and proc.poll() is None:
            news = [n for n in os.listdir(game) if n.endswith(".new")]
            if news and os.path.getsize(os.path.join(game, news[0])) == 6:
                break
            time.sleep(0.01)
        proc.send_signal(signal.SIGTERM)
        proc.wait(timeout=10)
        check(open(save, "rb").read() == b"1\r\n1\r\n", "SIGTERM: the save holds %r" % open(save, "rb").read())
        check(not any(n.endswith(".new") for n in os.listdir(game)), "SIGTERM: a new file was left behind")

        two_copies(h)
        lost_at_end(h)
    finally:
        if mounted:
            subprocess.run(["umount", tmpfs])
        h.close()


def export():
    """tools/qlumen-export on a game folder that links to the home's secrets,
    to /proc and /dev, or holds a FIFO or a socket: the export stops naming
    the path and writes nothing; links to the game's own files are copied."""
    h = Home()
    exporter = os.path.join(SRC, "tools", "qlumen-export")
    # Stand-ins for the browser build and the soundfont: the exporter only
    # copies them.
    engine = os.path.join(h.tmp, "engine")
    h.put(os.path.join(engine, "qlumen-web.js"), b"//")
    h.put(os.path.join(engine, "qlumen-web.wasm"), b"\0asm")
    soundfont = os.path.join(h.tmp, "font.sf2")
    h.put(soundfont, b"RIFF\0\0\0\0sfbk")
    site = os.path.join(h.tmp, "site")
    key = os.path.join(h.home, ".ssh", "id_ed25519")

    def run(*more):
        env = dict(os.environ, HOME=h.home, LC_ALL="C.UTF-8")
        return subprocess.run([exporter, h.game, site, "--engine", engine, "--soundfont", soundfont] + list(more),
                              cwd=h.elsewhere, env=env, capture_output=True, timeout=60)

    def fresh_game():
        shutil.rmtree(h.game)
        h.script("main.qsf", '/print "hi"\n')
        h.put(os.path.join(h.game, "data", "real.txt"), b"real\r\n")

    def link(target, name):
        return lambda g: os.symlink(target, os.path.join(g, name))

    def unix_socket(g):
        s = socket.socket(socket.AF_UNIX)
        s.bind(os.path.join(g, "sock"))
        s.close()

    OUT_LINK = ("はゲームのフォルダの外を指すリンクのため、書き出せません。",
                "is a link to outside the game folder: it cannot be exported.")
    # (what, how the game folder gets it, the path as the message names it, the refusal)
    cases = [
        ("a link to the ssh key", link(key, "readme.txt"), '"readme.txt" -> "%s"' % key, OUT_LINK),
        ("a link to the environment", link("/proc/self/environ", "env.txt"),
         '"env.txt" -> "/proc/self/environ"', OUT_LINK),
        ("a link to /dev/zero", link("/dev/zero", "zero.dat"), '"zero.dat" -> "/dev/zero"', OUT_LINK),
        ("a link up through ..", link("../../../notes.txt", "data/notes.txt"),
         '"data/notes.txt" -> "../../../notes.txt"', OUT_LINK),
        ("a link to a folder outside", link(os.path.join(h.home, ".ssh"), "keys"),
         '"keys" -> "%s"' % os.path.join(h.home, ".ssh"), OUT_LINK),
        ("a FIFO", lambda g: os.mkfifo(os.path.join(g, "pipe.dat")), '"pipe.dat"',
         ("はFIFO（名前付きパイプ）のため、書き出せません。", "is a FIFO: it cannot be exported.")),
        ("a link to a FIFO inside", lambda g: (os.mkfifo(os.path.join(g, "data", "p")),
                                               os.symlink("data/p", os.path.join(g, "pipe.dat"))),
         '"pipe.dat" -> "data/p"', ("はFIFO（名前付きパイプ）のため", "is a FIFO: it cannot be exported.")),
        ("a socket", unix_socket, '"sock"', ("はソケットのため、書き出せません。", "is a socket: it cannot be exported.")),
        ("a link that leads nowhere", link("gone.txt", "save.dat"), '"save.dat" -> "gone.txt"',
         ("はリンク先がないため、書き出せません。", "is a link that leads nowhere: it cannot be exported.")),
        ("a link to the game's own folder", link("..", "data/up"), '"data/up" -> ".."',
         ("はフォルダへのリンクのため、書き出せません。", "is a link to a folder: it cannot be exported")),
    ]
    try:
        # An earlier export in OUT_DIR, which a refused export leaves alone.
        h.put(os.path.join(site, "game.json"), b'{"id": "foo-0123456789abcdef", "name": "foo"}')
        for what, make, named, (japanese, english) in cases:
            fresh_game()
            make(h.game)
            before = h.snapshot()
            try:
                p = run()
            except subprocess.TimeoutExpired:
                check(False, what + ": the export hangs")
                continue
            err = p.stderr.decode("utf-8", "replace")
            check(p.returncode == 1, "%s: exit %d, expected 1\n%s" % (what, p.returncode, err))
            check("%s %s" % (named, japanese) in err and "%s %s" % (named, english) in err,
                  "%s: the message does not name %s in both languages:\n%s" % (what, named, err))
            check(h.snapshot() == before, what + ": something was written")
            check(os.listdir(site) == ["game.json"], what + ": OUT_DIR holds %r" % os.listdir(site))

        # Links to the game's own files are exported as copies of those files.
        # A whole export ships the synthesiser that `make web` installs; only
        # `make test WEB=0`, which leaves the browser out, may go without it.
        synth = os.path.join(SRC, "src", "platform", "web", "node_modules", "js-synthesizer")
        if not os.path.isdir(synth):
            cannot_run("a whole export", "no js-synthesizer: make web runs npm ci in src/platform/web",
                       allowed=os.environ.get("QLUMEN_WEB") == "0")
            return
        fresh_game()
        os.symlink("data/real.txt", os.path.join(h.game, "title.txt"))
        os.symlink(os.path.join(h.game, "data", "real.txt"), os.path.join(h.game, "data", "again.txt"))
        p = run()
        check(p.returncode == 0, "links inside: exit %d\n%s" % (p.returncode, p.stderr.decode("utf-8", "replace")))
        shipped = os.path.join(site, "game")
        for name in ("title.txt", "data/again.txt", "data/real.txt"):
            path = os.path.join(shipped, name)
            check(os.path.isfile(path) and not os.path.islink(path) and open(path, "rb").read() == b"real\r\n",
                  "links inside: %s is not a copy of data/real.txt" % name)
        listed = sorted(f[0] for f in json.load(open(os.path.join(site, "game.json")))["files"])
        check(listed == ["data/again.txt", "data/real.txt", "main.qsf", "title.txt"], "links inside: listed %r" % listed)

        # What no game loads stays home, and the export names it: editor
        # backups, build scripts, dot folders, a name that is not UTF-8, and
        # what .qlumenignore names ("!" brings a file back).
        fresh_game()
        for name in ("main.qsf~", "main.qsf.bak", "make_assets.py", "tools.py", "notes/todo.txt",
                     ".git/config", "data/.hidden", "data/keep.sh", "data/scene.bmp"):
            h.put(os.path.join(h.game, name), b"x")
        h.put(os.fsdecode(os.path.join(h.game, "data").encode() + b"/\x83e\x83X\x83g.txt"), b"x")
        h.put(os.path.join(h.game, ".qlumenignore"), b"# not for players\nnotes/\n!tools.py\n")
        p = run()
        out = p.stdout.decode("utf-8", "replace")
        check(p.returncode == 0, "left out: exit %d\n%s" % (p.returncode, p.stderr.decode("utf-8", "replace")))
        listed = sorted(f[0] for f in json.load(open(os.path.join(site, "game.json")))["files"])
        check(listed == ["data/real.txt", "data/scene.bmp", "main.qsf", "tools.py"], "left out: listed %r" % listed)
        for name in ("main.qsf~", "main.qsf.bak", "make_assets.py", "notes/", ".git", "data/.hidden",
                     "data/keep.sh", "data/テスト.txt (its name is not UTF-8: rename it)"):
            check(name in out, "left out: %s is not named in %r" % (name, out))
        check(".qlumenignore" not in out, "left out: .qlumenignore itself is named")

        export_metafiles(h, run, site)
    finally:
        h.close()


def export_metafiles(h, run, site):
    """The export draws every metafile of the game, known by its content
    whatever its name, with the native program: the drawing is what /pload
    draws from it, kept under the SHA-256 of its bytes; a damaged one is
    listed with its failure. Without the native program a game with
    metafiles is refused before anything is written."""
    fixtures = os.path.join(SRC, "tests", "fixtures", "pictures")
    shutil.rmtree(h.game)
    h.script("main.qsf", '/print "hi"\n')
    wmf = open(os.path.join(fixtures, "rect.wmf"), "rb").read()
    emf = open(os.path.join(fixtures, "metafiles", "inkscape.emf"), "rb").read()
    files = {
        "pic.dat": wmf,                           # a Windows metafile under another name
        "art/same.wmf": wmf,                      # the same bytes: one drawing
        "art/drawing.emf": emf,
        "art/cut.emf": emf[:500],                 # records cut short: failure 481
        "data.bin": b"\x01\x00\x00\x00not a metafile",  # begins as one might, is none
        "icon.ico": open(os.path.join(fixtures, "icon.ico"), "rb").read(),
    }
    for name, data in files.items():
        h.put(os.path.join(h.game, name), data)
    sha = {name: hashlib.sha256(data).hexdigest() for name, data in files.items()}

    # No native program: refused, naming the program, before anything is written.
    before = h.snapshot()
    p = run("--qlumen", os.path.join(h.tmp, "no-such-qlumen"))
    err = p.stderr.decode("utf-8", "replace")
    check(p.returncode == 1 and "no-such-qlumen to draw the metafiles" in err,
          "metafiles without the native program: exit %d\n%s" % (p.returncode, err))
    check(h.snapshot() == before, "metafiles without the native program: something was written")

    p = run("--qlumen", QLUMEN)
    check(p.returncode == 0, "metafiles: exit %d\n%s" % (p.returncode, p.stderr.decode("utf-8", "replace")))
    # Each entry: the metafile's hash, its failure (0 drawn), and a drawing's size.
    pictures = [p[:2] for p in json.load(open(os.path.join(site, "game.json")))["pictures"]]
    expected = [[sha["art/cut.emf"], 481], [sha["art/drawing.emf"], 0], [sha["pic.dat"], 0]]
    check(sorted(pictures) == sorted(expected), "metafiles: game.json lists %r, not %r" % (pictures, expected))
    drawn = sorted(os.listdir(os.path.join(site, "engine", "pictures")))
    check(drawn == sorted([sha["art/drawing.emf"] + ".png", sha["pic.dat"] + ".png"]),
          "metafiles: engine/pictures holds %r" % drawn)
    # Each drawing is what /pload draws: the page with the drawing loaded
    # and the page with the metafile loaded are written as the same PNG file.
    for name in ("pic.dat", "art/drawing.emf"):
        shutil.copy(os.path.join(site, "engine", "pictures", sha[name] + ".png"), os.path.join(h.game, "drawing.png"))
        shots = []
        for loaded in (name, "drawing.png"):
            shot = os.path.join(h.tmp, "shot.png")
            script = h.script("show.qsf", '/pload 0,$@form+"%s",3,4\n' % loaded.replace("/", "\\"))
            r = h.run(["--screenshot", shot, script])
            check(r.returncode == 0, "metafiles: /pload %s: exit %d\n%s" % (loaded, r.returncode, text_of(r)[0]))
            shots.append(open(shot, "rb").read() if os.path.exists(shot) else None)
        check(shots[0] is not None and shots[0] == shots[1], "metafiles: the drawing of %s is not what /pload draws" % name)


def names():
    """A game in a folder whose name CP932 cannot hold, and files chosen with
    such names: every path comes back to the script as something that opens
    the same file, and what the player sees shows the real characters."""
    h = Home()
    try:
        game = os.path.join(h.home, "games", "ゲーム😀café")
        sound = os.path.join(SRC, "tests", "fixtures", "sound")
        os.makedirs(game)
        shutil.copy(os.path.join(sound, "tune.mid"), os.path.join(game, "曲é.mid"))
        shutil.copy(os.path.join(sound, "beep.wav"), os.path.join(game, "音😀.wav"))
        h.script("sub.qsf", '$subform=$@form\n/retlnk\n', game)
        h.script("next.qsf", '$linked=$linked+1\n/retlnk\n', game)
        os.rename(os.path.join(game, "next.qsf"), os.path.join(game, "次😀.qsf"))
        raw = os.path.join(game, "caf").encode() + b"\xe9.sav"  # a name that is not UTF-8
        main = h.script("main.qsf", "\n".join([
            '$a="こんにちは"',
            # Saves chosen in the dialog, written and read back.
            '/selfile $f,"*.sav|*.sav",1', '/open $f,1', '/write $a', '/close',
            '/selfile $g,"*.sav|*.sav",1', '/open $g,1', '/write $f', '/close',
            '/selfile $r,"*.sav|*.sav",1', '/open $r,1', '/write $a', '/close',
            '/open $f,0', '/read $x', '/close', '/open $g,0', '/read $y', '/close',
            '/open $r,0', '/read $z', '/close',
            # Beside the script through $@form, then a picture under a chosen name.
            '/open $@form+"data.dat",1', '/write $a', '/close', '/open $@form+"data.dat",0', '/read $w', '/close',
            '/selfile $p,"*.bmp|*.bmp",1', '/screen 1,8,8', '/color 255,0,0', '/boxf 1,0,0,8,8',
            '/picsave 1,$p', '/pload 0,$p,10,10', '/point 0,12,12',
            # Scripts: beside this one, and one chosen by name.
            '$linked=0', '/link $@form+"sub.qsf"', '/selfile $l,"*.qsf|*.qsf",0', '/link $l',
            # Music and an effect chosen by name.
            '/selfile $m,"*.mid|*.mid",0', '/music $m,1', '/selfile $s,"*.wav|*.wav",0', '/se $s',
            '/dialog $f+" "+$g,0,$@form',
            '$end=1', ""]), game)
        answers = os.path.join(h.tmp, "answers.txt")
        h.put(answers, b"".join(b"path " + a + b"\n" for a in [
            os.path.join(game, "café.sav").encode(), os.path.join(game, "セーブ😀.sav").encode(), raw,
            os.path.join(game, "絵😀.bmp").encode(), os.path.join(game, "次😀.qsf").encode(),
            os.path.join(game, "曲é.mid").encode(), os.path.join(game, "音😀.wav").encode()]))
        logs = os.path.join(h.tmp, "logs")
        os.makedirs(logs)
        log = os.path.join(logs, "sound.log")
        before = h.snapshot(skip=(game, logs))
        p = h.run(["--answers", answers, "--sound-log", log, main])
        err, out = text_of(p)
        check(p.returncode == 0, "names: exit %d\n%s" % (p.returncode, err))
        check("$end=1" in out, "names: the script did not reach its end\n" + out)
        hello = '"こんにちは"\r\n'.encode("cp932")
        for path in [os.path.join(game, "café.sav").encode(), raw, os.path.join(game, "data.dat").encode()]:
            got = open(path, "rb").read() if os.path.exists(path) else None
            check(got == hello, "names: %r holds %r" % (path, got))
        for line in ['$x="こんにちは"', '$y="%s"' % os.path.join(game, "café.sav"), '$z="こんにちは"',
                     '$w="こんにちは"', '$@form="%s/"' % game, '$subform="%s/"' % game, '$linked=1',
                     '$@rval=255', '$f="%s"' % os.path.join(game, "café.sav"),
                     '$g="%s"' % os.path.join(game, "セーブ😀.sav")]:
            check(line in out, "names: the dump lacks %s\n%s" % (line, out))
        check(os.path.exists(os.path.join(game, "絵😀.bmp")), "names: the picture was not written")
        sounds = open(log, "rb").read().decode("utf-8", "replace") if os.path.exists(log) else ""
        check("open %s\n" % os.path.join(game, "曲é.mid") in sounds, "names: /music\n" + sounds)
        check(("wave %s" % os.path.join(game, "音😀.wav")) in sounds and "(missing)" not in sounds,
              "names: /se\n" + sounds)
        # The box shows the real names, in its text and its title.
        check("%s %s" % (os.path.join(game, "café.sav"), os.path.join(game, "セーブ😀.sav")) in err,
              "names: the box\n" + err)
        check("\n%s/\n" % game in err, "names: the box's title\n" + err)
        after = h.snapshot(skip=(game, logs))
        check(after == before, "names: changed outside the game's folder: %r"
              % sorted(set(after.items()) ^ set(before.items())))
    finally:
        h.close()


def terminal():
    """Game text with ESC, BEL and CR reaches standard error and the dump
    (a refused path, a box, the trace, the variables) only escaped: a game
    cannot set the terminal's clipboard or title, clear it, or overwrite a
    line."""
    h = Home()
    try:
        main = h.script("main.qsf", '/chr $e,27:/chr $b,7:/chr $c,13:/chr $s,59\n'
                                    '$t=$e+"]52"+$s+"c"+$s+"cHduZWQ="+$b+$e+"[2J"+$c+"X"\n'
                                    '/dialog $t,0,$t\n'
                                    '/open "..\\"+$t,0\n')
        p = h.run(["--trace", main])
        err, out = text_of(p)
        check(p.returncode == 1, "terminal: exit %d\n%s" % (p.returncode, err))
        for name, raw in (("standard error", p.stderr), ("the dump", p.stdout)):
            for c in (b"\x1b", b"\x07", b"\r"):
                check(c not in raw, "terminal: %s holds %r:\n%r" % (name, c, raw))
        shown = "\\x1b]52;c;cHduZWQ=\\x07\\x1b[2J"
        check('$t="%s\\rX"' % shown in out, "terminal: the dump\n" + out)
        check('  $t="%s\\rX"' % shown in err, "terminal: the trace\n" + err)
        check("main.qsf:3: /dialog $t, 0, $t\n" in err, "terminal: the trace's statement\n" + err)
        # The box keeps its line break where the text has its CR; its title is one line.
        check("%s\\rX\n%s\nX\n-> OK" % (shown, shown) in err, "terminal: the box\n" + err)
        check("ゲームのフォルダの外です / ..\\\\%s\\rX is outside" % shown in err,
              "terminal: the refused path's line\n" + err)
        check('"..\\\\%s\nX"%s' % (shown, OUTSIDE) in err, "terminal: the refusal box\n" + err)
    finally:
        h.close()


if __name__ == "__main__":
    QLUMEN, group = sys.argv[1], sys.argv[2]
    SRC = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    sys.path.insert(0, os.path.join(SRC, "tests", "fixtures", "sound"))
    import make_midi
    FIRST_BMP = next(os.path.join(r, n) for r, _, ns in os.walk(os.path.join(SRC, "tests", "fixtures"))
                     for n in sorted(ns) if n.lower().endswith(".bmp"))
    {"refusals": refusals, "allowed": allowed, "bounds": bounds, "pictures": pictures, "memory": memory,
     "saves": saves, "export": export, "names": names,
     "terminal": terminal}[group]()
    sys.exit(1 if FAILURES else 0)
