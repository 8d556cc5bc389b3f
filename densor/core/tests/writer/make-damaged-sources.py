#!/usr/bin/env python3
"""Sources whose stored bytes a writer must not copy as they stand, written here byte by byte.

  reused-number.pdf   revision 1 keeps its cross-reference stream as object 5; the update gives
                      number 5 to the page's font
  stale-sections.pdf  an incremental update whose last "startxref" points nowhere, so that a reader
                      rebuilds: the old table, trailer and "%%EOF" lie between objects
  damaged-objects.pdf objects that read only with repairs: a stream whose Length is short, one
                      without Length, a dictionary without ">>", an object without "endobj"
  misplaced-entry.pdf the table places the font (object 5) at the header of object 4

damaged-sources.txt lists them, one per line: the file, then the object numbers whose text qpdf must
show in the copy (each with a word it must contain).
"""
import os
import re
import sys
import zlib

CONTENT = b'BT /F1 24 Tf 20 100 Td (Hello) Tj ET'
PAGE = b'<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 4 0 R/Resources<</Font<</F1 5 0 R>>>>>>'
FONT = b'<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>'


def obj(num, body):
    return b'%d 0 obj\n%s\nendobj\n' % (num, body)


def stream(num, payload, dict_entries=b''):
    return obj(num, b'<<%s/Length %d>>\nstream\n%s\nendstream' % (dict_entries, len(payload), payload))


def offsets(data):
    """The offset of the last definition of each object in data."""
    return {int(m.group(1)): m.start(1) for m in re.finditer(rb'(?m)^(\d+) 0 obj\b', data)}


def table(data, size, trailer, where=None):
    """data followed by a table over objects 0 to size - 1 placed where their text is (or where
    says), and its trailer."""
    at = offsets(data)
    at.update(where or {})
    out = b'xref\n0 %d\n0000000000 65535 f \n' % size
    for n in range(1, size):
        out += b'%010d 00000 n \n' % at[n] if n in at else b'0000000000 00000 f \n'
    return data + out + b'trailer\n%s\nstartxref\n%d\n%%%%EOF\n' % (trailer, len(data))


def xref_stream(data, num, objects, extra):
    """data followed by cross-reference stream num over the objects (itself included)."""
    at = offsets(data)
    at[num] = len(data)
    entries = b''.join(b'\x01' + at[n].to_bytes(4, 'big') + b'\x00' for n in objects)
    index = b' '.join(b'%d 1' % n for n in objects)
    return (data + stream(num, entries, b'/Type/XRef/W[1 4 1]/Index[%s]%s' % (index, extra)) +
            b'startxref\n%d\n%%%%EOF\n' % at[num])


def base(page=PAGE):
    return (b'%PDF-1.7\n' + obj(1, b'<</Type/Catalog/Pages 2 0 R>>') + obj(2, b'<</Type/Pages/Kids[3 0 R]/Count 1>>') +
            obj(3, page) + stream(4, CONTENT))


def main():
    files = {}
    # The first revision's page has no font; its cross-reference stream is object 5.
    first = xref_stream(base(b'<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 4 0 R>>'), 5,
                        [1, 2, 3, 4, 5], b'/Size 6/Root 1 0 R')
    prev = int(first.rsplit(b'startxref\n', 1)[1].split(b'\n')[0])
    update = first + obj(5, FONT) + obj(3, PAGE)
    files['reused-number.pdf'] = (xref_stream(update, 6, [3, 5, 6], b'/Size 7/Root 1 0 R/Prev %d' % prev),
                                  [(5, 'Helvetica'), (3, '/F1')])

    first = table(base() + obj(5, FONT) + obj(6, b'<</Title(Stale sections)>>'), 7, b'<</Size 7/Root 1 0 R>>')
    update = table(first + obj(2, b'<</Type/Pages/Kids[3 0 R]/Count 1/Updated true>>'), 7,
                   b'<</Size 7/Root 1 0 R/Prev %d>>' % first.index(b'xref'))
    files['stale-sections.pdf'] = (update.rsplit(b'startxref', 1)[0] + b'startxref\n999999\n%%EOF\n',
                                   [(2, 'Updated'), (6, 'Stale')])

    damaged = (b'%PDF-1.7\n' + obj(1, b'<</Type/Catalog/Pages 2 0 R/Extra 7 0 R>>') +
               obj(2, b'<</Type/Pages/Kids[3 0 R]/Count 1') + obj(3, PAGE) +
               obj(4, b'<</Length 20>>\nstream\n%s\nendstream' % CONTENT) + obj(5, FONT) +
               b'6 0 obj\n<</Kind/NoEndobj>>\n' + obj(7, b'<</Filter/FlateDecode>>\nstream\n%s\nendstream' %
                                                      zlib.compress(b'0 0 m 10 10 l S %Seven')) +
               obj(8, b'[6 0 R]'))
    files['damaged-objects.pdf'] = (table(damaged, 9, b'<</Size 9/Root 1 0 R>>'),
                                    [(4, 'Hello'), (2, 'Kids'), (6, 'NoEndobj'), (7, 'Seven')])

    plain = base() + obj(5, FONT)
    files['misplaced-entry.pdf'] = (table(plain, 6, b'<</Size 6/Root 1 0 R>>', {5: offsets(plain)[4]}),
                                    [(5, 'Helvetica')])

    with open('damaged-sources.txt', 'w') as listing:
        for name, (data, expect) in files.items():
            with open(name, 'wb') as f:
                f.write(data)
            listing.write(name + ''.join(' %d:%s' % e for e in expect) + '\n')


if __name__ == '__main__':
    os.chdir(sys.argv[1])
    main()
