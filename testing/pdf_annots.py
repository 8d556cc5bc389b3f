#!/usr/bin/env python3
"""The annotations of a PDF file as qpdf reads them, one line per key:

    <page>.<index>.<key> <value>

page and index count from 0 in /Annots order. Values: names as "/Name", numbers as written (at
most four decimals), text strings as their text, arrays as their elements joined by blanks
(arrays inside arrays in brackets),
dictionaries as "{key value ...}" the same way; a reference to another annotation of the same
page as "annot <index>", any other reference as "ref <number>", and a stream as "stream".
Also one line "<page>.count <n>" per page. An optional second argument is the file's password.

With --structure (anywhere among the arguments), each annotation with a /StructParent also gets a
line "<page>.<index>.structure <element> kids <kids>": the structure element the parent tree gives
for it (found as a reader finds it, through the number tree's limits), and the annotations that
element's object references (/OBJR) name, in order, each as above ("annot <index>", "ref <n>")."""
import json
import subprocess
import sys


def number_tree_value(resolve, node, key, depth=0):
    if not isinstance(node, dict) or depth > 32:
        return None
    nums = resolve(node.get("/Nums")) or []
    for i in range(0, len(nums) - 1, 2):
        if nums[i] == key:
            return nums[i + 1]
    for kid in resolve(node.get("/Kids")) or []:
        kid = resolve(kid)
        limits = resolve(kid.get("/Limits")) if isinstance(kid, dict) else None
        if limits and len(limits) >= 2 and not limits[0] <= key <= limits[1]:
            continue
        found = number_tree_value(resolve, kid, key, depth + 1)
        if found is not None:
            return found
    return None


def main():
    structure = "--structure" in sys.argv
    if structure:
        sys.argv.remove("--structure")
    path = sys.argv[1]
    cmd = ["qpdf", "--json=2", "--json-key=qpdf", "--json-key=pages"]
    if len(sys.argv) > 2:
        cmd.append("--password=" + sys.argv[2])
    run = subprocess.run(cmd + [path], capture_output=True)
    # 3: qpdf read the file with warnings (a damaged file it mended), and wrote all of it.
    if run.returncode not in (0, 3):
        raise subprocess.CalledProcessError(run.returncode, run.args, run.stdout, run.stderr)
    data = json.loads(run.stdout)
    objects = data["qpdf"][1]

    def resolve(value):
        if isinstance(value, str) and value.endswith(" R"):
            entry = objects.get("obj:" + value)
            if entry is None:
                return None
            return entry.get("value", entry.get("stream", {}).get("dict"))
        return value

    def is_stream(value):
        return isinstance(value, str) and value.endswith(" R") and "stream" in objects.get("obj:" + value, {})

    for p, page in enumerate(data["pages"]):
        annots = resolve(resolve(page["object"]).get("/Annots", [])) or []
        first = {}
        for i, a in enumerate(annots):
            if isinstance(a, str):
                first.setdefault(a, i)

        def text(value):
            if isinstance(value, bool):
                return "true" if value else "false"
            if isinstance(value, (int, float)):
                return ("%.4f" % value).rstrip("0").rstrip(".") if isinstance(value, float) else str(value)
            if isinstance(value, str):
                if value.endswith(" R"):
                    if value in first:
                        return "annot %d" % first[value]
                    if is_stream(value):
                        return "stream"
                    return "ref " + value.split()[0]
                if value.startswith("u:") or value.startswith("b:"):
                    return value[2:]
                return value
            if isinstance(value, list):
                return " ".join("[" + text(v) + "]" if isinstance(v, list) else text(v) for v in value)
            if isinstance(value, dict):
                return "{" + " ".join(k + " " + text(v) for k, v in sorted(value.items())) + "}"
            return "null"

        print("%d.count %d" % (p, len(annots)))
        for i, a in enumerate(annots):
            d = resolve(a)
            if not isinstance(d, dict):
                continue
            for key, value in sorted(d.items()):
                print("%d.%d.%s %s" % (p, i, key, text(value)))
            if structure and isinstance(d.get("/StructParent"), int):
                root = resolve(resolve(objects["trailer"]["value"].get("/Root")) or {}) or {}
                tree = resolve(resolve(root.get("/StructTreeRoot")) or {}) or {}
                element = number_tree_value(resolve, resolve(tree.get("/ParentTree")), d["/StructParent"])
                kids = resolve(resolve(element).get("/K")) if isinstance(resolve(element), dict) else None
                if not isinstance(kids, list):
                    kids = [] if kids is None else [kids]
                named = []
                for kid in kids:
                    kid = resolve(kid) if isinstance(kid, str) else kid
                    if isinstance(kid, dict) and kid.get("/Type") == "/OBJR":
                        named.append(text(kid.get("/Obj")))
                print("%d.%d.structure %s kids %s" % (p, i, text(element) if element else "none", " ".join(named)))


if __name__ == "__main__":
    main()
