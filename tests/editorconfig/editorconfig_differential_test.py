#!/usr/bin/env python3
"""editorconfig_differential_test.py WINE_RUN TOOL FOLDER [SEED]

A seeded generator writes one tree of config files (nested folders, a root file at some level,
sections with every glob construct, repeated headers, preamble pairs) and a few thousand paths
in it. Debian's editorconfig (the C core) answers for the Linux paths, the tool under Wine for
the same paths written as Z:\\... ; both read their paths from the input, once each, and every
path's properties must agree, in order. The globs leave out what the C core does differently
from the EditorConfig rules (version 0.17.2) the tool follows: those cases are in the table at the end, each checked
against both cores.
"""
import concurrent.futures
import os
import random
import re
import shutil
import subprocess
import sys
import time

FOLDERS = ["src", "a", "b c", "x[y", "{q}", "n1", "e,f", "lib", "-2", "d!", "r]s", "t-u"]
FILES = ["a.c", "b.txt", "main.c", "x5", "12", "-3", "+7", "ab", "abc", ".hidden", "a,b", "{a}",
         "[x]", "a b.c", "7.c", "Makefile", "z.dsp", "q-1.h", "a]b", "!x", "a-c", "v10.h", "2x",
         "x{1}"]
KEYS = ["k1", "k2", "K3", "end_of_line", "indent_style", "indent_size", "tab_width", "charset"]
VALUES = ["lf", "CRLF", "cr", "unset", "tab", "space", "4", "2", "Mixed Case", "a=b", "", "x y"]
SPECIALS = "*?[]{},!\\"
# A wildcard just before a number range, or one (or a digit) just after it: the C core lets
# either take some of the range's digits, where this core reads the whole number (the table's
# rows show both).
WILD_BEFORE_RANGE = re.compile(r"[*?\]}]\{[+-]?[0-9]+\.\.")
WILD_AFTER_RANGE = re.compile(r"\.\.[+-]?[0-9]+\}[*?\[{0-9]")


def escape(text):
    return "".join("\\" + c if c in SPECIALS else c for c in text)


class Globs:
    def __init__(self, rng):
        self.rng = rng

    def number_range(self, value=None):
        r = self.rng
        # The C core never matches 0 and overflows past 64 bits: ranges leave both out.
        if value is None or value == 0:
            low = r.choice([r.randint(1, 20), -r.randint(1, 9)])
            high = low + r.randint(-2, 120) if low > 0 else r.randint(low - 2, -1)
        else:
            low = value - r.randint(0, 5) if value > 0 else value - r.randint(0, 3)
            high = value + r.randint(0, 50) if value > 0 else min(-1, value + r.randint(0, 3))
            if value > 0:
                low = max(1, low)
        sign = lambda n: ("+" if n > 0 and r.random() < 0.2 else "") + str(n)
        return "{%s..%s}" % (sign(low), sign(high))

    def atom(self, depth):
        r = self.rng
        kind = r.randrange(11 if depth < 3 else 8)
        if kind == 0:
            return "*"
        if kind == 1:
            return "**"
        if kind == 2:
            return "?"
        if kind == 3:
            chars = "".join(r.sample("abcxyz.-1", r.randint(1, 3)))
            body = r.choice([chars, "a-c", "-a", "a\\]", "x/y", "!" + chars, "!a-c"])
            return "[" + body + "]"
        if kind in (4, 5, 6, 7):
            text = r.choice(FILES + FOLDERS)
            i = r.randrange(len(text))
            return escape(text[i:i + r.randint(1, 4)])
        if kind == 8 and depth == 0:
            return self.number_range() + r.choice([".c", "x", ".h", ""])
        if kind in (8, 9) and depth == 0:
            return r.choice(["{x}", "{}", "{", "}", "{a,b", "a}"])
        if kind in (8, 9):
            return "x"
        alternatives = [self.sequence(depth + 1) for _ in range(r.randint(2, 3))]
        if r.random() < 0.2:
            alternatives.append("")
        return "{" + ",".join(alternatives) + "}"

    def sequence(self, depth):
        return "".join(self.atom(depth) for _ in range(self.rng.randint(1, 3)))

    def from_name(self, name):
        """A glob that likely matches name: parts of it turned into wildcards."""
        r = self.rng
        out = []
        i = 0
        while i < len(name):
            c = name[i]
            if c.isdigit():
                j = i
                while j < len(name) and name[j].isdigit():
                    j += 1
                sign = i > 0 and name[i - 1] in "+-"
                follows_digit_free = j == len(name) or not name[j].isdigit()
                if r.random() < 0.5 and not sign and follows_digit_free and (name[i] != "0"):
                    out.append(self.number_range(int(name[i:j])))
                else:
                    out.append(name[i:j])
                i = j
                continue
            roll = r.random()
            if roll < 0.15:
                out.append("?")
            elif roll < 0.25:
                out.append("*")
                i += r.randint(0, 2)
            elif roll < 0.35:
                out.append("[" + escape(c).replace("\\!", "!") + "qz]" if c not in "!]-/" else escape(c))
            elif roll < 0.42:
                out.append("{" + escape(c) + "," + r.choice(["", "w", "*"]) + "}")
            else:
                out.append(escape(c))
            i += 1
        return "".join(out)

    def section(self, folders_below):
        # The C core loses track of a number range after a "**", and lets a wildcard before
        # or after one take some of its digits.
        while True:
            glob = self.any_section(folders_below)
            if ".." not in glob or ("**" not in glob and not WILD_BEFORE_RANGE.search(glob)
                                    and not WILD_AFTER_RANGE.search(glob)):
                return glob

    def any_section(self, folders_below):
        r = self.rng
        roll = r.random()
        if roll < 0.45:
            glob = self.from_name(r.choice(FILES))
        else:
            glob = self.sequence(0)
        roll = r.random()
        if roll < 0.15 and folders_below:
            glob = escape(r.choice(folders_below)) + "/" + r.choice(["", "**/"]) + glob
        elif roll < 0.25:
            glob = "/" + glob
        elif roll < 0.32:
            glob = "**/" + glob
        elif roll < 0.35:
            glob += "/"
        return glob


def write_tree(rng, top, config_name):
    globs = Globs(rng)
    folders = [top]
    for depth in range(3):
        for parent in list(folders):
            if parent.count(os.sep) - top.count(os.sep) == depth:
                for name in rng.sample(FOLDERS, rng.randint(2, 3) if depth < 2 else 1):
                    folders.append(os.path.join(parent, name))
    for folder in folders:
        os.makedirs(folder, exist_ok=True)
    root_level = rng.randint(0, 2)
    for folder in folders:
        level = folder.count(os.sep) - top.count(os.sep)
        if rng.random() < 0.25 and level != root_level:
            continue
        below = sorted({os.path.relpath(f, folder).split(os.sep)[0]
                        for f in folders if f.startswith(folder + os.sep)})
        lines = []
        if level == root_level and (level == 0 or rng.random() < 0.6):
            lines.append(rng.choice(["root = true", "root=TRUE", "ROOT = True"]))
        if rng.random() < 0.3:
            lines.append("k1 = preamble")
        headers = []
        for _ in range(rng.randint(1, 6)):
            if headers and rng.random() < 0.2:
                header = rng.choice(headers)
            else:
                header = globs.section(below)
                headers.append(header)
            lines.append(rng.choice(["[%s]", "[%s]", "  [%s]  "]) % header)
            for _ in range(rng.randint(1, 3)):
                key = rng.choice(KEYS)
                lines.append(rng.choice(["%s = %s", "%s=%s", "\t%s  =  %s  "]) % (key, rng.choice(VALUES)))
            if rng.random() < 0.2:
                lines.append(rng.choice(["; comment", "# comment", ""]))
        text = "\n".join(lines) + "\n"
        if rng.random() < 0.2:
            text = text.replace("\n", "\r\n")
        if rng.random() < 0.1:
            text = "\ufeff" + text
        with open(os.path.join(folder, config_name), "w", encoding="utf-8", newline="") as f:
            f.write(text)
    return folders


def parse(output):
    """{path: [line, ...]} from the output of several paths."""
    result = {}
    current = None
    for line in output.split("\n"):
        if line.startswith("[") and line.endswith("]"):
            current = line[1:-1]
            result[current] = []
        elif line and current is not None:
            result[current].append(line)
    return result


def run_all(commands):
    """Runs (argv, input) pairs at once, so that the Wine starts share one server; the results
    in the same order."""
    # The tool opens no window: it needs no display of its own.
    environment = dict(os.environ, WINE_RUN_HEADLESS="1")

    def run(command):
        argv, stdin = command
        return subprocess.run(argv, input=stdin, capture_output=True, check=False,
                              env=environment)
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        return list(pool.map(run, commands))


def windows(path):
    return "Z:" + path.replace("/", "\\")


# Where the C core (0.12.6) and the EditorConfig rules of version 0.17.2 part, and what is the
# Windows tool's own: (why, config text, file relative to the config's folder, the tool's lines,
# the C core's lines or None where the case has no Linux form). The tool follows the 0.17.2
# rules.
TABLE = [
    ("a ';' or '#' inside a value is text (the C core cuts an inline comment)",
     "root=true\n[*]\nk = a ; b\nj = c # d\n", "f", ["k=a ; b", "j=c # d"], ["k=a", "j=c"]),
    ("a header ends at its last ']' (the C core cuts an inline comment after it)",
     "root=true\n[*] ; c\nk=v\n", "f", None, ["k=v"]),
    ("only '=' parts a pair (the C core also takes ':')",
     "root=true\n[*]\nk : v\n", "f", None, ["k=v"]),
    ("{N1..N2} takes 0 (the C core never matches a bare 0)",
     "root=true\n[{0..3}]\nk=v\n", "0", ["k=v"], []),
    ("{N1..N2} compares numbers of any size (the C core overflows past 64 bits)",
     "root=true\n[{1..99999999999999999999}]\nk=v\n", "5", ["k=v"], []),
    ("{N1..N2} takes the whole run of digits (the C core lets a later digit take some)",
     "root=true\n[a{1..5}5]\nk=v\n", "a35", [], ["k=v"]),
    ("{N1..N2} keeps its last digit from a wildcard after it (the C core's ? takes it)",
     "root=true\n[{1..42}?]\nk=v\n", "12", [], ["k=v"]),
    ("{N1..N2} works inside braces (the C core matches nothing with one there)",
     "root=true\n[{a,{1..5}}]\nk=v\n", "a", ["k=v"], []),
    ("braces without a comma are text inside alternatives too (the C core then matches nothing)",
     "root=true\n[{s{x},y}]\nk=v\n", "y", ["k=v"], []),
    ("{N1..N2} after a ** (the C core checks the wrong number)",
     "root=true\n[**/{1..21}x]\nk=v\n", "2x", ["k=v"], []),
    ("{N1..N2} after a * still takes the whole number (the C core's * takes some digits)",
     "root=true\n[*{6..37}.h]\nk=v\n", "v10.h", ["k=v"], []),
    ("? is one character, not one byte of UTF-8 (the C core takes a byte)",
     "root=true\n[?.c]\nk=v\n[??.txt]\nj=w\n", "é.c", ["k=v"], []),
    ("an unclosed '[' is text, even as '[]' or '[!]' (the C core matches nothing)",
     "root=true\n[[]]\nk=v\n[x[!]]\nj=w\n", "[]", ["k=v"], []),
    ("an unclosed '[' is text (the C core may take it as a set that runs to the end)",
     "root=true\n[[a-c*]\nk=v\n", "ab", [], ["k=v"]),
    ("an unclosed '[' holding an escaped ']' is text (the C core matches nothing)",
     "root=true\n[{b,[a\\]x}]\nk=v\n", "b", ["k=v"], []),
    ("a section name past 1024 characters is ignored (the C core takes up to 4096)",
     "root=true\n[" + "*" * 1024 + "x]\nk=v\n", "x", [], ["k=v"]),
    ("a config file above a root file is not read (the C core reads it and fails on it)",
     "bad line\n", "sub/f", ["k=v"], None),
    ("'\\' parts names in the input path, on Windows alone",
     "root=true\n[sub/f]\nk=v\n", "sub\\f", ["k=v"], None),
    ("'.', '..' and doubled separators are resolved before the path is judged (the C core takes "
     "them as names)", "root=true\n[sub/f]\nk=v\n", "x\\..\\sub\\\\.\\f", ["k=v"], []),
]


# Command lines that both cores must answer alike, but for their names and versions: ABS
# stands for an absolute path (written Z:\\... for the tool), anything else as it is.
COMMAND_LINES = [
    [], ["-v"], ["--version"], ["-h"], ["--help"], ["-f"], ["-b"], ["-f", ".x"], ["rel/x.c"],
    ["-b", "9.9.9"], ["-b", "9.9.9", "ABS"], ["-b", "0.8.0.1", "ABS"], ["-b", "0.8", "ABS"],
    ["ABS", "rel"], ["-x", "ABS"], ["-v", "ABS"], ["ABS", "-v"], ["-b", "0.8.0", "-v"],
    ["-f", "-v", "ABS"], ["ABS", "ABS"],
]


def check_command_lines(wine_run, tool, folder):
    failures = []
    absolute = os.path.join(folder, "cli", "x.c")
    os.makedirs(os.path.dirname(absolute), exist_ok=True)
    with open(os.path.join(folder, "cli", ".editorconfig"), "w", encoding="utf-8") as f:
        f.write("root=true\n[*]\nk=v\n")
    ours_names = [("EditorConfig Eolwise Version 0.17.2", "VERSION"),
                  ("Usage: eolwise-editorconfig", "Usage: NAME"), ("Z:" + absolute.replace("/", "\\"), absolute)]
    oracle_names = [("EditorConfig C Core Version 0.12.6", "VERSION"), ("Usage: editorconfig", "Usage: NAME")]

    def shown(result, names):
        text = [result.returncode, result.stdout.decode("utf-8", "replace"),
                result.stderr.decode("utf-8", "replace")]
        for name, common in names:
            text[1] = text[1].replace(name, common)
            text[2] = text[2].replace(name, common)
        return text

    commands = []
    for line in COMMAND_LINES:
        unix = [absolute if arg == "ABS" else arg for arg in line]
        windows_line = [windows(absolute) if arg == "ABS" else arg for arg in line]
        commands.append((["timeout", "60", "editorconfig", *unix], None))
        commands.append((["timeout", "60", wine_run, tool, *windows_line], None))
    results = run_all(commands)
    for k, line in enumerate(COMMAND_LINES):
        want = shown(results[2 * k], oracle_names)
        have = shown(results[2 * k + 1], ours_names)
        if want != have:
            failures.append("command line %r: the tool gave %r, the C core %r" % (line, have, want))
    return failures


def check_table(wine_run, tool, folder):
    failures = []
    commands = []
    for index, (why, config, name, ours_expected, oracle_expected) in enumerate(TABLE):
        case = os.path.join(folder, "table", str(index))
        os.makedirs(os.path.join(case, "sub"), exist_ok=True)
        with open(os.path.join(case, ".editorconfig"), "w", encoding="utf-8") as f:
            f.write(config)
        if name.startswith("sub/"):
            with open(os.path.join(case, "sub", ".editorconfig"), "w", encoding="utf-8") as f:
                f.write("root=true\n[*]\nk=v\n")
        commands.append((["timeout", "60", wine_run, tool, windows(case) + "\\" + name], None))
        commands.append((["timeout", "60", "editorconfig",
                          os.path.join(case, name.replace("\\", "/"))], None))
    results = run_all(commands)
    for index, (why, config, name, ours_expected, oracle_expected) in enumerate(TABLE):
        ours = results[2 * index]
        got = ours.stdout.decode("utf-8", "replace").splitlines()
        if ours_expected is not None and got != ours_expected:
            failures.append("%s: the tool printed %r (exit %d, %r), expected %r" % (
                why, got, ours.returncode, ours.stderr[:200], ours_expected))
        if ours_expected is None and ours.returncode != 1:
            failures.append("%s: the tool exited %d with %r, expected a parse error"
                            % (why, ours.returncode, got))
        seen = results[2 * index + 1].stdout.decode("utf-8", "replace").splitlines()
        if oracle_expected is not None and seen != oracle_expected:
            failures.append("%s: the C core printed %r, the table says %r"
                            % (why, seen, oracle_expected))
    return failures


def main():
    wine_run, tool, folder = sys.argv[1:4]
    seed = int(sys.argv[4]) if len(sys.argv) > 4 else int(os.environ.get("EC_SEED", "1717"))
    rng = random.Random(seed)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    top = os.path.join(folder, "tree")
    folders = write_tree(rng, top, ".editorconfig")
    write_tree(random.Random(seed + 1), top, ".ecfg")
    # Files in the tree's folders and in folders below them that hold no config (a path need not
    # exist).
    paths = sorted({os.path.join(rng.choice(folders),
                                 *rng.sample(FOLDERS, rng.choice([0, 0, 1, 2])), rng.choice(FILES))
                    for _ in range(3000)})
    paths = [os.path.join(top, p) for p in ["x.c"]] + paths

    failures = []
    compared = 0
    properties = 0
    runs = ([], ["-f", ".ecfg"], ["-b", "0.8.0"])
    oracle_input = "".join(p + "\n" for p in paths).encode()
    tool_input = "".join(windows(p) + "\n" for p in paths).encode()
    commands = []
    for options in runs:
        commands.append((["timeout", "120", "editorconfig", *options, "-"], oracle_input))
        commands.append((["timeout", "300", wine_run, tool, *options, "-"], tool_input))
    started = time.monotonic()
    results = run_all(commands)
    elapsed_total = time.monotonic() - started
    for k, options in enumerate(runs):
        oracle, ours = results[2 * k], results[2 * k + 1]
        if oracle.returncode != 0 or ours.returncode != 0:
            failures.append("%s: the C core exited %d (%s), the tool %d (%s)" % (
                options, oracle.returncode, oracle.stderr.decode()[:200], ours.returncode,
                ours.stderr.decode("utf-8", "replace")[:200]))
            continue
        expected = parse(oracle.stdout.decode("utf-8"))
        got = parse(ours.stdout.decode("utf-8", "replace"))
        for path in paths:
            compared += 1
            want = expected.get(path)
            have = got.get(windows(path))
            properties += len(want or [])
            if want != have:
                failures.append("%s %s: the tool printed %r, the C core %r" % (
                    " ".join(options), path, have, want))
    failures += check_table(wine_run, tool, folder)
    failures += check_command_lines(wine_run, tool, folder)
    print("seed %d: %d paths compared (%d properties) over %d folders, both cores in %.2f s; "
          "%d table cases, %d command lines" % (seed, compared, properties, len(folders), elapsed_total,
                                                 len(TABLE), len(COMMAND_LINES)))
    for failure in failures[:40]:
        print("FAIL: " + failure)
    if failures:
        print("%d failures; seed %d (rerun with SEED=%d)" % (len(failures), seed, seed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
