"""A page whose only picture is a 2 x 2 Indexed image with a one-bit soft mask of 34,862 x 4,332
samples (as scanned documents carry them), drawn across the page: the mask's squares, 1000
samples wide and 342 high (six points, whole pixels at 72 dpi), let the two colours of the
picture through in a chequer. The render test compares it with pdftoppm and bounds its CPU time;
the render benchmark times it beside mutool.

    big_mask.py <out.pdf>"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "testing"))
from pdf_file import stream_object as stream, write_pdf  # noqa: E402

MASK_W, MASK_H = 34862, 4332


def mask_data():
    row_bytes = (MASK_W + 7) // 8
    bands = []
    for band in range(2):
        row = bytearray(row_bytes)
        for left in range(0, MASK_W, 1000):
            if (left // 1000 + band) % 2 == 0:
                right = min(MASK_W, left + 1000)
                for x in range(left, right):
                    row[x >> 3] |= 0x80 >> (x & 7)
        bands.append(bytes(row))
    return b"".join(bands[(y // 342) % 2] for y in range(MASK_H))


def write(path):
    write_pdf(path, [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        b"/Resources << /XObject << /Im 5 0 R >> >> >>",
        stream(b"", b"0.9 0.9 0.5 rg 0 0 612 792 re f q 560 0 0 76 26 358 cm /Im Do Q\n"),
        stream(b"/Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 "
               b"/ColorSpace [/Indexed /DeviceRGB 1 <c01030 2040d0>] /SMask 6 0 R", bytes([0, 1, 1, 0])),
        stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /BitsPerComponent 1 /ColorSpace /DeviceGray"
               % (MASK_W, MASK_H), mask_data()),
    ])


if __name__ == "__main__":
    write(sys.argv[1])
