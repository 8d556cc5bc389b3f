"""Image-pass fixtures that need more than the command-line tools.

  make_fixtures.py lzw <dir>     a stencil image; hand-assembled PDFs of LZW images (grey, indexed 4-bit, 1-bit,
                                 16-bit, colour key, TIFF predictor), and two whose LZW data is
                                 padded to exactly the Flate size of their samples and to one
                                 byte less
  make_fixtures.py matte <dir>   pre-multiplied pictures: soft masks with /Matte (orange), one of the image's
                                 size and one of half its size, over a green background
  make_fixtures.py mixed <dir>   a ReportLab document: text, a 600-dpi photo drawn on two pages,
                                 a picture with alpha, a colour-keyed picture, a small JPEG, and a
                                 photo inside a scaled form next to a large rectangle
"""
import os
import random
import sys
import zlib


def lzw(data):
    """LZW as PDF reads it (9-bit codes, MSB first); a clear code every 200 codes keeps the code
    width at 9."""
    acc, nbits, out = 0, 0, bytearray()

    def put(code):
        nonlocal acc, nbits
        acc = (acc << 9) | code
        nbits += 9
        while nbits >= 8:
            nbits -= 8
            out.append((acc >> nbits) & 0xFF)

    def fresh():
        return {bytes([i]): i for i in range(256)}, 258

    put(256)
    table, nxt = fresh()
    count, w = 0, b''
    for b in data:
        c = bytes([b])
        if w + c in table:
            w += c
            continue
        put(table[w])
        count += 1
        if count >= 200:
            put(256)
            table, nxt = fresh()
            count = 0
        else:
            table[w + c] = nxt
            nxt += 1
        w = c
    if w:
        put(table[w])
    put(257)
    if nbits:
        out.append((acc << (8 - nbits)) & 0xFF)
    return bytes(out)


def assemble(objects):
    out = bytearray(b'%PDF-1.7\n%\xe2\xe3\xcf\xd3\n')
    offsets = []
    for i, obj in enumerate(objects):
        offsets.append(len(out))
        out += b'%d 0 obj\n' % (i + 1) + obj + b'\nendobj\n'
    xref = len(out)
    out += b'xref\n0 %d\n0000000000 65535 f \n' % (len(objects) + 1)
    for off in offsets:
        out += b'%010d 00000 n \n' % off
    out += b'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (len(objects) + 1, xref)
    return bytes(out)


def image_pages(images):
    """One page per image, the image drawn over 144 x 144 points. images: (dict text, data)."""
    n = len(images)
    objects = [b'<< /Type /Catalog /Pages 2 0 R >>',
               b'<< /Type /Pages /Kids [%s] /Count %d >>' % (b' '.join(b'%d 0 R' % (3 + 3 * i) for i in range(n)), n)]
    for i, (dict_text, data) in enumerate(images):
        page, content, image = 3 + 3 * i, 4 + 3 * i, 5 + 3 * i
        objects.append(b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents %d 0 R '
                       b'/Resources << /XObject << /Im0 %d 0 R >> >> >>' % (content, image))
        ops = b'q 144 0 0 144 28 28 cm /Im0 Do Q'
        objects.append(b'<< /Length %d >>\nstream\n' % len(ops) + ops + b'\nendstream')
        objects.append(b'<< /Type /XObject /Subtype /Image ' + dict_text + b' /Length %d >>\nstream\n' % len(data) +
                       data + b'\nendstream')
    return assemble(objects)


def make_lzw(folder):
    rnd = random.Random(7)
    grey = bytes((x * 4 + y * 3) & 0xFF for y in range(64) for x in range(64))
    indexed = bytes(((x // 4) << 4 | (y // 4)) & 0xFF for y in range(64) for x in range(32))  # two 4-bit pixels a byte
    palette = b''.join(bytes([i * 16, 255 - i * 16, (i * 40) & 0xFF]) for i in range(16))
    bilevel = bytes((0xF0 if (y // 4) % 2 else 0x0F) ^ (0xFF if y % 3 == 0 else 0) for y in range(64) for _ in range(8))
    rgb16 = b''.join(bytes([x * 8, 0x55, y * 8, 0xAA, (x * y) & 0xFF, 0x11]) for y in range(32) for x in range(32))
    keyed = b''.join(bytes([0, 200, 0]) if (x + y) % 5 == 0 else bytes([x * 4, y * 4, 128])
                     for y in range(64) for x in range(64))
    # The same noisy row over and over: the predictor's differences do not help LZW, Flate's
    # matches do.
    row = [rnd.randrange(256) for _ in range(64)]
    diffs = bytearray()
    for y in range(64):
        prev = 0
        for x in range(64):
            v = row[x]
            diffs.append((v - prev) & 0xFF)
            prev = v
    cases = [
        (b'/Width 64 /Height 64 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /LZWDecode', lzw(grey)),
        (b'/Width 64 /Height 64 /ColorSpace [/Indexed /DeviceRGB 15 <' + palette.hex().encode() +
         b'>] /BitsPerComponent 4 /Filter /LZWDecode', lzw(indexed)),
        (b'/Width 64 /Height 64 /ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0] /Filter /LZWDecode',
         lzw(bilevel)),
        (b'/Width 32 /Height 32 /ColorSpace /DeviceRGB /BitsPerComponent 16 /Filter /LZWDecode', lzw(rgb16)),
        (b'/Width 64 /Height 64 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Mask [0 0 200 200 0 0] '
         b'/Filter [/LZWDecode]', lzw(keyed)),
        (b'/Width 64 /Height 64 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /LZWDecode '
         b'/DecodeParms << /Predictor 2 /Colors 1 /BitsPerComponent 8 /Columns 64 >>', lzw(bytes(diffs))),
    ]
    with open(os.path.join(folder, 'lzw_images.pdf'), 'wb') as f:
        f.write(image_pages(cases))
    # A 1200 x 1200 stencil over 4 x 4 inches (300 dpi), unfiltered, painted red over blue.
    stencil = bytes(0xFF if ((xb // 4 + y // 32) % 2) else 0 for y in range(1200) for xb in range(150))
    ops = b'0 0 1 rg 0 0 400 400 re f 1 0 0 rg q 288 0 0 288 56 56 cm /Im0 Do Q'
    with open(os.path.join(folder, 'stencil.pdf'), 'wb') as f:
        f.write(assemble([
            b'<< /Type /Catalog /Pages 2 0 R >>', b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
            b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Contents 4 0 R '
            b'/Resources << /XObject << /Im0 5 0 R >> >> >>',
            b'<< /Length %d >>\nstream\n' % len(ops) + ops + b'\nendstream',
            b'<< /Type /XObject /Subtype /Image /Width 1200 /Height 1200 /ImageMask true /BitsPerComponent 1 '
            b'/Length %d >>\nstream\n' % len(stencil) + stencil + b'\nendstream']))
    # Few random samples: LZW shorter than Flate, padded after its end code to a chosen length.
    samples = bytes(rnd.randrange(256) for _ in range(16))
    coded, flate = lzw(samples), len(zlib.compress(samples))
    assert len(coded) < flate - 1
    for name, size in (('lzw_length_equal.pdf', flate), ('lzw_length_short.pdf', flate - 1)):
        padded = coded + b'\0' * (size - len(coded))
        case = (b'/Width 4 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /LZWDecode', padded)
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(image_pages([case]))


def make_matte(folder):
    """Two pages, each a 600 x 400 picture at 300 dpi whose samples are pre-multiplied with the
    matte colour of its soft mask, over a green background; the second mask is 300 x 200, which
    readers take as a plain soft mask (a matte needs the image's size)."""
    matte = (1.0, 0.5, 0.0)
    rnd = random.Random(11)

    def alpha_at(x, y, w, h):
        dx, dy = (x - w / 2) / (w / 2), (y - h / 2) / (h / 2)
        return max(0.0, min(1.0, 1.15 - 0.9 * (dx * dx + dy * dy) ** 0.5))

    def picture(w, h, mw, mh):
        data = bytearray()
        for y in range(h):
            for x in range(w):
                c = ((x * 255) // w, (y * 255) // h, ((x + y) * 3 + rnd.randrange(48)) & 0xFF)
                a = alpha_at(x * mw // w, y * mh // h, mw, mh)
                data += bytes(int(round(m * 255 + a * (v - m * 255))) for v, m in zip(c, matte))
        mask = bytes(int(round(alpha_at(x, y, mw, mh) * 255)) for y in range(mh) for x in range(mw))
        return bytes(data), mask

    objects = [b'<< /Type /Catalog /Pages 2 0 R >>', b'<< /Type /Pages /Kids [3 0 R 7 0 R] /Count 2 >>']
    ops = b'0 0.6 0 rg 0 0 160 112 re f q 144 0 0 96 8 8 cm /Im0 Do Q'
    for mw, mh in ((600, 400), (300, 200)):
        first = len(objects) + 1
        data, mask = picture(600, 400, mw, mh)
        objects.append(b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 160 112] /Contents %d 0 R '
                       b'/Resources << /XObject << /Im0 %d 0 R >> >> >>' % (first + 1, first + 2))
        objects.append(b'<< /Length %d >>\nstream\n' % len(ops) + ops + b'\nendstream')
        objects.append(b'<< /Type /XObject /Subtype /Image /Width 600 /Height 400 /ColorSpace /DeviceRGB '
                       b'/BitsPerComponent 8 /SMask %d 0 R /Length %d >>\nstream\n' % (first + 3, len(data)) +
                       data + b'\nendstream')
        coded = zlib.compress(mask)
        objects.append(b'<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray '
                       b'/BitsPerComponent 8 /Matte [1 0.5 0] /Filter /FlateDecode /Length %d >>\nstream\n' %
                       (mw, mh, len(coded)) + coded + b'\nendstream')
    with open(os.path.join(folder, 'matte.pdf'), 'wb') as f:
        f.write(assemble(objects))


def make_mixed(folder):
    from reportlab.lib.pagesizes import letter
    from reportlab.pdfgen import canvas

    p = lambda name: os.path.join(folder, name)
    c = canvas.Canvas(p('mixed.pdf'), pagesize=letter)
    text = c.beginText(72, 720)
    text.setFont('Helvetica', 11)
    for i in range(12):
        text.textLine('Paragraph line %d of a mixed document with pictures drawn at several resolutions.' % i)
    c.drawText(text)
    c.drawImage(p('photo_a.jpg'), 72, 420, width=144, height=108)        # 1200 x 900 over 2 x 1.5 in: 600 dpi
    c.drawImage(p('alpha.png'), 252, 420, width=216, height=144, mask='auto')  # 900 x 600: 300 dpi
    c.drawImage(p('keyed.png'), 72, 250, width=216, height=144, mask=[0, 0, 200, 200, 0, 0])
    c.drawImage(p('small.jpg'), 320, 250, width=144, height=108)
    c.beginForm('boxed')
    c.drawImage(p('photo_b.jpg'), 0, 0, width=200, height=150)
    c.rect(0, 0, 500, 700)
    c.endForm()
    c.saveState()
    c.translate(320, 60)
    c.scale(0.5, 0.5)
    c.doForm('boxed')
    c.restoreState()
    c.showPage()
    c.setFont('Helvetica', 11)
    c.drawString(72, 720, 'The same photo again.')
    c.drawImage(p('photo_a.jpg'), 72, 300, width=288, height=216)
    c.showPage()
    c.save()


if __name__ == '__main__':
    {'lzw': make_lzw, 'matte': make_matte, 'mixed': make_mixed}[sys.argv[1]](sys.argv[2])
