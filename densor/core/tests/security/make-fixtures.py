#!/usr/bin/env python3
"""Encrypted PDFs made by qpdf from one plain document, with what qpdf decrypts them to.

For each case <name> the output folder gets:
  <name>.pdf   the file qpdf wrote (no object streams, so every string is encrypted on its own)
  <name>.txt   what the tests need, one item per line:
                 password user|owner <hex>
                 encrypt <path> <int|name|bool|hex> <value>   the encryption dictionary
                 id0 <hex>                                    first element of the trailer's ID
                 raw <num> <gen> string|stream <hex>          bytes as stored in the file
                 plain <num> <gen> string|stream <hex>        what qpdf decrypts them to
  cases.txt    the case names

Raw bytes are read from the file with a small tokenizer; the decrypted values come from
`qpdf --json` (strings as "u:"/"b:", stream data raw but decrypted).
"""
import base64
import json
import re
import subprocess
import sys

BASE = b"""%PDF-1.7
1 0 obj
<< /Type /Catalog /Pages 2 0 R /Extra 6 0 R /Empty 7 0 R >>
endobj
2 0 obj
<< /Type /Pages /Kids [3 0 R] /Count 1 >>
endobj
3 0 obj
<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << >> >>
endobj
4 0 obj
<< /Length 44 >>
stream
BT /F1 12 Tf 20 100 Td (Hello, world) Tj ET
endstream
endobj
5 0 obj
<< /Title (Secret title \\(with parens\\) and \\\\ backslash) /Author <00FF10E0C3A9> >>
endobj
6 0 obj
[ (first string) <DEADBEEF> << /Nested (deep string of more than sixteen bytes) >> (x) ()
  (exactly 16 bytes) (exactly thirty-two bytes long...) ]
endobj
7 0 obj
<< /Length 0 >>
stream

endstream
endobj
trailer
<< /Root 1 0 R /Info 5 0 R /Size 8 >>
"""

# name, user password, owner password, qpdf key length and options
CASES = [
    ("rc4-40", "user", "owner", ["40"]),
    ("rc4-40-restricted", "user", "owner", ["40", "--print=n", "--modify=n", "--extract=n", "--annotate=n"]),
    ("rc4-128", "user", "owner", ["128", "--use-aes=n"]),
    ("rc4-128-v4", "user", "owner", ["128", "--use-aes=n", "--force-V4"]),
    ("rc4-128-empty-user", "", "owner", ["128", "--use-aes=n"]),
    ("aes-128", "user", "owner", ["128", "--use-aes=y"]),
    ("aes-128-restricted", "user", "owner",
     ["128", "--use-aes=y", "--print=none", "--modify=none", "--extract=n", "--annotate=n"]),
    ("aes-128-clear-metadata", "user", "owner", ["128", "--use-aes=y", "--cleartext-metadata"]),
    ("aes-128-unicode", "p\u00e4ssw\u00f6rd", "\u00dcn\u00efc\u00f8d\u00e9", ["128", "--use-aes=y"]),
    ("aes-256", "user", "owner", ["256"]),
    ("aes-256-r5", "user", "owner", ["256", "--force-R5"]),
    ("aes-256-restricted", "user", "owner", ["256", "--print=low", "--modify=form", "--extract=n"]),
    ("aes-256-clear-metadata", "user", "owner", ["256", "--cleartext-metadata"]),
    ("aes-256-empty-user", "", "owner", ["256"]),
    ("aes-256-unicode", "\u043f\u0430\u0440\u043e\u043b\u044c", "\u5bc6\u7801 p\u00e4ss", ["256"]),
]

WS = b" \t\r\n\f\0"
DELIM = b"()<>[]{}/%"


def literal(data, i):
    """Bytes of the literal string starting at data[i] == '(', and the index after it."""
    out = bytearray()
    depth = 1
    i += 1
    while True:
        c = data[i]
        i += 1
        if c == 0x5C:  # backslash
            e = data[i]
            i += 1
            simple = {ord("n"): 10, ord("r"): 13, ord("t"): 9, ord("b"): 8, ord("f"): 12}
            if e in simple:
                out.append(simple[e])
            elif 0x30 <= e <= 0x37:
                v = e - 0x30
                for _ in range(2):
                    if 0x30 <= data[i] <= 0x37:
                        v = v * 8 + data[i] - 0x30
                        i += 1
                out.append(v & 0xFF)
            elif e == 13:
                if data[i] == 10:
                    i += 1
            elif e != 10:
                out.append(e)
        elif c == 0x28:
            depth += 1
            out.append(c)
        elif c == 0x29:
            depth -= 1
            if depth == 0:
                return bytes(out), i
            out.append(c)
        elif c == 13:
            if data[i] == 10:
                i += 1
            out.append(10)
        else:
            out.append(c)


def raw_objects(data):
    """{(num, gen): [("string"|"stream", bytes), ...]} as stored in the file."""
    objects = {}
    for m in re.finditer(rb"(?m)^(\d+) (\d+) obj", data):
        key = (int(m.group(1)), int(m.group(2)))
        items = []
        i = m.end()
        last_words = []
        while True:
            c = data[i]
            if c in WS:
                i += 1
            elif c == 0x25:  # comment
                while data[i] not in b"\r\n":
                    i += 1
            elif c == 0x28:
                s, i = literal(data, i)
                items.append(("string", s))
            elif data[i:i + 2] in (b"<<", b">>"):
                i += 2
            elif c == 0x3C:
                j = data.index(b">", i)
                digits = re.sub(rb"\s", b"", data[i + 1:j])
                if len(digits) % 2:
                    digits += b"0"
                items.append(("string", bytes.fromhex(digits.decode())))
                i = j + 1
            elif c in b"[]{}":
                i += 1
            else:
                j = i + 1
                while j < len(data) and data[j] not in WS and data[j] not in DELIM:
                    j += 1
                word = data[i:j]
                i = j
                if word == b"endobj":
                    break
                if word == b"stream":
                    length = int(last_words[last_words.index(b"/Length") + 1])
                    i += 2 if data[i:i + 2] == b"\r\n" else 1
                    items.append(("stream", data[i:i + length]))
                    i += length
                    continue
                last_words.append(word)  # names keep their '/'
        objects[key] = items
    return objects


def plain_strings(value, out):
    if isinstance(value, str):
        if value.startswith("u:"):
            text = value[2:]
            if any(ord(ch) > 127 for ch in text):
                sys.exit("plain text with non-ASCII characters would need its PDF encoding: " + text)
            out.append(text.encode("ascii"))
        elif value.startswith("b:"):
            out.append(bytes.fromhex(value[2:]))
    elif isinstance(value, list):
        for v in value:
            plain_strings(v, out)
    elif isinstance(value, dict):
        for v in value.values():
            plain_strings(v, out)


def encrypt_lines(value, path, out):
    for key, v in value.items():
        p = path + key
        if isinstance(v, dict):
            encrypt_lines(v, p, out)
        elif isinstance(v, bool):
            out.append("encrypt %s bool %s" % (p, "true" if v else "false"))
        elif isinstance(v, int):
            out.append("encrypt %s int %d" % (p, v))
        elif v.startswith("/"):
            out.append("encrypt %s name %s" % (p, v[1:]))
        else:
            out.append("encrypt %s hex %s" % (p, string_hex(v)))


def string_hex(v):
    """A JSON string value as the hex of its bytes (binary strings; text only when Latin-1)."""
    return v[2:] if v.startswith("b:") else v[2:].encode("latin-1").hex()


def main():
    out = sys.argv[1]
    with open(out + "/base-in.pdf", "wb") as f:
        f.write(BASE)
    # qpdf rebuilds the missing cross-reference table and warns about it (exit code 3).
    subprocess.run(["qpdf", out + "/base-in.pdf", out + "/base.pdf"], check=False, stderr=subprocess.DEVNULL)
    names = []
    for name, user, owner, args in CASES:
        pdf = "%s/%s.pdf" % (out, name)
        subprocess.run(["qpdf", "--allow-weak-crypto", "--object-streams=disable", "--encrypt", user, owner]
                       + args + ["--", out + "/base.pdf", pdf], check=True)
        js = json.loads(subprocess.run(
            ["qpdf", "--json=2", "--json-key=qpdf", "--json-stream-data=inline", "--decode-level=none",
             "--password=" + owner, pdf], check=True, capture_output=True).stdout)
        objs = js["qpdf"][1]
        trailer = objs["trailer"]["value"]
        enc_num = int(trailer["/Encrypt"].split()[0])
        lines = ["password user " + user.encode().hex(), "password owner " + owner.encode().hex()]
        encrypt_lines(objs["obj:%d 0 R" % enc_num]["value"], "", lines)
        lines.append("id0 " + string_hex(trailer["/ID"][0]))
        raw = raw_objects(open(pdf, "rb").read())
        for key, entry in objs.items():
            m = re.match(r"obj:(\d+) (\d+) R", key)
            if not m or int(m.group(1)) == enc_num:
                continue
            num, gen = int(m.group(1)), int(m.group(2))
            for kind, data in raw.get((num, gen), []):
                lines.append("raw %d %d %s %s" % (num, gen, kind, data.hex()))
            strings = []
            if "stream" in entry:
                plain_strings(entry["stream"]["dict"], strings)
                lines.append("plain %d %d stream %s" % (
                    num, gen, base64.b64decode(entry["stream"]["data"]).hex()))
            else:
                plain_strings(entry["value"], strings)
            for s in strings:
                lines.append("plain %d %d string %s" % (num, gen, s.hex()))
        with open("%s/%s.txt" % (out, name), "w") as f:
            f.write("\n".join(lines) + "\n")
        names.append(name)
    with open(out + "/cases.txt", "w") as f:
        f.write("\n".join(names) + "\n")


if __name__ == "__main__":
    main()
