#!/usr/bin/env python3
"""git_rules_differential_test.py WINE_RUN PROBE FOLDER [SEED]

The room's config reader, repository discovery and save decision beside Debian's git:

1. Config syntax: generated config files (sections old and new, quoted subsections, quotes,
   escapes, comments, continued lines, CR LF, a BOM, broken lines) read by
   `git config -l -z --file` and by the probe; keys, values and the refused line must agree.
2. Repositories: generated ones (plain, `git worktree add`, a "gitdir:" file from
   --separate-git-dir; global and local config with core.autocrlf and core.eol, include.path and
   includeIf "gitdir:" / "gitdir/i:"; attributes at two levels, in info/attributes and in
   core.attributesFile; macros, the old crlf attribute). For each file, what the probe decides
   is checked against what Git does to it: a CR LF file checked in (does the index hold LF?)
   and an LF blob checked out (does the file get CR LF?). Where Windows would take the native
   ending (core.eol unset or native, core.autocrlf off) Linux's git is given core.eol=crlf.
3. A table of the cases where a Windows path makes Git for Windows answer otherwise than
   Linux's git (case of folder names, drive-letter paths), each checked against both.

Paths under FOLDER are given to the probe as Z:\\... . SEED (or GIT_RULES_SEED) picks other
files and repositories.
"""
import os
import random
import shutil
import subprocess
import sys

WINE_RUN, PROBE, FOLDER = sys.argv[1:4]
SEED = int(sys.argv[4] if len(sys.argv) > 4 else os.environ.get("GIT_RULES_SEED", "22"))
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def windows(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def git_env(home):
    env = {k: v for k, v in os.environ.items() if not k.startswith("GIT_") and k != "XDG_CONFIG_HOME"}
    # The ceiling keeps Linux's git from climbing out of FOLDER into the project's own checkout.
    env.update(HOME=home, GIT_CONFIG_NOSYSTEM="1", GIT_ATTR_NOSYSTEM="1", LC_ALL="C",
               GIT_CEILING_DIRECTORIES=os.path.abspath(FOLDER),
               GIT_AUTHOR_NAME="t", GIT_AUTHOR_EMAIL="t@t", GIT_COMMITTER_NAME="t",
               GIT_COMMITTER_EMAIL="t@t")
    return env


def git(args, cwd, home, check=True, data=None):
    result = subprocess.run(["git"] + args, cwd=cwd, env=git_env(home), input=data,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    if check and result.returncode != 0:
        raise RuntimeError("git %s: %s" % (" ".join(args), result.stderr.decode()))
    return result


def probe(args, home):
    # Wine gives its programs a HOME of none and a USERPROFILE of its own: the probe sets them.
    settings = ["--set", "HOME=" + windows(home), "--set", "USERPROFILE=" + windows(home),
                "--set", "GIT_CONFIG_NOSYSTEM=1", "--set", "GIT_ATTR_NOSYSTEM=1"]
    result = subprocess.run([WINE_RUN, PROBE] + settings + args, env=git_env(home), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=600)
    if result.returncode != 0:
        raise RuntimeError("probe: %s" % result.stderr.decode(errors="replace"))
    return result.stdout


# ---------------------------------------------------------------------------------------------
# 1. Config syntax

KEYS = ["autocrlf", "eol", "AttributesFile", "ignoreCase", "path", "x-y", "k9"]
VALUES = ["true", "input", " spaced  out ", '"quoted; # kept"', "a ; comment", "a # comment",
          '\\"q\\"', "tab\\there", "bs\\b", "new\\nline", "back\\\\slash", "bad\\escape", '"open',
          "cont\\\n inued", "", "x\ty", '"  lead"  tail ', "é", "trail\\"]
SECTIONS = ["[core]", "[Core]", "[core.Sub]", '[core "Sub"]', '[includeIf "gitdir:x/"]',
            '[a "q\\"u\\\\o"]', "[include]", "[ core ]", "[core", '[a "x"y]', "[]", "[a-b.c]",
            '[a "new\nline"]', "[1x]"]


def config_text(r):
    lines = []
    for _ in range(r.randint(1, 9)):
        kind = r.random()
        if kind < 0.25:
            lines.append(r.choice(SECTIONS[:8] if r.random() < 0.9 else SECTIONS))
        elif kind < 0.35:
            lines.append(r.choice(["# note", "; note", "", "   ", "\t# x"]))
        else:
            key = r.choice(KEYS)
            if r.random() < 0.1:
                lines.append(key)
            elif r.random() < 0.04:
                lines.append(r.choice(["9key = x", "key # c", "ke y = 1", "=x"]))
            else:
                value = r.choice(VALUES) if r.random() < 0.8 else r.choice(VALUES) + r.choice(VALUES)
                lines.append("%s%s=%s" % (key, r.choice(["", " ", "\t"]), r.choice(["", " "]) + value))
    text = "\n".join(lines) + r.choice(["\n", "", "\n\n"])
    if r.random() < 0.2:
        text = text.replace("\n", "\r\n")
    data = text.encode()
    if r.random() < 0.1:
        data = b"\xef\xbb\xbf" + data
    return data


def git_config_list(path, home):
    result = git(["config", "-l", "-z", "--no-includes", "--file", path], FOLDER, home, check=False)
    entries = [e for e in result.stdout.split(b"\0") if e]
    bad = 0
    if result.returncode != 0:
        message = result.stderr.decode(errors="replace")
        words = message.split()
        bad = int(words[words.index("line") + 1]) if "line" in words else -1
    return entries, bad


def check_config_syntax(r, count=400):
    folder = os.path.join(FOLDER, "configs")
    os.makedirs(folder)
    home = os.path.join(FOLDER, "nohome")
    os.makedirs(home)
    paths = []
    for i in range(count):
        path = os.path.join(folder, "c%d" % i)
        with open(path, "wb") as f:
            f.write(config_text(r))
        paths.append(path)
    out = probe(["config"] + [windows(p) for p in paths], home)
    records = out.split(b"\0")
    ours = {}
    current = None
    for record in records:
        if record.startswith(b"file "):
            current = record[5:].decode()
            ours[current] = []
        elif record.startswith(b"end "):
            ours[current] = (ours[current], int(record[4:]))
        elif record:
            ours[current].append(record)
    for path in paths:
        expected = git_config_list(path, home)
        got = ours.get(windows(path))
        if got != (expected[0], expected[1]):
            with open(path, "rb") as f:
                text = f.read()
            fail("config %r:\n  git:   %r\n  probe: %r" % (text, expected, got))
    print("config syntax: %d files" % count)


# ---------------------------------------------------------------------------------------------
# 2. Repositories: discovery, config and the save's decision against Git's checkin and checkout

AUTOCRLF = [None, "true", "false", "input", "TRUE", "1", "yes", "off", "0"]
EOL = [None, "lf", "crlf", "native", "LF", "bogus"]
ATTRIBUTE_LINES = ["* text=auto", "*.txt text", "*.sh text eol=lf", "*.dsp text eol=crlf",
                   "*.bmp binary", "*.c -text", "*.h crlf", "*.in -crlf", "*.py crlf=input",
                   "*.md eol=crlf", "*.txt !text", "*.cfg text=auto eol=lf", "*.TXT text",
                   "[attr]mine text eol=crlf", "*.m mine", "*.ini -text eol=crlf",
                   "*.txt text=input", "*.c eol=lf", "*.h -crlf text", "sub/*.txt eol=crlf",
                   "*.sh crlf=auto"]
FILES = ["a.txt", "b.sh", "p.dsp", "i.bmp", "m.c", "h.h", "x.in", "s.py", "r.md", "k.cfg",
         "q.m", "z.ini", "A.TXT", "plain"]
# LF content: text; text with many control bytes (binary to text=auto); a lone CR; one control
# byte to 128 printable ones (text) and two (binary); a ^Z at the very end (text) and before it
# (binary); backspace, tab, escape and form feed, which count as printable; DEL, which does not.
CONTENTS = [b"one\ntwo\nthree\n", b"\x01\x02\x03\x04 a\nb\x05\n", b"a\rb\nc\n",
            b"a" * 128 + b"\x01\n", b"a" * 128 + b"\x01\x02\n", b"a\nb\n\x1a", b"a\nb\x1a\n",
            b"\x08\t\x1b\x0c\n", b"x\x7f\n"]


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def config_lines(r, autocrlf, eol):
    lines = ["[core]"]
    if autocrlf is not None:
        lines.append("\tautocrlf = " + autocrlf)
    if eol is not None:
        lines.append("\teol = " + eol)
    return "\n".join(lines) + "\n"


def make_repository(r, index, home):
    name = "r%d" % index
    base = os.path.join(FOLDER, "repos")
    top = os.path.join(base, name)
    kind = r.choice(["plain", "plain", "worktree", "separate"])
    if kind == "separate":
        git(["init", "-q", "--separate-git-dir", os.path.join(base, name + ".gitdir"), top], base, home)
    else:
        git(["init", "-q", top], base, home)
    git(["commit", "-q", "--allow-empty", "-m", "start"], top, home)
    if kind == "worktree":
        work = os.path.join(base, name + "-work")
        git(["worktree", "add", "-q", work], top, home)
        top = work
    git_dir = git(["rev-parse", "--git-dir"], top, home).stdout.decode().strip()
    git_dir = os.path.join(top, git_dir)
    common = os.path.join(top, git(["rev-parse", "--git-common-dir"], top, home).stdout.decode().strip())

    # The local config: directly, through include.path, or through includeIf.
    local = config_lines(r, r.choice(AUTOCRLF), r.choice(EOL))
    how = r.choice(["direct", "include", "includeif", "includeif-i", "includeif-miss", "none"])
    if how == "direct":
        with open(os.path.join(common, "config"), "a") as f:
            f.write(local)
    elif how != "none":
        write(os.path.join(common, "more", "local.inc"), local)
        with open(os.path.join(common, "config"), "a") as f:
            if how == "include":
                f.write("[include]\n\tpath = more/local.inc\n")
            else:
                pattern = {"includeif": name + "*/", "includeif-i": name.upper() + "*/",
                           "includeif-miss": "elsewhere/"}[how]
                mark = "gitdir/i" if how == "includeif-i" else "gitdir"
                f.write('[includeIf "%s:%s"]\n\tpath = more/local.inc\n' % (mark, pattern))
    if r.random() < 0.3:
        git(["config", "core.ignorecase", r.choice(["true", "false"])], top, home)

    files = {".gitattributes": r.sample(ATTRIBUTE_LINES, r.randint(0, 5)),
             "sub/.gitattributes": r.sample(ATTRIBUTE_LINES, r.randint(0, 3))}
    for where, lines in files.items():
        if lines:
            write(os.path.join(top, where), "\n".join(lines) + "\n")
    if r.random() < 0.3:
        write(os.path.join(common, "info", "attributes"), "\n".join(r.sample(ATTRIBUTE_LINES, 2)) + "\n")
    if r.random() < 0.3:
        write(os.path.join(top, "user.attributes"), "\n".join(r.sample(ATTRIBUTE_LINES, 2)) + "\n")
        git(["config", "core.attributesFile", "user.attributes"], top, home)
    return top


def effective(top, home, key):
    result = git(["config", "--get", key], top, home, check=False)
    return result.stdout.decode().strip() if result.returncode == 0 else None


def git_checkin_normalises(top, home, relative, content):
    path = os.path.join(top, relative)
    write(path, content.replace(b"\n", b"\r\n"))
    git(["add", "--", relative], top, home)
    blob = git(["cat-file", "blob", ":" + relative], top, home).stdout
    git(["rm", "-q", "--cached", "--", relative], top, home)
    return b"\r\n" not in blob


def git_checkout_gives_crlf(top, home, relative, content, native_crlf):
    path = os.path.join(top, relative)
    sha = git(["hash-object", "-w", "--no-filters", "--stdin"], top, home, data=content).stdout
    git(["update-index", "--add", "--cacheinfo", "100644,%s,%s" % (sha.decode().strip(), relative)],
        top, home)
    os.remove(path)
    extra = ["-c", "core.eol=crlf"] if native_crlf else []
    git(extra + ["checkout", "--", relative], top, home)
    with open(path, "rb") as f:
        got = f.read()
    git(["rm", "-q", "--cached", "--", relative], top, home)
    return b"\r\n" in got


def parse_rules(out):
    blocks = []
    for block in out.decode().split("\n\n"):
        if not block.strip():
            continue
        fields = {}
        for line in block.split("\n"):
            key, _, value = line.partition("=")
            fields.setdefault(key, []).append(value)
        blocks.append(fields)
    return blocks


def check_repositories(r, count=24):
    home = os.path.join(FOLDER, "home")
    os.makedirs(os.path.join(home, ".config", "git"))
    os.makedirs(os.path.join(FOLDER, "repos"))
    write(os.path.join(home, ".gitconfig"), config_lines(r, r.choice(AUTOCRLF), r.choice(EOL)))
    cases = []
    for index in range(count):
        top = make_repository(r, index, home)
        autocrlf = effective(top, home, "core.autocrlf")
        eol = effective(top, home, "core.eol")
        autocrlf_on = autocrlf is not None and autocrlf.lower() in ("true", "input", "1", "yes")
        native_crlf = not autocrlf_on and (eol is None or eol.lower() not in ("lf", "crlf"))
        for name in r.sample(FILES, 6):
            relative = r.choice(["", "sub/"]) + name
            content = r.choice(CONTENTS)
            checkin = git_checkin_normalises(top, home, relative, content)
            checkout = git_checkout_gives_crlf(top, home, relative, content, native_crlf)
            write(os.path.join(top, relative), content)
            cases.append((top, relative, content, checkin, checkout))
    # The probe judges each file as it stands: write both forms and ask twice.
    lf_out = probe(["rules"] + [windows(os.path.join(t, p)) for t, p, *_ in cases], home)
    for t, p, content, *_ in cases:
        write(os.path.join(t, p), content.replace(b"\n", b"\r\n"))
    crlf_out = probe(["rules"] + [windows(os.path.join(t, p)) for t, p, *_ in cases], home)
    for case, lf, crlf in zip(cases, parse_rules(lf_out), parse_rules(crlf_out)):
        top, relative, content, checkin, checkout = case
        endings = lf["endings"][0]
        judged = lf["judge"][0] == "1"
        # Checkout of the LF blob: CR LF where the decision is CR LF and the content counts.
        ours_checkout = endings == "crlf" and (not judged or lf["text"][0] == "1")
        ours_checkin = endings in ("crlf", "lf") and (not judged or crlf["text"][0] == "1")
        label = "%s/%s %r (%s)" % (os.path.basename(top), relative, content,
                                   "; ".join(lf.get("reason", [])))
        if ours_checkout != checkout:
            fail("%s: checkout gives %s, the probe says %s" %
                 (label, "CR LF" if checkout else "LF", endings))
        if ours_checkin != checkin:
            fail("%s: checkin %s, the probe says %s" %
                 (label, "normalises" if checkin else "keeps CR LF", endings))
        if lf.get("worktree", [""])[0] != windows(top):
            fail("%s: work tree %s" % (label, lf.get("worktree")))
    print("repositories: %d, files: %d" % (count, len(cases)))


# ---------------------------------------------------------------------------------------------
# 3. Where a Windows path differs

def check_windows_paths():
    # A home of its own, with no config: only each case's own lines speak.
    home = os.path.join(FOLDER, "paths-home")
    base = os.path.join(FOLDER, "paths")
    os.makedirs(base)
    os.makedirs(home)
    rows = []

    # A folder named ".GIT": Windows' names are case-blind, so Git for Windows finds it; Linux's
    # git does not.
    top = os.path.join(base, "upper")
    git(["init", "-q", top], base, home)
    os.rename(os.path.join(top, ".git"), os.path.join(top, ".GIT"))
    write(os.path.join(top, ".gitattributes"), "*.txt text eol=crlf\n")
    write(os.path.join(top, "a.txt"), "a\n")
    linux = git(["rev-parse", "--show-toplevel"], top, home, check=False).returncode == 0
    rows.append(("a .GIT folder", windows(os.path.join(top, "a.txt")), "crlf", linux, False))

    # includeIf with the drive-letter path of the Git folder: only Windows writes it so.
    top = os.path.join(base, "drive")
    git(["init", "-q", top], base, home)
    write(os.path.join(top, "inc"), "[core]\n\tautocrlf = input\n")
    pattern = windows(os.path.join(top, ".git")).replace("\\", "/")
    with open(os.path.join(top, ".git", "config"), "a") as f:
        f.write('[includeIf "gitdir:%s"]\n\tpath = ../inc\n' % pattern)
    write(os.path.join(top, "a.txt"), "a\n")
    linux = effective(top, home, "core.autocrlf") == "input"
    rows.append(("includeIf gitdir:Z:/...", windows(os.path.join(top, "a.txt")), "lf", linux, False))

    # The same pattern with the folder's name in another case: gitdir: minds case, gitdir/i:
    # does not, on both.
    for mark, expected in (("gitdir", "nothing"), ("gitdir/i", "lf")):
        top = os.path.join(base, "Case" + mark.replace("/", ""))
        git(["init", "-q", top], base, home)
        write(os.path.join(top, "inc"), "[core]\n\tautocrlf = input\n")
        with open(os.path.join(top, ".git", "config"), "a") as f:
            f.write('[includeIf "%s:%s/"]\n\tpath = ../inc\n' % (mark, os.path.basename(top).lower()))
        write(os.path.join(top, "a.txt"), "a\n")
        linux = effective(top, home, "core.autocrlf") == "input"
        rows.append(("includeIf %s: in another case" % mark, windows(os.path.join(top, "a.txt")),
                     expected, linux, expected != "nothing"))

    # A "gitdir:" file naming its folder with a drive letter, as Git for Windows writes it.
    top = os.path.join(base, "pointer")
    git(["init", "-q", "--separate-git-dir", os.path.join(base, "pointer.git"), top], base, home)
    write(os.path.join(top, ".git"), "gitdir: " + windows(os.path.join(base, "pointer.git")).replace("\\", "/") + "\n")
    write(os.path.join(top, ".gitattributes"), "*.txt eol=lf\n")
    write(os.path.join(top, "a.txt"), "a\n")
    linux = git(["rev-parse", "--git-dir"], top, home, check=False).returncode == 0
    rows.append(("gitdir: Z:/... file", windows(os.path.join(top, "a.txt")), "lf", linux, False))

    out = parse_rules(probe(["rules"] + [row[1] for row in rows], home))
    for (what, path, expected, linux, linux_expected), got in zip(rows, out):
        if got["endings"][0] != expected:
            fail("%s: the probe says %s, Git for Windows %s" % (what, got["endings"][0], expected))
        if linux != linux_expected:
            fail("%s: Linux's git %s it" % (what, "follows" if linux else "does not follow"))
    print("Windows paths: %d cases" % len(rows))


def main():
    shutil.rmtree(FOLDER, ignore_errors=True)
    os.makedirs(FOLDER)
    r = random.Random(SEED)
    check_config_syntax(r)
    check_repositories(r)
    check_windows_paths()
    if failures:
        print("%d failures (seed %d)" % (len(failures), SEED))
        return 1
    shutil.rmtree(FOLDER, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
