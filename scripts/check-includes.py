#!/usr/bin/env python3
"""Checks that the files compiled in unity batches, or with a precompiled header of standard
headers, include what they use.

A unity batch compiles its .cpp files as one, so a file that misses an include still compiles
when a file before it in the batch brought the header; a game library's file compiles with the
library's precompiled header (cmake/LibraryHeaders.cmake), so one that uses <vector> without
including it still compiles. scripts/build.sh runs this after a build that passed: each file
to check is compiled on its own with -fsyntax-only, several at once: a batch's file with its
batch's own command (flags, definitions, the precompiled header every file of the target
compiles with: GoogleTest's, for the test programs), a library's file with its own command
less the precompiled header. A file that fails is named with the compiler's error lines, and
the check fails.

Which files: those of the batches of the test programs, benchmarks and tools, and the game's
library files compiled file by file with a precompiled header, built in this folder (their
object file exists; a batch of the game's libraries, the sanitizer build's, is left to the
normal build's check) that changed against the base commit, committed or not, and every
file of a batch, or library file, that included a header that changed (the dependencies as
Ninja recorded them). The base is TALLOWFEN_INCLUDE_BASE when set ("all" checks every file);
else the commit where HEAD left origin/main (or main); on that commit itself, HEAD's first
parent, so CI on the main branch checks what the newest commit (or merge) brought, and a file
that came in an older commit of main is not checked again until it, or a header it includes,
changes. Without a base (no git, no main, a shallow clone without HEAD's parent) no file is
checked, and the check says so: every file on its own costs more than CI can spare
(scripts/README.md has the measured cost).

Each file is checked once as it stands: a file that passed is written to
include-check-passed.txt in the build folder with the headers its own check read (the
compiler's dependency file of that check, -MD) and a digest of what was checked (its command,
its contents and the contents of each of those headers), and a later run in that folder (the
next build.sh, a build with nothing to do) skips it while that digest holds. The file's own
headers, not those Ninja recorded for its object: a partial build (BUILD_TARGETS) leaves a
test program's objects as they were, so a header a file newly includes is missing from
Ninja's record until the program is built again, and an edit of it would go unseen. Contents,
not file times: a header edited with its time set back (cp -p, rsync -a, tar), which Ninja
does not build again, and a file changed since it passed whose object a partial build left,
are checked again. Which files are looked at still rests on Ninja's record too: a file that
did not change is looked at when a changed header is among those Ninja recorded for its
object or those its own last check read. So a CI run, whose play
command, test command and program smoke test each build the same folder, checks each changed
file once; the digest reads each header once per run. The files are compiled by as many compilers at once as this process
may use cores (its CPU affinity: `taskset -c 0,1` gives two), not as the machine has.

    scripts/check-includes.py <build folder>
"""
import hashlib
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LIBRARIES = os.path.join(SOURCE, "src") + os.sep
RECORD = "include-check-passed.txt"
RECORD_FORM = "tallowfen include check record 2\n"


def usable_cores():
    """The cores this process may run on (taskset, a container's limit), not the machine's."""
    try:
        return max(1, len(os.sched_getaffinity(0)))
    except (AttributeError, OSError):
        return os.cpu_count() or 2


def read_passed(build):
    """The files that passed in this folder: {(object, source path): (digest of what was checked,
    the headers the file's own check read)}. A record of an older form (without the headers)
    holds nothing: its files are checked again."""
    passed, table = {}, []
    try:
        with open(os.path.join(build, RECORD)) as f:
            if f.readline() != RECORD_FORM:
                return passed
            for line in f:
                parts = line.rstrip("\n").split("\t")
                if parts[0] == "h" and len(parts) == 2:
                    table.append(parts[1])
                elif parts[0] == "p" and len(parts) == 5:
                    headers = [table[int(i)] for i in parts[4].split(",") if i]
                    passed[(parts[2], parts[3])] = (parts[1], headers)
    except (OSError, ValueError, IndexError):
        return {}
    return passed


def write_passed(build, passed):
    """Keeps the record of the files that passed, those that still stand as checked: each with
    the headers its own check read, as indices into one table of the headers' paths."""
    path = os.path.join(build, RECORD)
    table = sorted({h for _, headers in passed.values() for h in headers})
    index = {h: str(i) for i, h in enumerate(table)}
    with open(path + ".tmp", "w") as f:
        f.write(RECORD_FORM)
        f.writelines(f"h\t{h}\n" for h in table)
        f.writelines(sorted(f"p\t{digest}\t{output}\t{source}\t{','.join(index[h] for h in sorted(headers))}\n"
                            for (output, source), (digest, headers) in passed.items()))
    os.replace(path + ".tmp", path)


def read_dependencies(path, directory):
    """The files a compiler's dependency file (-MD -MF) names after its target, absolute."""
    with open(path) as f:
        text = f.read().replace("\\\n", " ")
    text = text.split(": ", 1)[1] if ": " in text else ""
    names = re.findall(r"(?:\\.|[^\s\\])+", text)
    return {os.path.normpath(os.path.join(directory, re.sub(r"\\(.)", r"\1", n))) for n in names}


def git(*args):
    result = subprocess.run(["git", "-C", SOURCE, *args], capture_output=True, text=True)
    return result.stdout.strip() if result.returncode == 0 else None


def changed_paths():
    """The changed files (absolute paths); None for every file (TALLOWFEN_INCLUDE_BASE=all); or a
    text that says why there is no base to compare with (then no file is checked)."""
    base = os.environ.get("TALLOWFEN_INCLUDE_BASE", "")
    if base == "all":
        return None
    if git("rev-parse", "--git-dir") is None:
        return "no git repository"
    if not base:
        head = git("rev-parse", "HEAD")
        for branch in ("origin/main", "main"):
            base = git("merge-base", "HEAD", branch)
            if base:
                break
        if not base:
            return "no origin/main or main to compare with"
        if base == head:
            base = git("rev-parse", "--verify", "--quiet", "HEAD^1")
            if not base:
                shallow = git("rev-parse", "--is-shallow-repository") == "true"
                return "a shallow clone without HEAD's parent" if shallow else "HEAD has no parent"
    names = git("diff", "--name-only", base)
    untracked = git("ls-files", "--others", "--exclude-standard")
    if names is None or untracked is None:
        return f"the base {base} is not in this clone"
    return {os.path.join(SOURCE, n) for n in (names + "\n" + untracked).split("\n") if n}


def batch_dependencies(build, objects):
    """Ninja's recorded headers of each batch object."""
    result = subprocess.run(["ninja", "-C", build, "-t", "deps", *objects], capture_output=True, text=True)
    deps, current = {}, None
    for line in result.stdout.split("\n"):
        if line and not line.startswith(" "):
            current = line.split(":")[0]
            deps[current] = set()
        elif line.strip() and current is not None:
            deps[current].add(os.path.normpath(os.path.join(build, line.strip())))
    return deps


class Contents:
    """Digests of files' contents, each file read once per run ("missing" for one that is gone)."""

    def __init__(self):
        self.known = {}

    def of(self, path):
        digest = self.known.get(path)
        if digest is None:
            h = hashlib.blake2b(digest_size=16)
            try:
                with open(path, "rb") as f:
                    for block in iter(lambda: f.read(1 << 20), b""):
                        h.update(block)
                digest = h.hexdigest()
            except OSError:
                digest = "missing"
            self.known[path] = digest
        return digest


def checked_digest(contents, command, headers, path):
    """What a check of `path` rests on: its command, its contents and each header's (by path)."""
    h = hashlib.blake2b(digest_size=16)
    h.update("\0".join(command).encode())
    h.update(b"\1" + os.fsencode(path) + b"\0" + contents.of(path).encode())
    h.update(b"\1" + headers.encode())
    return h.hexdigest()


def headers_digest(contents, headers):
    """One digest of the headers an object includes: each path and its contents."""
    h = hashlib.blake2b(digest_size=16)
    for header in sorted(headers):
        h.update(os.fsencode(header) + b"\0" + contents.of(header).encode() + b"\n")
    return h.hexdigest()


def own_command(arguments, drop_precompiled_header):
    """The command less its output, dependency file and source file; with
    drop_precompiled_header, less the precompiled header too (the -Xclang pairs that read it)."""
    kept, skip = [], 0
    for i, argument in enumerate(arguments):
        if skip:
            skip -= 1
        elif argument in ("-o", "-MT", "-MF", "-c"):
            skip = 1
        elif argument in ("-MD", "-MMD"):
            pass
        elif (drop_precompiled_header and argument == "-Xclang" and i + 3 < len(arguments)
              and arguments[i + 1] in ("-include-pch", "-include") and arguments[i + 2] == "-Xclang"):
            skip = 3
        elif drop_precompiled_header and argument == "-include" and "cmake_pch" in arguments[i + 1]:
            skip = 1
        else:
            kept.append(argument)
    return kept


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    database = os.path.join(build, "compile_commands.json")
    if not os.path.exists(database):
        print(f"check-includes: no {database} (CMAKE_EXPORT_COMPILE_COMMANDS) to check the unity batches with")
        return 1
    with open(database) as f:
        commands = json.load(f)
    batches = []  # (object, directory, command without its output, files compiled in it)
    for entry in commands:
        batch = re.search(r"/Unity/unity_\d+_cxx\.cxx$", entry["file"])
        library = not batch and os.path.abspath(entry["file"]).startswith(LIBRARIES)
        if not batch and not library:
            continue
        arguments = shlex.split(entry["command"])
        if library and not any("cmake_pch" in argument for argument in arguments):
            continue  # compiled on its own, with nothing before its own includes
        output = arguments[arguments.index("-o") + 1]
        if not os.path.exists(os.path.join(entry["directory"], output)):
            continue  # not built in this folder (BUILD_TARGETS)
        if batch:
            with open(entry["file"]) as f:
                files = re.findall(r'^#include "([^"]+\.(?:cpp|cc|cxx))"', f.read(), re.M)
            # A batch of the game's libraries (the sanitizer build's): the normal build checks
            # those files one by one.
            if all(os.path.abspath(f).startswith(LIBRARIES) for f in files):
                continue
        else:
            files = [os.path.abspath(entry["file"])]
        batches.append((output, entry["directory"], own_command(arguments, library), files))
    if not batches:
        return 0

    changed = changed_paths()
    if isinstance(changed, str):
        # Every file on its own costs more than CI has to spare (scripts/README.md): say
        # what was not done rather than pay it unasked.
        print(f"check-includes: no base commit ({changed}): no file compiled on its own; "
              f"TALLOWFEN_INCLUDE_BASE=<commit> names one, =all checks every file", flush=True)
        return 0
    standing = {(o, f) for o, _, _, files in batches for f in files}
    passed = {key: entry for key, entry in read_passed(build).items() if key in standing}
    wanted = []  # (object, directory, command, file)
    if changed is None:
        wanted = [(o, d, c, f) for o, d, c, files in batches for f in files]
    else:
        # A file that changed; every file of a batch whose object, as Ninja recorded it,
        # includes a changed header; and a file whose own check read a changed header.
        headers = {p for p in changed if not re.search(r"\.(cpp|cc|cxx)$", p)}
        deps = batch_dependencies(build, [o for o, _, _, _ in batches]) if headers else {}
        for output, directory, command, files in batches:
            whole = bool(headers & deps.get(output, set()))
            wanted += [(output, directory, command, f) for f in files
                       if whole or f in changed or headers.intersection(passed.get((output, f), ("", []))[1])]
    # A file stands as checked while its command, its contents and those of the headers its own
    # check read (not its object's, which a partial build may have left as they were) are as
    # they were then, read from the files as they are now.
    contents = Contents()

    def stands(output, command, path):
        entry = passed.get((output, path))
        return entry is not None and entry[0] == checked_digest(
            contents, command, headers_digest(contents, entry[1]), path)

    to_check = [w for w in wanted if not stands(w[0], w[2], w[3])]
    if not to_check:
        if wanted:
            print(f"check-includes: the {len(wanted)} file(s) to check passed before in this folder, "
                  f"unchanged since", flush=True)
        return 0
    cores = usable_cores()
    print(f"check-includes: {len(to_check)} file(s) of unity batches or precompiled headers, each compiled on "
          f"its own ({'every file' if changed is None else 'changed against the base'}), "
          f"{cores} at once", flush=True)
    scratch = tempfile.mkdtemp(prefix="include-check-", dir=build)

    def check(numbered):
        number, (output, directory, command, path) = numbered
        dependencies = os.path.join(scratch, f"{number}.d")
        result = subprocess.run([*command, "-fsyntax-only", "-MD", "-MF", dependencies, path], cwd=directory,
                                capture_output=True, text=True)
        read = None
        if result.returncode == 0:
            try:
                read = read_dependencies(dependencies, directory) - {path}
            except OSError:
                pass  # no record of what it read: checked again next time
        return (output, command, path), result.returncode, result.stdout + result.stderr, read

    failed = 0
    try:
        with ThreadPoolExecutor(max_workers=cores) as pool:
            for (output, command, path), code, text, read in pool.map(check, enumerate(to_check)):
                if code == 0:
                    passed.pop((output, path), None)
                    if read is not None:  # what it passed as now, in place of any older entry
                        digest = checked_digest(contents, command, headers_digest(contents, read), path)
                        passed[(output, path)] = (digest, sorted(read))
                else:
                    failed += 1
                    passed.pop((output, path), None)
                    print(f"check-includes: {os.path.relpath(path, SOURCE)} does not compile on its own "
                          f"(it relies on an include of another file of its unity batch, or of the "
                          f"precompiled header?):", flush=True)
                    sys.stdout.write(text)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    write_passed(build, passed)
    if failed:
        print(f"check-includes: {failed} file(s) do not compile on their own; include what they use", flush=True)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
