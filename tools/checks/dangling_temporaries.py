#!/usr/bin/env python3
"""Iterator ranges made of two temporaries, and pointers or views kept from a temporary.

    dangling_temporaries.py [compile_commands.json ...]

`std::wstring s(m.str().begin(), m.str().end())` takes its two ends from two different temporary
strings: the range is undefined. On a 64-bit heap it happened to give a longer string that still
began right; on a 32-bit heap the same line threw. A check on the syntax tree sees it on any machine:
a call or construction whose arguments hold a begin-like and an end-like iterator, each taken from
an object that is a temporary, can never be a range of one object. clang-query (clang-tools) matches
that, and clang's dangling warnings (a pointer, view or reference kept from a temporary that is
gone) are made errors on the same files.

Parsing every file of the tree would cost many minutes; only the files whose text can hold such a
range (an iterator call on a call's result, or begin()/end() of an argument), a pointer kept from a
call's result (`= f().c_str();`) or a string_view are parsed, each with its build's own compile
command, the mingw ones for the Windows-only sources. A header is parsed within a file that
includes it. clang's dangling warnings cover the rest of the native sources in the clang build.

Without arguments the compile databases under build/ are read, one native and one mingw build; with
none there yet, nothing is checked (each preset's tests run this check on its own database).

Before the tree, the check runs on its own cases (dangling-temporaries-cases.cpp beside it): a
clang whose syntax tree reads differently would otherwise pass everything without a word.
"""

import concurrent.futures
import glob
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
QUERY = os.path.join(HERE, "dangling-temporaries.query")
CASES = os.path.join(HERE, "dangling-temporaries-cases.cpp")
# clang's own checks of pointers, views and references kept from a temporary, as errors.
WARNINGS = ["-Wno-everything", "-Wdangling", "-Wdangling-gsl", "-Wreturn-stack-address",
            "-Werror=dangling", "-Werror=dangling-gsl", "-Werror=return-stack-address"]
# g++ options clang does not know (it stops at an unknown one) or reads differently.
DROP = re.compile(r"^(-fvect-cost-model=.*|-W.*)$")


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def iterator_call(names):
    # X.begin() where X ends a call, a construction or a subscript (possibly then a member), or
    # begin(X) as a free function.
    member = r"[)\]}]\s*(?:\.\s*\w+\s*)*\.\s*c?r?(?:%s)\s*\(\s*\)" % names
    free = r"(?<![\w.>])c?r?(?:%s)\s*\(\s*[^\s)]" % names
    return re.compile("%s|%s" % (member, free))


BEGIN = iterator_call("begin")
END = iterator_call("end")
# A pointer into a call's result kept past the statement, or a view made from anything.
KEPT = re.compile(r"[)\]}]\s*(?:\.\s*\w+\s*)*\.\s*(?:c_str|data)\s*\(\s*\)\s*;|string_view\s*&?\s*\w+\s*(?:=|\(|\{)")


def may_hold_range(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = strip_comments(f.read())
    except OSError:
        return False
    return (bool(BEGIN.search(text)) and bool(END.search(text))) or bool(KEPT.search(text))


def in_tree(path):
    path = os.path.realpath(path)
    return path.startswith(ROOT + os.sep) and not path.startswith(os.path.join(ROOT, "build") + os.sep)


class Database:
    """One build's compile commands, turned into clang's."""

    def __init__(self, path, scratch):
        self.path = path
        self.scratch = scratch
        with open(path) as f:
            entries = json.load(f)
        self.commands = {}
        for e in entries:
            args = e.get("arguments") or shlex.split(e["command"])
            source = os.path.realpath(os.path.join(e["directory"], e["file"]))
            if in_tree(source) and source not in self.commands:
                self.commands[source] = (e["directory"], args)
        compilers = {args[0] for _, args in self.commands.values()}
        self.compiler = sorted(compilers)[0] if compilers else ""
        m = re.match(r"^(.*-w64-mingw32)-", os.path.basename(self.compiler))
        self.target = m.group(1) if m else ""
        self.cxx_includes = self._libstdcxx_dirs() if self.target else []

    def kind(self):
        return "mingw" if self.target else "native"

    def _libstdcxx_dirs(self):
        # clang finds the mingw headers but not Debian's libstdc++ of the posix compiler: take the
        # directories the compiler itself searches.
        out = subprocess.run([self.compiler, "-xc++", "-E", "-v", os.devnull], capture_output=True,
                             text=True).stderr
        dirs, inside = [], False
        for line in out.splitlines():
            if line.startswith("#include <...>"):
                inside = True
            elif line.startswith("End of search list"):
                inside = False
            elif inside and "/include/c++" in line:
                dirs.append(os.path.normpath(line.strip()))
        return dirs

    def clang_args(self, source):
        directory, args = self.commands[source]
        out = ["clang++"]
        if self.target:
            out += ["--target=" + self.target, "-nostdinc++"]
            for d in self.cxx_includes:
                out += ["-isystem", d]
        rest = args[1:]
        i = 0
        while i < len(rest):
            a = rest[i]
            if a in ("-o", "-MF", "-MT", "-MQ"):
                i += 2
                continue
            if a in ("-c", "-MD", "-MMD") or DROP.match(a) or os.path.realpath(os.path.join(directory, a)) == source:
                i += 1
                continue
            if a == "-include" and i + 1 < len(rest) and rest[i + 1].endswith("cmake_pch.hxx"):
                # The precompiled header's text, not g++'s precompiled file beside it.
                out += ["-include", self._pch_copy(rest[i + 1])]
                i += 2
                continue
            out.append(a)
            i += 1
        return directory, out + WARNINGS + ["-c", source]

    def _pch_copy(self, header):
        name = "pch-%d.hxx" % (abs(hash(header)) % 10**12)
        copy = os.path.join(self.scratch, name)
        if not os.path.exists(copy):
            shutil.copyfile(header, copy)
        return copy

    def unit_for_header(self, header, cache):
        # A compiled file that includes the header by its name, directly or through other headers
        # of the tree.
        headers = tree_headers()
        seen, wanted = set(), [header]
        while wanted:
            base = os.path.basename(wanted.pop(0))
            if base in seen:
                continue
            seen.add(base)
            pattern = re.compile(r'^\s*#\s*include\s*["<]([^">]*/)?%s[">]' % re.escape(base), re.M)
            for source in sorted(self.commands):
                if pattern.search(read_cached(source, cache)):
                    return source
            wanted += [h for h in headers if pattern.search(read_cached(h, cache))]
        return None


def read_cached(path, cache):
    if path not in cache:
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                cache[path] = f.read()
        except OSError:
            cache[path] = ""
    return cache[path]


def run_query(clang_query, db_dir, source):
    r = subprocess.run([clang_query, "-p", db_dir, "-f", QUERY, source], capture_output=True, text=True)
    return source, r.returncode, r.stdout + r.stderr


def findings(output):
    """Matches ("range" bindings) and clang's errors, each with its source line."""
    found, errors = [], []
    lines = output.splitlines()
    for i, line in enumerate(lines):
        m = re.match(r'^(.+?):(\d+):(\d+): (note: "range" binds here|error: .*|fatal error: .*)$', line)
        if not m:
            if re.match(r"^(error|fatal error): ", line):
                errors.append(line)
            continue
        path, what = m.group(1), m.group(4)
        shown = lines[i + 1].strip() if i + 1 < len(lines) else ""
        where = "%s:%s" % (os.path.relpath(os.path.realpath(path), ROOT), m.group(2))
        if what.startswith("note:"):
            found.append((where, "an iterator range from two temporaries: " + shown))
        elif in_tree(path) and "[-W" in what:
            found.append((where, what.split(": ", 1)[1] + ": " + shown))
        else:
            errors.append("%s: %s" % (where, what))
    return found, errors


def check(databases, clang_query, jobs, only=None):
    """Runs the query over the candidate files of each database: (findings, errors, files parsed)."""
    scratch = databases[0].scratch
    work = []
    for n, db in enumerate(databases):
        sources = set()
        cache = {}
        candidates = only if only is not None else sorted(
            {s for s in db.commands} | set(tree_headers()))
        for path in candidates:
            if not may_hold_range(path):
                continue
            if path in db.commands:
                sources.add(path)
            else:
                unit = db.unit_for_header(path, cache)
                if unit:
                    sources.add(unit)
        if not sources:
            continue
        db_dir = os.path.join(scratch, "db%d" % n)
        os.makedirs(db_dir, exist_ok=True)
        entries = []
        for s in sorted(sources):
            directory, args = db.clang_args(s)
            entries.append({"directory": directory, "file": s, "arguments": args})
        with open(os.path.join(db_dir, "compile_commands.json"), "w") as f:
            json.dump(entries, f)
        work += [(db_dir, s) for s in sorted(sources)]
    found, errors = set(), []
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for source, code, output in pool.map(lambda w: run_query(clang_query, *w), work):
            f, e = findings(output)
            found.update(f)
            errors += e
            if code != 0 and not e:
                errors.append("%s: clang-query stopped with code %d" % (os.path.relpath(source, ROOT), code))
    return sorted(found), errors, len(work)


_headers = []


def tree_headers():
    if not _headers:
        out = subprocess.run(["git", "-C", ROOT, "ls-files", "*.h", "*.hpp"], capture_output=True, text=True).stdout
        _headers.extend(os.path.realpath(os.path.join(ROOT, p)) for p in out.split())
    return _headers


def self_test(clang_query, scratch):
    """The check's own cases: each line marked `// flagged` must be found, and no other."""
    db_dir = os.path.join(scratch, "cases")
    os.makedirs(db_dir)
    with open(os.path.join(db_dir, "compile_commands.json"), "w") as f:
        json.dump([{"directory": HERE, "file": CASES,
                    "arguments": ["clang++", "-std=c++17", "-c", CASES]}], f)
    db = Database(os.path.join(db_dir, "compile_commands.json"), scratch)
    found, errors, _ = check([db], clang_query, 1, only=[CASES])
    with open(CASES) as f:
        marked = {"%s:%d" % (os.path.relpath(CASES, ROOT), n)
                  for n, line in enumerate(f, 1) if "// flagged" in line}
    seen = {where for where, _ in found}
    problems = errors[:]
    problems += ["not found: " + w for w in sorted(marked - seen)]
    problems += ["found, though sound: " + w for w in sorted(seen - marked)]
    return problems


def main():
    clang_query = shutil.which("clang-query") or shutil.which("clang-query-14")
    paths = sys.argv[1:]
    if not paths:
        paths = sorted(glob.glob(os.path.join(ROOT, "build", "*", "compile_commands.json")))
        if not paths:
            print("dangling-temporaries: no compile database under build/ yet; each preset's tests run this check")
            return 0
    if not clang_query:
        print("dangling-temporaries: clang-query is missing (Debian's clang-tools; tools/setup.sh installs it)")
        return 1
    jobs = int(os.environ.get("JOBS") or os.cpu_count() or 1)
    with tempfile.TemporaryDirectory(prefix="dangling-temporaries.") as scratch:
        problems = self_test(clang_query, scratch)
        if problems:
            print("dangling-temporaries: the check no longer finds its own cases; it cannot be trusted:")
            print("\n".join(problems[:40]))
            return 1
        databases, kinds = [], set()
        for p in paths:
            db = Database(p, scratch)
            # One native and one mingw build: the other presets compile the same sources again.
            if len(sys.argv) == 1 and db.kind() in kinds:
                continue
            kinds.add(db.kind())
            databases.append(db)
        found, errors, parsed = check(databases, clang_query, jobs)
    if errors:
        print("dangling-temporaries: clang could not read these files as their build does:")
        print("\n".join(errors[:40]))
        return 1
    if found:
        print("dangling-temporaries: iterators, pointers or views taken from temporaries that are gone or")
        print("are two different objects; copy the value into one named object first:")
        for where, what in found[:40]:
            print("%s: %s" % (where, what))
        return 1
    print("dangling-temporaries: %d files parsed; no range of two temporaries, nothing kept from a temporary" % parsed)
    return 0


if __name__ == "__main__":
    sys.exit(main())
