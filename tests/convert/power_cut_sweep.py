#!/usr/bin/env python3
"""Power-cut sweep: one real save, traced, then every state that a power cut during it could
leave, each recovered by a fresh start of the add-in's recovery.

  power_cut_sweep.py WINE_RUN DRIVER WORK_FOLDER

Four steps for each save (10 KiB and 3 MiB with a journal folder of its own, 10 KiB with that
folder's parent missing, so that the journal goes beside the document and a pointer to it into
the registry, and 10 KiB in pieces of 4 KiB that trims blanks, some of them across a piece's
end, and gives the file its final line break):
  record   the save runs under strace, and so does the prefix's wineserver (under Wine the server
           opens, creates, renames and deletes files and holds the registry; the program itself
           writes, truncates and flushes). The server's request log (-d1) shows the pointers.
  model    the operations, merged by time, replayed up to every cut point: metadata (create,
           rename, unlink, link, size changes) in order; each file's data as of its last flush,
           with the writes since then in every subset while they are few, else all lost or all
           kept (a lost write past the old end leaves zeros, as NTFS's valid data length does);
           the registry's pointers as of any of their writes since the last RegFlushKey, or none.
  replay   each distinct state made anew in the save's own folder, the document last written
           when the save began (the save sets that time, which NTFS keeps for its handle; Wine's
           writes move it), then the driver's recovery.
  check    the document holds the saved content or its conversion, or a message names a file
           that holds the saved content. States that recovery ends without a word but with files
           of the save left behind are listed, with the messages of a save that follows: one
           that such a file stops is a blocked state.

Exit status 0 when no state loses the saved content or blocks the next save, 1 when one does, 77
(skipped) where strace can't trace.
"""

import hashlib
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import time

# (size, journal folder, transform, piece size): the folder of the save's own, or one whose parent
# is missing, so that the journal goes beside the document and a pointer to it into the registry;
# the transform as the driver takes it (2: Windows endings; t: trimming; i: a final line break).
SAVES = [(10 * 1024, os.path.join("missing", "journals"), "2", 1 << 20),
         (10 * 1024, "journals", "2", 1 << 20), (3 * 1024 * 1024, "journals", "2", 1 << 20),
         (10 * 1024, "journals", "2ti", 4096)]
NOTE_KEY = "power-cut"  # last part of the driver's key, which holds the pointers
JOURNAL_MARK = b"EolJrnl\x01"  # the last bytes of a journal
SKIP = 77

# The system calls that matter, and those that place data (file positions, fds).
TRACED = ("read,readv,pread64,preadv,write,writev,pwrite64,pwritev,pwritev2,lseek,_llseek,"
          "ftruncate,ftruncate64,truncate,truncate64,fallocate,fsync,fdatasync,sync,syncfs,"
          "sync_file_range,openat,open,creat,close,dup,dup2,dup3,fcntl,fcntl64,recvmsg,rename,"
          "renameat,renameat2,unlink,unlinkat,link,linkat,mkdir,mkdirat,rmdir,clone,clone3,fork,"
          "vfork,copy_file_range,sendfile,sendfile64,splice,statx,fstat,fstat64,stat,stat64,lstat,"
          "lstat64,newfstatat,fstatat64")
STRING_LIMIT = str(64 << 20)


def saved_text(size, transform):
    """Lines of bare LF, so that the Windows conversion is longer than the saved content; for a
    trimming save, lines ending in blanks, a long run of them across each 4 KiB, and no final
    line break."""
    if "t" not in transform:
        lines = []
        total = 0
        line = 0
        while total < size:
            text = "int value%d = %d;\n" % (line % 1000, line)
            lines.append(text)
            total += len(text)
            line += 1
        return "".join(lines).encode()[:size - 1] + b"\n"
    text = bytearray()
    line = 0
    while len(text) < size:
        text += b"int value%d = %d;%s\n" % (line % 1000, line, b" \t"[: line % 3])
        line += 1
    for at in range(4096, size, 4096):
        text[at - 300:at + 300] = b" " * 200 + b"\t \n" * 50 + b" " * 250
    return bytes(text[:size - 5]).rstrip(b"\n") + b"\t  "


def converted_text(saved, transform):
    """What the save makes of saved: Windows endings, and the trimming and final break asked."""
    lines = saved.split(b"\n")
    if "t" in transform:
        lines = [l.rstrip(b" \t") for l in lines]
    text = b"\r\n".join(lines)
    if "i" in transform and text and not text.endswith(b"\r\n"):
        text += b"\r\n"
    return text


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


# ---------------------------------------------------------------------------------------------
# record

class Wine:
    def __init__(self, wine_run, work):
        self.prefix = os.path.join(work, "wineprefix")
        self.output = os.path.join(work, "output.txt")
        self.env = dict(os.environ, WINEPREFIX=self.prefix, WINEARCH="win32", WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=", LC_ALL="C.UTF-8")
        self.env.pop("DISPLAY", None)
        subprocess.run([wine_run], env=dict(self.env, WINE_RUN_PREFIX=self.prefix,
                                            WINE_RUN_HEADLESS="1"), check=True)
        self.stop_server()

    def stop_server(self):
        subprocess.run(["timeout", "60", "wineserver", "-k"], env=self.env,
                       stderr=subprocess.DEVNULL)
        subprocess.run(["timeout", "60", "wineserver", "-w"], env=self.env)

    def run(self, args, timeout=120):
        """Runs a Windows program; its output goes through files, since the prefix's own
        processes that it may start keep a pipe open."""
        return self.run_traced([], args, timeout)

    def run_traced(self, tracer, args, timeout=120):
        with open(self.output, "w+") as out, open(self.output + ".err", "w+") as err:
            run = subprocess.run(tracer + ["timeout", "-k", "5", str(timeout), "wine"] + args,
                                 env=self.env, stdout=out, stderr=err, stdin=subprocess.DEVNULL)
            out.seek(0)
            err.seek(0)
            run.stdout = out.read()
            run.stderr = err.read()
        return run


def strace_refusal():
    """Why strace can't trace here (no ptrace permission, say), or None when it can."""
    try:
        run = subprocess.run(["strace", "-o", "/dev/null", "true"], capture_output=True,
                             text=True, errors="replace")
    except FileNotFoundError:
        return "strace is not installed"
    return None if run.returncode == 0 else run.stderr.strip() or "status %d" % run.returncode


def server_started(traces):
    for name in os.listdir(traces):
        with open(os.path.join(traces, name), "r", encoding="latin-1") as f:
            if "wineserver: starting" in f.read():
                return True
    return False


def record(wine, driver, root, temp, transform, piece, saved, traces):
    """Runs one save of root/doc.txt under strace, its wineserver too; returns the trace files."""
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    if temp == "journals":
        os.makedirs(os.path.join(root, temp))
    with open(os.path.join(root, "doc.txt"), "wb") as f:
        f.write(saved)
    began = os.stat(os.path.join(root, "doc.txt")).st_mtime
    shutil.rmtree(traces, ignore_errors=True)
    os.makedirs(traces)
    server = subprocess.Popen(
        ["strace", "-f", "-ff", "-ttt", "-yy", "-x", "-v", "-s", STRING_LIMIT, "-e",
         "trace=" + TRACED, "-o", os.path.join(traces, "server"), "wineserver", "-f", "-d1", "-p"],
        env=wine.env, stderr=subprocess.DEVNULL)
    try:
        # Wine must find this server, not start one of its own.
        for _ in range(300):
            if server_started(traces):
                break
            time.sleep(0.1)
        else:
            raise SystemExit("power-cut sweep: the traced wineserver did not start")
        # The prefix's own processes start here, untraced, so that the traced run is the save alone.
        if wine.run([driver]).returncode != 2:
            raise SystemExit("power-cut sweep: the driver does not start under Wine")
        save = wine.run_traced(
            ["strace", "-f", "-ff", "-ttt", "-yy", "-x", "-v", "-s", STRING_LIMIT, "-e",
             "trace=" + TRACED, "-o", os.path.join(traces, "client")],
            [driver, "save", windows_path(os.path.join(root, "doc.txt")), transform, str(piece),
             windows_path(os.path.join(root, temp))])
    finally:
        wine.stop_server()
        server.wait(timeout=60)
    if save.returncode != 0 or "message:" in save.stdout:
        raise SystemExit("power-cut sweep: the traced save failed (status %d)\n%s%s"
                         % (save.returncode, save.stdout, save.stderr))
    with open(os.path.join(root, "doc.txt"), "rb") as f:
        converted = f.read()
    return sorted(os.path.join(traces, n) for n in os.listdir(traces)), converted, began


# ---------------------------------------------------------------------------------------------
# model: the trace's lines as operations

LINE = re.compile(r"^(\d+\.\d+) (\w+)\((.*)\) += (-?\d+|0x[0-9a-f]+|\?)")
ESCAPES = {"n": 10, "t": 9, "r": 13, "v": 11, "f": 12, "\\": 92, '"': 34, "'": 39, "a": 7, "b": 8}


def unescape(text):
    """The bytes of a string as strace prints it (without its quotes)."""
    out = bytearray()
    i = 0
    while i < len(text):
        c = text[i]
        if c != "\\":
            out += c.encode()
            i += 1
            continue
        n = text[i + 1]
        if n == "x":
            out.append(int(text[i + 2:i + 4], 16))
            i += 4
        elif n in "01234567":
            j = i + 1
            while j < len(text) and j < i + 4 and text[j] in "01234567":
                j += 1
            out.append(int(text[i + 1:j], 8))
            i = j
        else:
            out.append(ESCAPES[n])
            i += 2
    return bytes(out)


def split_args(text):
    """Top-level arguments of a call as strace prints it."""
    args, depth, quoted, start, i = [], 0, False, 0, 0
    while i < len(text):
        c = text[i]
        if quoted:
            if c == "\\":
                i += 1
            elif c == '"':
                quoted = False
        elif c == '"':
            quoted = True
        elif c == "<" and i > 0 and (text[i - 1].isdigit() or text[i - 1] == "D"):
            # an fd's path (-yy), which may hold brackets of its own: up to the '>' that ends it
            end = i + 1
            while end < len(text) and not (text[end] == ">" and text[end + 1:end + 2] in
                                           ("", ",", ")", "]", "}", " ", "(")):
                end += 1
            i = end
        elif c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "," and depth == 0:
            args.append(text[start:i].strip())
            start = i + 1
        i += 1
    args.append(text[start:].strip())
    return args


STRING = re.compile(r'"((?:[^"\\]|\\.)*)"(\.\.\.)?')
FD = re.compile(r"^(-?\d+|AT_FDCWD)<(.*)>(\(deleted\))?$")


def string_arg(arg):
    match = STRING.search(arg)
    if match.group(2):
        raise SystemExit("power-cut sweep: a string was cut short in the trace")
    return unescape(match.group(1))


def fd_arg(arg):
    """(number, path) of an fd argument printed with -yy; a deleted file's path is None."""
    match = FD.match(arg)
    if not match:
        return None, None
    path = unescape(match.group(2)).decode("utf-8", "replace")
    return match.group(1), None if match.group(3) else path


SHOWN_ROOT = [None]


def shown(value):
    """A path as the report shows it: from the save's folder on."""
    if isinstance(value, str) and SHOWN_ROOT[0] and value.startswith(SHOWN_ROOT[0] + "/"):
        return value[len(SHOWN_ROOT[0]) + 1:]
    return "" if value is None else value


class Event:
    def __init__(self, when, order, kind, path=None, **fields):
        self.when, self.order, self.kind, self.path = when, order, kind, path
        self.__dict__.update(fields)

    def __str__(self):
        rest = {k: v for k, v in self.__dict__.items()
                if k not in ("when", "order", "kind", "path", "data")}
        extra = "".join(" %s=%s" % (k, shown(v)) for k, v in sorted(rest.items()))
        if hasattr(self, "data"):
            extra += " %d bytes" % len(self.data)
        return "%s %s%s" % (self.kind, shown(self.path), extra)


class Description:
    """An open file description: its position is shared by every fd that has it."""

    def __init__(self):
        self.position = 0


def trace_records(path, order):
    """(when, order, call, args, result, line) of each finished call in one thread's trace."""
    with open(path, "r", encoding="latin-1") as f:
        for line in f:
            match = LINE.match(line)
            if not match:
                continue
            when, call, text, result = match.groups()
            order[0] += 1
            result = int(result, 0) if result != "?" else -1
            if result >= 0 or call in ("clone", "clone3", "fork", "vfork"):
                yield float(when), order[0], call, split_args(text), result, line


def normalised(path, directory=None):
    if directory and not path.startswith("/"):
        path = os.path.join(directory, path)
    return os.path.normpath(os.path.join(os.path.realpath(os.path.dirname(path)),
                                         os.path.basename(path)))


def file_operations(trace_files, root, order, registry_lines):
    """The file operations under root, in time order, from every thread's trace."""
    records = []
    for path in trace_files:
        source, tid = os.path.basename(path).rsplit(".", 1)
        for record in trace_records(path, order):
            records.append((record, source, tid))
    records.sort(key=lambda r: (r[0][0], r[0][1]))
    tables = {}  # thread -> its process's fd table (fd number -> Description)
    events = []
    for (when, at, call, args, result, line), source, tid in records:
        fds = tables.setdefault(tid, {})
        number, fd_path = fd_arg(args[0]) if args else (None, None)
        if call == "write" and number == "2":
            if source == "server":
                registry_lines.append((when, at, string_arg(args[1]).decode("latin-1")))
            continue
        description = fds.setdefault(number, Description()) if number else None
        under = fd_path is not None and fd_path.startswith(root + "/")

        def event(kind, where=fd_path, **fields):
            events.append(Event(when, at, kind, where, **fields))

        def path_arg(index, directory_index=None):
            directory = fd_arg(args[directory_index])[1] if directory_index is not None else None
            return normalised(string_arg(args[index]).decode(), directory)

        if call in ("clone", "clone3", "fork", "vfork"):
            if result > 0:
                shared = call in ("clone", "clone3") and "CLONE_FILES" in args[0]
                tables[str(result)] = fds if shared else dict(fds)
        elif call in ("openat", "open", "creat"):
            returned = line.rsplit("= ", 1)[1].strip()
            fds[returned.split("<")[0]] = Description()
            _, opened = fd_arg(returned)
            flags = args[2] if call == "openat" else (args[1] if call == "open" else "O_CREAT")
            if opened and opened.startswith(root + "/"):
                if "O_CREAT" in flags:
                    event("create", opened)
                if "O_TRUNC" in flags:
                    event("truncate", opened, size=0)
        elif call in ("dup", "dup2", "dup3") or (call.startswith("fcntl") and "F_DUPFD" in args[1]):
            fds[str(result)] = description
        elif call == "close":
            fds.pop(number, None)
        elif call == "recvmsg":
            for received in re.findall(r"cmsg_data=\[([^\]]*)\]", line):
                for item in split_args(received):
                    got, _ = fd_arg(item)
                    if got:
                        fds[got] = Description()
        elif call == "lseek":
            description.position = result
        elif call == "_llseek":
            description.position = int(args[2].strip("[]"))
        elif call in ("read", "readv"):
            description.position += result
        elif call in ("write", "writev", "pwrite64", "pwritev", "pwritev2"):
            if call in ("write", "pwrite64"):
                data = string_arg(args[1])[:result]
            else:
                data = b"".join(unescape(m.group(1)) for m in STRING.finditer(args[1]))[:result]
            if under:
                offset = description.position if call in ("write", "writev") else int(args[3])
                event("write", offset=offset, data=data)
            if call in ("write", "writev"):
                description.position += result
        elif call in ("ftruncate", "ftruncate64") and under:
            event("truncate", size=int(args[1]))
        elif call in ("truncate", "truncate64"):
            target = path_arg(0)
            if target.startswith(root + "/"):
                event("truncate", target, size=int(args[1]))
        elif call == "fallocate" and under and "KEEP_SIZE" not in args[1]:
            event("extend", size=int(args[2]) + int(args[3]))
        elif call in ("fsync", "fdatasync") and under:
            event("flush")
        elif call in ("sync", "syncfs"):
            event("flush-all", None)
        elif call in ("unlink", "unlinkat", "rmdir"):
            target = path_arg(1, 0) if call == "unlinkat" else path_arg(0)
            if target.startswith(root + "/"):
                event("unlink", target)
        elif call in ("rename", "link"):
            paths = [path_arg(0), path_arg(1)]
            if any(p.startswith(root + "/") for p in paths):
                event(call, paths[0], to=paths[1])
        elif call in ("renameat", "renameat2", "linkat"):
            paths = [path_arg(1, 0), path_arg(3, 2)]
            if any(p.startswith(root + "/") for p in paths):
                event("rename" if call.startswith("rename") else "link", paths[0], to=paths[1])
        elif call in ("mkdir", "mkdirat"):
            target = path_arg(1, 0) if call == "mkdirat" else path_arg(0)
            if target.startswith(root + "/"):
                event("mkdir", target)
        elif "stat" in call:
            # The file's number, which a note may name it by (Windows' file index).
            ino = re.search(r"\bst(?:x)?_ino=(\d+)", line)
            if call in ("statx", "newfstatat", "fstatat64") and args[1] != '""':
                target = path_arg(1, 0)
            elif call in ("fstat", "fstat64") or args[1:2] == ['""']:
                target = fd_path
            else:
                target = path_arg(0)
            if ino and target and target.startswith(root + "/"):
                event("identity", target, number=int(ino.group(1)))
        elif call in ("sendfile", "sendfile64", "copy_file_range", "splice") and under:
            raise SystemExit("power-cut sweep: %s is not modelled: %s" % (call, line))
    return events


REQUEST = re.compile(r"^([0-9a-f]{4}): (\w+)\((.*)\)( = (\w+)(.*))?\s*$")


def quoted_name(fields):
    """A name as the server's log quotes it, its backslashes doubled: a pointer's is a path."""
    return re.search(r'name=L"((?:[^"\\]|\\.)*)"', fields).group(1).replace("\\\\", "\\")


def registry_events(lines):
    """The note's values from the server's request log: set, delete and flush of its key. Each
    request's line is followed by its reply's; only what succeeded counts."""
    events = []
    handles = set()  # (thread, hkey) of the note's key
    pending = {}
    for when, order, text in lines:
        match = REQUEST.match(text)
        if not match:
            continue
        thread, request, fields, reply, status, after = match.groups()
        if reply is None:
            pending[thread] = (request, fields)
            continue
        request, fields = pending.pop(thread, (None, ""))
        if status != "0" and not (request == "create_key" and status == "OBJECT_NAME_EXISTS"):
            continue
        hkey = re.search(r"\bhkey=(\w+)", fields)
        ours = hkey is not None and (thread, hkey.group(1)) in handles
        if request in ("open_key", "create_key"):
            made = re.search(r"hkey=(\w+)", after)
            if made and quoted_name(fields).split("\\")[-1].lower() == NOTE_KEY:
                handles.add((thread, made.group(1)))
        elif request == "close_handle":
            handles.discard((thread, re.search(r"handle=(\w+)", fields).group(1)))
        elif request == "set_key_value" and ours:
            data = re.search(r"data=\{([^}]*)\}", fields).group(1)
            events.append(Event(when, order, "note-set", None, name=quoted_name(fields),
                                type=int(re.search(r"type=(\d+)", fields).group(1)),
                                data=bytes(int(b, 16) for b in data.split(",") if b)))
        elif request == "delete_key_value" and ours:
            events.append(Event(when, order, "note-delete", None, name=quoted_name(fields)))
        elif request in ("delete_key", "flush_key") and ours:
            events.append(Event(when, order, request.replace("_", "-"), None))
    return events


def operations(trace_files, root):
    order = [0]
    registry_lines = []
    events = file_operations(trace_files, root, order, registry_lines)
    events += registry_events(registry_lines)
    events.sort(key=lambda e: (e.when, e.order))
    return events


# ---------------------------------------------------------------------------------------------
# model: the states a cut can leave

# Unflushed writes of a file are tried in every subset while they are this few, else all lost or
# all kept; so are the files together while their combinations are this few.
SUBSET_WRITES = 3
SUBSET_STATES = 64


class Inode:
    def __init__(self, content=b"", directory=False):
        self.number = None  # the real file's, while the save ran
        self.durable = bytes(content)  # as of the last flush
        self.since = []  # ("size", n) and ("write", offset, data) since the last flush
        self.directory = directory

    def content(self, kept=None):
        """The file's bytes with the writes since the last flush whose indices are in kept (all
        when None). Sizes are metadata and always hold: a write that did not reach the disk
        still moved the end, and leaves zeros where NTFS's valid data length ends."""
        data = bytearray(self.durable)
        writes = 0
        for change in self.since:
            if change[0] == "size":
                del data[change[1]:]
                data.extend(bytes(change[1] - len(data)))
                continue
            _, offset, written = change
            end = offset + len(written)
            if end > len(data):
                data.extend(bytes(end - len(data)))
            if kept is None or writes in kept:
                data[offset:end] = written
            writes += 1
        return bytes(data)

    def writes(self):
        return sum(change[0] == "write" for change in self.since)

    def variants(self, every_subset):
        """(kept write indices, description) for the states its unflushed writes can leave."""
        count = self.writes()
        if count == 0:
            return [(None, None)]
        if every_subset and count <= SUBSET_WRITES:
            masks = range(1 << count)
        else:
            masks = [0, (1 << count) - 1]
        variants = []
        for mask in masks:
            kept = {i for i in range(count) if mask & (1 << i)}
            if len(kept) == count:
                said = "kept"
            elif not kept:
                said = "lost"
            else:
                said = "writes %s of %d kept" % (",".join(str(i + 1) for i in sorted(kept)), count)
            variants.append((kept, said))
        return variants


class Machine:
    """The files and the note as the program sees them, with what of them is durable."""

    def __init__(self, initial):
        self.names = {}
        for path, content in initial.items():
            self.names[path] = Inode(content or b"", directory=content is None)
        self.note = {}
        self.note_changes = 0
        # (change number, values) of every note since the last flush of its key
        self.note_versions = [(0, {})]

    def apply(self, e):
        inode = self.names.get(e.path)
        if e.kind == "create":
            if inode is None:
                self.names[e.path] = Inode()
        elif e.kind == "mkdir":
            self.names.setdefault(e.path, Inode(directory=True))
        elif e.kind == "unlink":
            self.names.pop(e.path, None)
        elif e.kind == "rename":
            if e.path in self.names:
                self.names[e.to] = self.names.pop(e.path)
        elif e.kind == "link":
            self.names[e.to] = self.names[e.path]
        elif e.kind == "truncate" and inode is not None:
            inode.since.append(("size", e.size))
        elif e.kind == "extend" and inode is not None and e.size > len(inode.content()):
            inode.since.append(("size", e.size))
        elif e.kind == "write" and inode is not None:
            inode.since.append(("write", e.offset, e.data))
        elif e.kind == "identity" and inode is not None:
            inode.number = e.number
        elif e.kind == "flush" and inode is not None:
            inode.durable, inode.since = inode.content(), []
        elif e.kind == "flush-all":
            for each in self.names.values():
                each.durable, each.since = each.content(), []
            self.note_versions = [(self.note_changes, dict(self.note))]
        elif e.kind == "note-set":
            self.note[e.name] = (e.type, e.data)
            self.note_changed()
        elif e.kind == "note-delete":
            self.note.pop(e.name, None)
            self.note_changed()
        elif e.kind == "delete-key":
            self.note = {}
            self.note_changed()
        elif e.kind == "flush-key":
            self.note_versions = [(self.note_changes, dict(self.note))]

    def note_changed(self):
        self.note_changes += 1
        self.note_versions.append((self.note_changes, dict(self.note)))

    def states(self):
        """(files, numbers, note, description) for each state a cut right now could leave."""
        inodes = []
        for inode in self.names.values():
            if inode.since and not inode.directory and inode not in inodes:
                inodes.append(inode)
        product = 1
        for inode in inodes:
            product *= len(inode.variants(True))
        every_subset = product <= SUBSET_STATES
        choices = [[]]
        for inode in inodes:
            choices = [c + [(inode, v)] for c in choices for v in inode.variants(every_subset)]
        numbers = {p: i.number for p, i in self.names.items() if i.number is not None}
        for choice in choices:
            kept = {id(inode): variant for inode, variant in choice}
            files = {}
            said = []
            for path, inode in self.names.items():
                if inode.directory:
                    files[path] = None
                    continue
                subset, how = kept.get(id(inode), (None, None))
                files[path] = inode.content(subset)
                if how:
                    said.append("%s %s" % (os.path.basename(path), how))
            data = ("unflushed writes: " + ", ".join(said)) if said else "all flushed"
            for index, (change, note) in enumerate(self.note_versions):
                if index == len(self.note_versions) - 1:
                    which = "pointers as last written" if note else "no pointer"
                elif not note:
                    which = "pointers never reached the disk"
                else:
                    which = "pointers as of an earlier write (change %d)" % change
                yield files, numbers, note, "%s; %s" % (data, which)


def note_variant(description):
    if "never reached" in description or "no pointer" in description:
        return "absent"
    return "earlier" if "earlier" in description else "present"


def all_states(events, initial):
    """Distinct states, each with the first cut that leaves it."""
    machine = Machine(initial)
    seen = {}
    cut = 0
    for e in [None] + events:
        if e is not None:
            machine.apply(e)
            # A file's number is no operation, only what a note may name it by.
            if e.kind == "identity":
                continue
            cut += 1
        what = str(e) if e is not None else "before the save"
        for files, numbers, note, description in machine.states():
            key = hashlib.sha1()
            for path in sorted(files):
                key.update(("%s %s\0" % (path, numbers.get(path))).encode())
                key.update(b"dir" if files[path] is None else
                           hashlib.sha1(files[path]).digest())
            for name in sorted(note):
                key.update(("%s %d " % (name, note[name][0])).encode() + note[name][1])
            digest = key.hexdigest()
            if digest not in seen:
                seen[digest] = (files, numbers, note, "cut after operation %d (%s): %s"
                                % (cut, what, description), note_variant(description))
    return list(seen.values())


# ---------------------------------------------------------------------------------------------
# replay and check

def number_forms(number):
    """How a note may spell a file's number: as Windows' file index, in hex, in text or UTF-16,
    or in 8 bytes as a journal's record keeps it."""
    forms = [struct.pack("<Q", number)]
    for text in ("%016x" % number, "%016X" % number):
        forms += [text.encode(), text.encode("utf-16-le")]
    return forms


def fnv1a(data):
    value = 2166136261
    for byte in data:
        value = ((value ^ byte) * 16777619) & 0xFFFFFFFF
    return value


def rechecked(data):
    """A journal whose record was renumbered, with its record's check made again."""
    if not data.endswith(JOURNAL_MARK) or len(data) < 16:
        return data
    size = struct.unpack("<I", data[-16:-12])[0]
    if size > len(data) - 16:
        return data
    fields = data[-16 - size:-16]
    return data[:-12] + struct.pack("<I", fnv1a(fields)) + JOURNAL_MARK


def materialise(root, files, numbers, note, note_file, began):
    """Makes the state's files anew. A file made anew has a number of its own: where the note
    names a file by its number, it is given the new one, so that the state says what it said."""
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    for path in sorted(files):
        if files[path] is None:
            os.makedirs(path, exist_ok=True)
    renumber = []
    for path, content in files.items():
        if content is not None:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(content)
            if path in numbers:
                renumber += zip(number_forms(numbers[path]), number_forms(os.stat(path).st_ino))

    def renumbered(data):
        for old, new in renumber:
            data = data.replace(old, new)
        return data

    for path, content in files.items():
        if content is not None and renumbered(content) != content:
            with open(path, "wb") as f:
                f.write(rechecked(renumbered(content)))
    document = os.path.join(root, "doc.txt")
    if os.path.exists(document):
        os.utime(document, (began, began))
    with open(note_file, "w") as f:
        for name, (kind, data) in sorted(note.items()):
            f.write("%s %d %s\n" % (name.encode("utf-16-le").hex(), kind, renumbered(data).hex()))


def check(root, saved, converted, messages):
    """None when nothing was lost, else what the document holds."""
    document = os.path.join(root, "doc.txt")
    held = None
    if os.path.exists(document):
        with open(document, "rb") as f:
            held = f.read()
        if held in (saved, converted):
            return None
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            if any(windows_path(path).lower() in m.lower() for m in messages):
                with open(path, "rb") as f:
                    data = f.read()
                # The saved content alone, or a journal that holds it.
                if data == saved or (data.startswith(saved) and data.endswith(JOURNAL_MARK)):
                    return None
    if held is None:
        return "the document is missing"
    if held and not held.strip(b"\0"):
        return "the document holds %d zeros" % len(held)
    return "the document holds %d bytes, neither the saved nor the converted content" % len(held)


def left_behind(root):
    """The files that recovery left beside the document: (name from root on, size, whether it
    holds anything but zeros)."""
    left = []
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            if path != os.path.join(root, "doc.txt"):
                with open(path, "rb") as f:
                    data = f.read()
                left.append((shown(path), len(data), bool(data.strip(b"\0"))))
    return sorted(left)


def said_left(files):
    return ", ".join("%s (%d bytes%s)" % (name, size, "" if data or not size else " of zeros")
                     for name, size, data in files)


def next_save(wine, driver, root, temp, transform, piece):
    """The messages of a save of the document as recovery left it: none when it converts."""
    document = os.path.join(root, "doc.txt")
    run = wine.run([driver, "save", windows_path(document), transform, str(piece),
                    windows_path(os.path.join(root, temp))])
    return [l[len("message: "):] for l in run.stdout.splitlines() if l.startswith("message: ")]


def sweep(wine, driver, work, size, temp, transform, piece):
    root = os.path.join(work, "files")
    SHOWN_ROOT[0] = root
    saved = saved_text(size, transform)
    start = time.time()
    trace_files, converted, began = record(wine, driver, root, temp, transform, piece, saved,
                                           os.path.join(work, "trace"))
    if converted != converted_text(saved, transform):
        raise SystemExit("power-cut sweep: the traced save did not convert the document")
    events = operations(trace_files, root)
    initial = {root: None, os.path.join(root, "doc.txt"): saved}
    if temp == "journals":
        initial[os.path.join(root, temp)] = None
    check_model(events, initial, root, converted)
    states = all_states(events, initial)
    recorded = time.time() - start

    note_file = os.path.join(work, "note-values.txt")
    temp_folder = windows_path(os.path.join(root, temp))
    lost = []
    left = []
    counts = {}
    subprocess.run(["timeout", "60", "wineserver", "-p"], env=wine.env)
    try:
        for files, numbers, note, description, variant in states:
            counts.setdefault(variant, [0, 0])[0] += 1
            materialise(root, files, numbers, note, note_file, began)
            run = wine.run([driver, "recover", temp_folder, windows_path(note_file)])
            messages = [l[len("message: "):] for l in run.stdout.splitlines()
                        if l.startswith("message: ")]
            if run.returncode != 0:
                messages.append("(recovery exited with status %d: %s)"
                                % (run.returncode, run.stderr.strip()))
            what = check(root, saved, converted, messages)
            if what is not None:
                counts[variant][1] += 1
                lost.append((description, what, messages))
            elif not messages and left_behind(root):
                left.append((description, left_behind(root),
                             next_save(wine, driver, root, temp, transform, piece)))
    finally:
        wine.stop_server()
    took = time.time() - start
    traced = sum(e.kind != "identity" for e in events)
    by_note = ", ".join("pointers %s: %d, %d lost" % (k, v[0], v[1]) for k, v in sorted(counts.items()))
    print("%d KiB save (%s, pieces of %d), %s journal folder: %d operations traced, %d states (%s), "
          "%d lost; %.1f s (%.1f s record and model)"
          % (size // 1024, transform, piece, "its" if temp == "journals" else "a missing", traced,
             len(states), by_note,
             len(lost), took, recorded))
    if left:
        holding = [l for l in left if any(data for _, _, data in l[1])]
        example = (holding or left)[0]
        print("  %d states end, without a message, with files of the save's left behind (%d of "
              "them holding data), as: %s after a %s"
              % (len(left), len(holding), said_left(example[1]), example[0]))
    blocked = [l for l in left if l[2]]
    for description, files, refused in blocked:
        print("  BLOCKED: %s\n        left %s; the next save: %s"
              % (description, said_left(files), " | ".join(refused)))
    for description, what, messages in lost:
        print("  LOST: %s\n        %s; messages: %s"
              % (description, what, " | ".join(messages) if messages else "none"))
    return len(lost), len(blocked)


def check_model(events, initial, root, converted):
    """The model, with every write kept, must end where the real save ended."""
    machine = Machine(initial)
    for e in events:
        machine.apply(e)
    files = {p for p, i in machine.names.items() if not i.directory}
    real = {os.path.join(f, n) for f, _, ns in os.walk(root) for n in ns}
    document = machine.names.get(os.path.join(root, "doc.txt"))
    if files != real or document is None or document.content() != converted:
        raise SystemExit("power-cut sweep: the trace does not replay to the save's end "
                         "(model %s, disk %s)" % (sorted(files), sorted(real)))


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    wine_run, driver, work = sys.argv[1:]
    refusal = strace_refusal()
    if refusal:
        print("power-cut sweep skipped: strace can't trace here (%s)" % refusal)
        return SKIP
    os.makedirs(work, exist_ok=True)
    work = os.path.realpath(work)
    wine = Wine(wine_run, work)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    lost = 0
    blocked = 0
    try:
        for size, temp, transform, piece in SAVES:
            lost_here, blocked_here = sweep(wine, driver, work, size, temp, transform, piece)
            lost += lost_here
            blocked += blocked_here
    finally:
        wine.stop_server()
    print("power-cut sweep: %d lost states, %d blocking the next save" % (lost, blocked))
    return 1 if lost or blocked else 0


if __name__ == "__main__":
    sys.exit(main())
