"""Fixture scripts that write a small PDF file by hand: numbered objects (object 1 is the
catalog), a cross-reference table and a trailer, laid out exactly as written so that offsets are
right. The Python counterpart of pdf_file.h."""
import zlib


def stream_object(dict_body, content, compress=True):
    """A stream object's text: the dictionary's entries, then the data (Flate-compressed unless
    told otherwise)."""
    if compress:
        content = zlib.compress(content)
        dict_body += b" /Filter /FlateDecode"
    return b"<< " + dict_body + b" /Length %d >>\nstream\n" % len(content) + content + b"\nendstream"


def write_pdf(path, objects, trailer=b""):
    """trailer: further entries of the trailer dictionary."""
    data = bytearray(b"%PDF-1.7\n")
    offsets = []
    for i, body in enumerate(objects):
        offsets.append(len(data))
        data += b"%d 0 obj\n" % (i + 1) + body + b"\nendobj\n"
    xref = len(data)
    data += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for off in offsets:
        data += b"%010d 00000 n \n" % off
    data += b"trailer\n<< /Size %d /Root 1 0 R %s>>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, trailer, xref)
    with open(path, "wb") as f:
        f.write(data)
