#!/usr/bin/env python3
"""Renames the crypt filters of a file that qpdf encrypted with AES-128 to "Identity", keeping every
offset: the password entries and the encrypted strings and streams stay as they were. qpdf refuses
the result without its password; a reader that takes the names at their word opens it with any.

usage: pdf_identity_filters.py <qpdf-encrypted.pdf> <output.pdf>
"""
import re
import subprocess
import sys


def rename(data):
    names = re.search(rb"/StmF /StdCF /StrF /StdCF", data)
    event = data.find(b"/AuthEvent /DocOpen ")
    if not names or event < 0 or event > names.start():
        sys.exit("pdf_identity_filters: no crypt filter names to rename")
    # The crypt filter's optional /AuthEvent makes room for the longer names.
    return (data[:event] + data[event + 20:names.start()] + b"/StmF /Identity /StrF /Identity" + b" " * 14 +
            data[names.end():])


def main():
    with open(sys.argv[1], "rb") as f:
        data = rename(f.read())
    with open(sys.argv[2], "wb") as f:
        f.write(data)
    if b"invalid password" not in subprocess.run(["qpdf", "--check", sys.argv[2]], capture_output=True).stderr:
        sys.exit("pdf_identity_filters: qpdf opens %s without its password" % sys.argv[2])


if __name__ == "__main__":
    main()
