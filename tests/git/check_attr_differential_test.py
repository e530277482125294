#!/usr/bin/env python3
"""check_attr_differential_test.py WINE_RUN TOOL FOLDER [SEED]

A seeded generator builds a few repositories on the Linux side: attributes at the top, in
nested folders, in info/attributes (the common one, for a worktree), in core.attributesFile (as
written, as ~/ and by its default under XDG_CONFIG_HOME), macros where they are allowed and
where they are not, quoted and escaped patterns, CR LF lines, a BOM, over-long lines,
core.ignorecase, config includes (include.path and includeIf "gitdir:"), and work trees whose
.git is a "gitdir:" file. In each, Debian's `git check-attr` and the tool under Wine read the
same paths (from a folder inside the work tree, relative to it, some quoted) and must print the
same lines. The machine's own config never leaks in: both sides get their own HOME and
XDG_CONFIG_HOME, and neither reads system files. GIT_ATTR_SEED picks other repositories.
"""
import concurrent.futures
import os
import random
import shutil
import subprocess
import sys
import time

FOLDERS = ["src", "Lib", "a b", "d\u00e9j\u00e0", "x.y", "sub", "SUB", "n1", "t-u"]
FILES = ["a.c", "A.C", "main.c", "b.txt", "x.dsp", "run.sh", "p.bmp", "Makefile", ".hidden",
         "a b.c", "q\"t.c", "\u00e9t\u00e9.h", "tab\tx", "back\\slash", "ab", "a[1]", "x*y", "7"]
NAMES = ["text", "eol", "crlf", "diff", "binary", "a", "b", "c", "m1", "m2", "Zed", "x.y_z-1"]
MACROS = ["m1", "m2", "m3", "binary", "text"]
ASKED = ["text", "eol", "crlf", "binary", "m1", "a", "Zed"]


class Generator:
    def __init__(self, rng):
        self.r = rng

    def word(self):
        r = self.r
        name = r.choice(NAMES)
        kind = r.randrange(6)
        if kind == 0:
            return "-" + name
        if kind == 1:
            return "!" + name
        if kind == 2:
            return name + "=" + r.choice(["lf", "crlf", "auto", "", "x=y", "input", "true"])
        if kind == 3 and r.random() < 0.05:
            return r.choice(["\u00e9", "-", "=v", "---a", "a\"b"])  # no attribute's name
        return name

    def name_glob(self):
        r = self.r
        parts = []
        for _ in range(r.randint(1, 3)):
            kind = r.randrange(12)
            if kind < 4:
                parts.append(r.choice(["a", "main", "x", "run", "b", "A", "M", "t", ".", "q", "7"]))
            elif kind < 6:
                parts.append("*")
            elif kind == 6:
                parts.append("?")
            elif kind == 7:
                parts.append(r.choice(["[abc]", "[!a-c]", "[^x]", "[A-Z]", "[a-z]", "[[:upper:]]",
                                       "[[:alpha:]]", "[]a]", "[a-]", "[[:bogus:]]", "[a"]))
            elif kind == 8:
                parts.append(r.choice(["\\*", "\\a", "\\[", "\\\\"]))
            elif kind == 9:
                parts.append(r.choice([".c", ".C", ".dsp", ".sh", ".h", ".txt", ".bmp"]))
            else:
                parts.append(r.choice(FOLDERS).replace(" ", "?"))
        return "".join(parts)

    def pattern(self):
        r = self.r
        kind = r.randrange(14)
        if kind < 5:
            glob = self.name_glob()
        elif kind == 5:
            glob = "/" + self.name_glob()
        elif kind == 6:
            glob = r.choice(FOLDERS).replace(" ", "?") + "/" + self.name_glob()
        elif kind == 7:
            glob = "**/" + self.name_glob()
        elif kind == 8:
            glob = r.choice(FOLDERS).replace(" ", "?") + "/**"
        elif kind == 9:
            glob = r.choice(FOLDERS).replace(" ", "?") + "/**/" + self.name_glob()
        elif kind == 10:
            glob = self.name_glob() + "/"
        elif kind == 11:
            glob = r.choice(["*", "**", "*/", "/*", "a**b", "***/x", "*/*", "*/*/*"])
        elif kind == 12:
            glob = "!" + self.name_glob()
        else:
            glob = "*.c"
        if r.random() < 0.1:
            name = r.choice(FILES)
            escaped = name.replace("\\", "\\\\").replace("\"", "\\\"").replace("\t", "\\t")
            escaped = "".join(c if ord(c) < 128 else "".join("\\%03o" % b for b in c.encode())
                              for c in escaped)
            return "\"" + r.choice(["", "**/"]) + escaped + "\""
        return glob

    def lines(self, macros_allowed):
        r = self.r
        out = []
        for _ in range(r.randint(1, 9)):
            kind = r.random()
            if kind < 0.15:
                name = r.choice(MACROS)
                line = "[attr]%s %s" % (name, " ".join(self.word() for _ in range(r.randint(0, 3))))
                if not macros_allowed and r.random() < 0.5:
                    continue
                out.append(line)
            elif kind < 0.2:
                out.append(r.choice(["# comment", "", "   ", "\t# x y"]))
            elif kind < 0.22:
                out.append("* " + "long" * 512)
            else:
                sep = r.choice([" ", "\t", "  "])
                words = [self.word() for _ in range(r.randint(0, 4))]
                out.append(self.pattern() + sep + sep.join(words))
        end = "\r\n" if r.random() < 0.2 else "\n"
        text = end.join(out) + (end if r.random() < 0.8 else "")
        if r.random() < 0.1:
            text = "\ufeff" + text
        return text


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text)


def git(env, cwd, *args):
    subprocess.run(["timeout", "60", "git", *args], cwd=cwd, env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def windows(path):
    return "Z:" + path.replace("/", "\\")


def make_repository(rng, folder, number, env):
    """One repository; returns (work tree, folders in it, the folder to run from)."""
    g = Generator(rng)
    base = os.path.join(folder, "r%d" % number)
    top = os.path.join(base, "work")
    os.makedirs(top)
    kind = rng.randrange(4)
    if kind == 0:
        # A .git file naming the repository elsewhere, relative to the work tree.
        git(env, base, "init", "-q", "--separate-git-dir=" + os.path.join(base, "store.git"), top)
        write(os.path.join(top, ".git"), "gitdir: ../store.git\n")
        gitdir = common = os.path.join(base, "store.git")
    elif kind == 1:
        # A worktree of another repository: its info/attributes is the common one.
        main = os.path.join(base, "main")
        git(env, base, "init", "-q", "main")
        git(env, main, "-c", "user.name=t", "-c", "user.email=t@t", "commit", "-q",
            "--allow-empty", "-m", "empty")
        shutil.rmtree(top)
        git(env, main, "worktree", "add", "-q", top)
        gitdir = os.path.join(main, ".git", "worktrees", "work")
        common = os.path.join(main, ".git")
    else:
        git(env, base, "init", "-q", "work")
        gitdir = common = os.path.join(top, ".git")
    config = os.path.join(common, "config")
    extra = []
    if rng.random() < 0.5:
        extra.append("[core]\n\tignorecase = %s\n" % rng.choice(["true", "false", "yes", "1", "off"]))
    user = rng.randrange(4)
    if user == 1:
        extra.append("[core]\n\tattributesFile = %s\n" % os.path.join(base, "user-attributes"))
    elif user == 2:
        extra.append("[core]\n\tattributesFile = ~/attributes-%d\n" % number)
    if rng.random() < 0.4:
        # The same keys, from an included file.
        included = os.path.join(base, "included.cfg")
        write(included, "[core]\n\tignorecase = %s\n" % rng.choice(["true", "false"]))
        if rng.random() < 0.5:
            extra.append("[include]\n\tpath = %s\n" % os.path.relpath(included,
                                                                    os.path.dirname(config)))
        else:
            mark, name = rng.choice([("", "r"), ("/i", "R"), ("", "R")])
            extra.append("[includeIf \"gitdir%s:**/%s%d/**\"]\n\tpath = %s\n" % (
                mark, name, number, os.path.relpath(included, os.path.dirname(config))))
    with open(config, "a", encoding="utf-8") as f:
        f.write("".join(extra))
    folders = [""]
    for _ in range(rng.randint(2, 6)):
        parent = rng.choice(folders)
        if parent.count("/") < 3:
            folders.append((parent + "/" if parent else "") + rng.choice(FOLDERS))
    folders = sorted(set(folders))
    for sub in folders:
        os.makedirs(os.path.join(top, sub), exist_ok=True)
        if rng.random() < 0.7:
            write(os.path.join(top, sub, ".gitattributes"), g.lines(sub == ""))
    write(os.path.join(common, "info", "attributes"), g.lines(True))
    attributes = {1: os.path.join(base, "user-attributes"),
                  2: os.path.join(env["HOME"], "attributes-%d" % number),
                  0: os.path.join(env["XDG_CONFIG_HOME"], "git", "attributes"),
                  3: os.path.join(env["XDG_CONFIG_HOME"], "git", "attributes")}[user]
    write(attributes, g.lines(True))
    return top, folders, rng.choice(folders)


# Command lines whose exit code and output must agree too, run from the first repository's top.
COMMAND_LINES = [
    [], ["text"], ["-a"], ["-a", "text", "--", "a.c"], ["--", "a.c"], ["--stdin"],
    ["--stdin", "text", "--", "a.c"], ["--stdin", "-a", "a.c"], ["text", "--"],
    ["\u00e9", "a.c"], ["-x", "a.c"], ["--bogus", "a.c"], ["text", "../outside.c"],
    ["--all", "a.c", "-a"], ["text", "--", "-a"], ["--al", "a.c"], ["-az", "a.c"],
    ["text", "eol", "text", "--", "a.c", "b c.h"], ["text", "./a.c", "src/../a.c", "./"],
]


def quoted(path):
    if all(0x20 <= b < 0x7f and b not in b'"\\' for b in path.encode()):
        return path
    out = []
    for b in path.encode():
        c = chr(b)
        special = {"\t": "\\t", "\n": "\\n", "\"": "\\\"", "\\": "\\\\"}
        out.append(special.get(c) or (c if 0x20 <= b < 0x7f else "\\%03o" % b))
    return "\"" + "".join(out) + "\""


def paths_for(rng, folders, here):
    paths = []
    for _ in range(30):
        sub = rng.choice(folders + ["", "nowhere"])
        rel = os.path.relpath(os.path.join("/t", sub), os.path.join("/t", here))
        rel = "" if rel == "." else rel + "/"
        name = rng.choice(FILES)
        if "\\" in name:
            # A '\' parts names on Windows alone; it is quoted, never given bare.
            name = name.replace("\\", "")
        path = rel + name
        if rng.random() < 0.05:
            path = rel or "./"
        paths.append(path)
    return paths


def run(command, env, cwd, text):
    return subprocess.run(command, cwd=cwd, env=env, input=text.encode(), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE)


def main():
    wine_run, tool, folder = (os.path.abspath(a) for a in sys.argv[1:4])
    seed = int(sys.argv[4]) if len(sys.argv) > 4 else int(os.environ.get("GIT_ATTR_SEED", "2201"))
    rng = random.Random(seed)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    home = os.path.join(folder, "home")
    xdg = os.path.join(folder, "xdg")
    os.makedirs(home)
    os.makedirs(xdg)
    base_env = {k: v for k, v in os.environ.items() if not k.startswith("GIT_")}
    linux = dict(base_env, HOME=home, XDG_CONFIG_HOME=xdg, GIT_CONFIG_NOSYSTEM="1",
                 GIT_ATTR_NOSYSTEM="1")
    # The tool opens no window: no display, whose servers started side by side may collide.
    wine = dict(base_env, WINEHOME=windows(home), XDG_CONFIG_HOME=windows(xdg),
                GIT_CONFIG_NOSYSTEM="1", GIT_ATTR_NOSYSTEM="1", WINE_RUN_HEADLESS="1")
    failures = []
    compared = 0
    started = time.monotonic()
    repositories = 10
    jobs = []
    for number in range(repositories):
        top, folders, here = make_repository(rng, folder, number, linux)
        cwd = os.path.join(top, here)
        paths = paths_for(rng, folders, here)
        lines = "".join(quoted(p) + "\n" for p in paths)
        asked = rng.sample(ASKED, rng.randint(1, 4))
        simple = [p for p in paths if quoted(p) == p and not p.startswith("-")][:6]
        runs = [["--stdin", "-a"], ["--stdin", *asked]]
        if simple:
            runs.append(["-a", "--", *simple])
            runs.append([asked[0], *simple] if len(asked) == 1 else [*asked, "--", *simple])
        for options in runs:
            given = lines if "--stdin" in options else ""
            compared += len(paths) if "--stdin" in options else len(simple)
            jobs.append((number, here, options, cwd, given))
    first = os.path.join(folder, "r0", "work")
    for options in COMMAND_LINES:
        jobs.append((0, "", options, first, ""))
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        oracles = [pool.submit(run, ["timeout", "60", "git", "check-attr", *options], linux, cwd,
                               given) for (_, _, options, cwd, given) in jobs]
        tools = [pool.submit(run, ["timeout", "120", wine_run, tool, *options], wine, cwd, given)
                 for (_, _, options, cwd, given) in jobs]
        results = [(o.result(), t.result()) for o, t in zip(oracles, tools)]
    for (number, here, options, _, _), (oracle, ours) in zip(jobs, results):
        if oracle.returncode != ours.returncode:
            failures.append("r%d %s: git exited %d (%s), the tool %d (%s)" % (
                number, options, oracle.returncode, oracle.stderr.decode()[:200],
                ours.returncode, ours.stderr.decode("utf-8", "replace")[:200]))
            continue
        want = oracle.stdout.decode("utf-8", "replace").splitlines()
        have = ours.stdout.decode("utf-8", "replace").splitlines()
        for k in range(max(len(want), len(have))):
            w = want[k] if k < len(want) else "(nothing)"
            h = have[k] if k < len(have) else "(nothing)"
            if w != h:
                failures.append("r%d %s from %r, line %d: the tool printed %r, git %r" % (
                    number, " ".join(options), here, k + 1, h, w))
                break
    print("seed %d: %d paths compared over %d repositories, and %d command lines, in %.2f s" % (
        seed, compared, repositories, len(COMMAND_LINES), time.monotonic() - started))
    for failure in failures[:40]:
        print("FAIL: " + failure)
    if failures:
        print("%d failures; seed %d (rerun with GIT_ATTR_SEED=%d; the trees stay in %s)" % (
            len(failures), seed, seed, folder))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
