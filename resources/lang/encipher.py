#!/usr/bin/env python3
"""Checks a plaintext language file and writes it enciphered: one RC4 stream under the key.

usage: encipher.py <key> <plaintext.xml> <output>
"""
import sys
import xml.etree.ElementTree as ET
from pathlib import Path


def rc4(key: bytes, data: bytes) -> bytes:
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) & 0xFF
        s[i], s[j] = s[j], s[i]
    out = bytearray(len(data))
    i = j = 0
    for n, byte in enumerate(data):
        i = (i + 1) & 0xFF
        j = (j + s[i]) & 0xFF
        s[i], s[j] = s[j], s[i]
        out[n] = byte ^ s[(s[i] + s[j]) & 0xFF]
    return bytes(out)


def main():
    key, source, target = sys.argv[1].encode("utf-8"), Path(sys.argv[2]), Path(sys.argv[3])
    if not key:
        sys.exit("encipher.py: empty key")
    text = source.read_bytes()
    ET.fromstring(text)  # a language file that does not parse is a build error, not a silent one
    target.parent.mkdir(parents=True, exist_ok=True)
    target.write_bytes(rc4(key, text))


if __name__ == "__main__":
    main()
