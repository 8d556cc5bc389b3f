#!/usr/bin/env python3
"""The most cases a Google Test program can hold, read from its source files (the configure step
checks a program's SHARDS count with it: a shard beyond the program's cases would hold none).

    count-cases.py <file.cpp>...

Prints the number, or "unbounded" where the sources cannot bound it. The count errs upwards, never
downwards, so that it never faults a SHARDS count the program can fill:
  - TEST and TEST_F are one case each; every branch of #if counts.
  - A name (suite or test) starting with DISABLED_ holds no case: Google Test neither runs it nor
    deals it a shard.
  - TEST_P is one case for each value of each INSTANTIATE_TEST_SUITE_P of its fixture. The values
    are counted for Values(a, b, ...), Bool() (two), Range(a, b[, step]) of whole numbers,
    ValuesIn(array) of an array written in these files as name[] = {...}, and Combine(...) of
    these (the product); any other generator, such as ValuesIn of a function's result, is
    unbounded.
  - TYPED_TEST is one case for each type of its fixture's TYPED_TEST_SUITE, and TYPED_TEST_P one
    for each type of each INSTANTIATE_TYPED_TEST_SUITE_P; the types are counted in
    Types<...>, written there or named by a using or typedef in these files, else unbounded.
  - A file that defines a macro of its own around these (#define ... TEST(...)) is unbounded.
"""

import re
import sys

UNBOUNDED = None


def strip(text):
    """The source without comments, and with the contents of string and character literals
    blanked (the quotes stay, so that each literal is still one argument)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            out.append(" ")
            i = n if j < 0 else j + 2
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == '_')):
            m = re.match(r'R"([^()\\ ]{0,16})\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i + m.end())
            out.append('""')
            i = n if end < 0 else end + len(m.group(1)) + 2
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def split_args(text, open_char="(", close_char=")"):
    """The top-level arguments of text, which starts just after an opening bracket; and the index
    after the matching closing one. Template brackets count only for open_char '<'."""
    depth, args, start, i = 0, [], 0, 0
    pairs = {"(": ")", "[": "]", "{": "}"}
    if open_char == "<":
        pairs["<"] = ">"
    closers = set(pairs.values())
    while i < len(text):
        c = text[i]
        if c in pairs:
            depth += 1
        elif c in closers:
            if depth == 0:
                if c == close_char:
                    args.append(text[start:i].strip())
                    return [a for a in args if a] if args != [""] else [], i + 1
                return None, i
            depth -= 1
        elif c == "," and depth == 0:
            args.append(text[start:i].strip())
            start = i + 1
        i += 1
    return None, i


def calls(text, names):
    """(name, arguments) of every call of one of the macros in text."""
    pattern = re.compile(r"(?<![A-Za-z0-9_])(" + "|".join(names) + r")\s*\(")
    for m in pattern.finditer(text):
        args, _ = split_args(text[m.end():])
        if args is not None:
            yield m.group(1), args


def unqualified(expr):
    return re.sub(r"^(::)?(testing::)?", "", expr.strip())


class Sources:
    def __init__(self, text):
        self.text = text
        # Arrays written out: name[] = { ... } or name[N] = { ... }.
        self.arrays = {}
        for m in re.finditer(r"([A-Za-z_][A-Za-z0-9_]*)\s*\[[^\]]*\]\s*=\s*\{", text):
            args, _ = split_args(text[m.end():], "{", "}")
            if args is not None:
                self.arrays[m.group(1)] = len(args)
        # Type lists: using Name = Types<...>; or typedef Types<...> Name;
        self.type_lists = {}
        for m in re.finditer(r"using\s+([A-Za-z_][A-Za-z0-9_]*)\s*=\s*(?:::)?(?:testing::)?Types\s*<", text):
            args, _ = split_args(text[m.end():], "<", ">")
            if args is not None:
                self.type_lists[m.group(1)] = len(args)
        for m in re.finditer(r"typedef\s+(?:::)?(?:testing::)?Types\s*<", text):
            args, end = split_args(text[m.end():], "<", ">")
            name = re.match(r"\s*([A-Za-z_][A-Za-z0-9_]*)", text[m.end() + end:])
            if args is not None and name:
                self.type_lists[name.group(1)] = len(args)

    def values(self, expr):
        """How many values the generator expression gives, or UNBOUNDED."""
        expr = unqualified(expr)
        m = re.match(r"([A-Za-z_]+)\s*\(", expr)
        if not m:
            return UNBOUNDED
        args, end = split_args(expr[m.end():])
        if args is None or expr[m.end() + end:].strip():
            return UNBOUNDED
        kind = m.group(1)
        if kind == "Values":
            return len(args)
        if kind == "Bool" and not args:
            return 2
        if kind == "Range" and len(args) in (2, 3) and all(re.fullmatch(r"-?\d+", a) for a in args):
            first, last = int(args[0]), int(args[1])
            step = int(args[2]) if len(args) == 3 else 1
            return max(0, -(-(last - first) // step)) if step > 0 else UNBOUNDED
        if kind == "ValuesIn" and len(args) == 1 and re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", args[0]):
            return self.arrays.get(args[0], UNBOUNDED)
        if kind == "Combine" and args:
            product = 1
            for a in args:
                v = self.values(a)
                if v is UNBOUNDED:
                    return UNBOUNDED
                product *= v
            return product
        return UNBOUNDED

    def types(self, expr):
        expr = unqualified(expr)
        m = re.match(r"Types\s*<", expr)
        if m:
            args, _ = split_args(expr[m.end():], "<", ">")
            return UNBOUNDED if args is None else len(args)
        return self.type_lists.get(expr, UNBOUNDED)


def disabled(*names):
    return any(n.startswith("DISABLED_") for n in names)


def count(texts):
    for text in texts:
        for line in re.findall(r"^\s*#\s*define\b.*(?:\\\n.*)*", text, re.M):
            if re.search(r"(?<![A-Za-z0-9_])(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\s*\(", line):
                return UNBOUNDED
    text = "\n".join(re.sub(r"^\s*#.*(?:\\\n.*)*", "", t, flags=re.M) for t in texts)
    src = Sources(text)
    total = 0
    per_fixture = {}  # TEST_P and TYPED_TEST_P cases of each fixture, for one value or type
    typed = {}
    for name, args in calls(text, ["TEST", "TEST_F", "TEST_P", "TYPED_TEST", "TYPED_TEST_P"]):
        if len(args) != 2 or disabled(*args):
            continue
        if name in ("TEST", "TEST_F"):
            total += 1
        elif name == "TYPED_TEST":
            typed[args[0]] = typed.get(args[0], 0) + 1
        else:
            per_fixture[args[0]] = per_fixture.get(args[0], 0) + 1
    for name, args in calls(text, ["TYPED_TEST_SUITE", "TYPED_TEST_CASE"]):
        if len(args) >= 2 and args[0] in typed:
            n = src.types(args[1])
            if n is UNBOUNDED:
                return UNBOUNDED
            total += n * typed.pop(args[0])
    if typed:
        return UNBOUNDED  # typed tests whose type list was not found
    for name, args in calls(text, ["INSTANTIATE_TEST_SUITE_P", "INSTANTIATE_TEST_CASE_P",
                                   "INSTANTIATE_TYPED_TEST_SUITE_P", "INSTANTIATE_TYPED_TEST_CASE_P"]):
        if len(args) < 3 or args[1] not in per_fixture or disabled(args[0], args[1]):
            continue
        n = src.types(args[2]) if "TYPED" in name else src.values(args[2])
        if n is UNBOUNDED:
            return UNBOUNDED
        total += n * per_fixture[args[1]]
    return total


def main(paths):
    texts = []
    for path in paths:
        with open(path, encoding="utf-8", errors="replace") as f:
            texts.append(strip(f.read()))
    n = count(texts)
    print("unbounded" if n is UNBOUNDED else n)


if __name__ == "__main__":
    main(sys.argv[1:])
