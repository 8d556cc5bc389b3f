#!/usr/bin/env python3
"""Encrypted PDFs that qpdf writes and other writers vary: the same document encrypted by qpdf, then
its encryption dictionary written the way some other writers do, with a new cross-reference table.

  unsigned-p.pdf     AES-256 (revision 6) whose /P is written as an unsigned 32-bit number
  rc4-no-length.pdf  RC4 128-bit (version 2, revision 3) without /Length
Both open with the passwords "user" and "owner"; the document is make-fixtures.py's.
"""
import importlib.util
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def base_document():
    """The plain document of make-fixtures.py, with its trailer."""
    spec = importlib.util.spec_from_file_location('cases', os.path.join(HERE, 'make-fixtures.py'))
    cases = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(cases)
    return cases.BASE


def with_table(body):
    """A file of the header and objects of body, with a fresh table and body's trailer keys."""
    head = body[:body.index(b'xref')]
    trailer = re.search(rb'trailer\s*(<<.*>>)\s*startxref', body, re.S).group(1)
    offsets = {int(m.group(1)): m.start(1) for m in re.finditer(rb'(?m)^(\d+) 0 obj\b', head)}
    size = max(offsets) + 1
    table = b'xref\n0 %d\n0000000000 65535 f \n' % size
    for n in range(1, size):
        table += b'%010d 00000 n \n' % offsets[n] if n in offsets else b'0000000000 00000 f \n'
    return head + table + b'trailer\n' + trailer + b'\nstartxref\n%d\n%%%%EOF\n' % len(head)


def encrypt(out, *args):
    subprocess.run(['qpdf', '--allow-weak-crypto', '--encrypt', 'user', 'owner'] + list(args) +
                   ['--', '--object-streams=disable', 'lenient-base.pdf', out], check=True)
    with open(out, 'rb') as f:
        return f.read()


def rewrite(name, data, old, new):
    assert data.count(old) == 1, (name, old)
    with open(name, 'wb') as f:
        f.write(with_table(data.replace(old, new)))


def main():
    with open('lenient-plain.pdf', 'wb') as f:
        f.write(base_document())
    # qpdf repairs the missing table quietly enough; exit code 3 means warnings only.
    r = subprocess.run(['qpdf', 'lenient-plain.pdf', 'lenient-base.pdf'], stderr=subprocess.DEVNULL)
    assert r.returncode in (0, 3)
    r6 = encrypt('lenient-r6.pdf', '256')
    p = int(re.search(rb'/P (-\d+)', r6).group(1))
    rewrite('unsigned-p.pdf', r6, b'/P %d ' % p, b'/P %d ' % (p + 2**32))
    rc4 = encrypt('lenient-rc4.pdf', '128', '--use-aes=n')
    rewrite('rc4-no-length.pdf', rc4, b'/Filter /Standard /Length 128 ', b'/Filter /Standard ')


if __name__ == '__main__':
    os.chdir(sys.argv[1])
    main()
