#!/usr/bin/env python3
"""Writes one-page PDF files that each draw one image (with its mask, where the case has one).

  make_image_pdfs.py sources <dir>
      writes the source pictures the outside encoders start from (PPM and PGM)
  make_image_pdfs.py cmyk2txt <raw CMYK> <text>  /  txt2ppm <text> <width> <height> <ppm>
      the CMYK samples as transicc reads them, and its RGB output as a PPM file
  make_image_pdfs.py jbig2pdf <file.jb2> <out.pdf>
      a one-page PDF of a JBIG2 file's page (for the benchmark)
  make_image_pdfs.py pdfs <dir>
      writes every case's PDF from the sources and the encoders' outputs in <dir>, and
      cases.txt: name, kind, largest and mean difference allowed, whether a one-call load shows
      the pixels

Sample data is packed here; the coded data comes from outside encoders (zlib, libtiff's tiffcp
for LZW, PackBits and CCITT G4, cjpeg, opj_compress) or from the JBIG2 test bitstreams.
"""
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'codec'))
import faxtiff  # noqa: E402
sys.path.insert(0, os.path.join(HERE, '..', '..', '..', '..', 'testing'))
from pdf_file import write_pdf  # noqa: E402

W, H = 61, 43
ICC_DIR = '/usr/share/color/icc/ghostscript'
# CMYK goes through a 9-level conversion grid against transicc's exact transform: interpolation
# errors reach about 27 levels on steep parts of the gamut, the mean stays below one level.
CMYK_MAX, CMYK_MEAN = 32, 1.5
JBIG2_DIR = os.path.join(HERE, '..', 'jbig2', 'data')


# ---------------------------------------------------------------------------------------------
# Source pictures

def rgb_pixel(x, y):
    # Smooth ramps with a little structure: every channel covers its whole range.
    r = (x * 255) // (W - 1)
    g = (y * 255) // (H - 1)
    b = ((x * 7 + y * 11) * 3) % 256
    return r, g, b


def grey_pixel(x, y):
    r, g, b = rgb_pixel(x, y)
    return (r * 3 + g * 6 + b) // 10


def write_pnm(path, width, height, rows, channels):
    magic = b'P6' if channels == 3 else b'P5'
    with open(path, 'wb') as f:
        f.write(b'%s\n%d %d\n255\n' % (magic, width, height))
        for row in rows:
            f.write(bytes(row))


def write_png16(path, width, height, data):
    """An RGB PNG of 16-bit samples (rows without filtering)."""
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xFFFFFFFF)
    stride = width * 6
    raw = b''.join(b'\0' + data[y * stride:(y + 1) * stride] for y in range(height))
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 16, 2, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def bilevel_bits(width, height, seed):
    """1 = black, as faxtiff makes them."""
    return faxtiff.image_bits(width, height, seed)


def make_sources(out):
    rows = []
    for y in range(H):
        row = []
        for x in range(W):
            row.extend(rgb_pixel(x, y))
        rows.append(row)
    write_pnm(os.path.join(out, 'rgb.ppm'), W, H, rows, 3)
    write_pnm(os.path.join(out, 'grey.pgm'), W, H, [[grey_pixel(x, y) for x in range(W)] for y in range(H)], 1)
    # Bilevel picture for tiffcp (G4) as an uncompressed MinIsWhite TIFF.
    width, height = W * 3, H * 3
    data = faxtiff.pack(bilevel_bits(width, height, 7), width)
    faxtiff.write_tiff(os.path.join(out, 'bilevel.tif'), width, height, data, 1)
    # A 16-bit RGB PNG of the same samples, for img2pdf.
    write_png16(os.path.join(out, 'rgb16.png'), W, H, pack_rows(W, H, 16, 3, rgb_sample(16)))
    # The 1-bit grey samples, for PackBits.
    faxtiff.write_tiff(os.path.join(out, 'grey1.tif'), W, H, pack_rows(W, H, 1, 1, grey_sample(1)), 1)


# ---------------------------------------------------------------------------------------------
# Sample packing

def pack_rows(width, height, bpc, comps, sample):
    """Rows of sample(x, y, c) values packed most significant bit first, rows padded to bytes."""
    data = bytearray()
    for y in range(height):
        acc = 0
        nbits = 0
        row = bytearray()
        for x in range(width):
            for c in range(comps):
                v = sample(x, y, c)
                if bpc == 16:
                    row += bytes([v >> 8, v & 255])
                    continue
                acc = (acc << bpc) | v
                nbits += bpc
                while nbits >= 8:
                    nbits -= 8
                    row.append((acc >> nbits) & 255)
        if bpc < 16 and nbits:
            row.append((acc << (8 - nbits)) & 255)
            acc = 0
            nbits = 0
        data += row
    return bytes(data)


def level(v8, bpc):
    """An 8-bit value at bpc bits. 16-bit samples get a varying low byte and stay below 0xFF00:
    pdfimages' 16-bit output wraps above that (0xFF0C comes out as 0)."""
    if bpc == 16:
        return (min(v8, 254) << 8) | ((v8 * 13) & 0xFF)
    return v8 >> (8 - bpc)


def rgb_sample(bpc):
    return lambda x, y, c: level(rgb_pixel(x, y)[c], bpc)


def grey_sample(bpc):
    return lambda x, y, c: level(grey_pixel(x, y), bpc)


def cmyk_sample(x, y, c):
    r, g, b = rgb_pixel(x, y)
    k = (x * y) % 97
    return [255 - r, 255 - g, 255 - b, k][c]


def index_sample(bpc):
    n = 1 << bpc
    return lambda x, y, c: ((x // 3) + (y // 2) * 5) % n


def palette(bpc):
    n = 1 << bpc
    out = bytearray()
    for i in range(n):
        out += bytes([(i * 97) % 256, (i * 53 + 40) % 256, (255 - i * 31) % 256])
    return bytes(out)


# ---------------------------------------------------------------------------------------------
# PDF assembly

class Pdf:
    def __init__(self):
        self.objects = []

    def add(self, body):
        self.objects.append(body)
        return len(self.objects) + 3  # 1 catalog, 2 pages, 3 page come first

    def stream(self, entries, data):
        return self.add(b'<< ' + entries.encode() + b' /Length %d >>\nstream\n' % len(data) + data +
                        b'\nendstream')

    def write(self, path, image_ref, width=W, height=H):
        content = b'q %d 0 0 %d 0 0 cm /Im0 Do Q' % (width, height)
        content_num = self.add(b'<< /Length %d >>\nstream\n' % len(content) + content + b'\nendstream')
        head = [
            b'<< /Type /Catalog /Pages 2 0 R >>',
            b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
            b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Resources << /XObject << /Im0 %d 0 R >> >> '
            b'/Contents %d 0 R >>' % (width, height, image_ref, content_num),
        ]
        write_pdf(path, head + self.objects)


def image_entries(width, height, cs, bpc, extra=''):
    parts = ['/Type /XObject /Subtype /Image /Width %d /Height %d' % (width, height)]
    if cs:
        parts.append('/ColorSpace ' + cs)
    if bpc:
        parts.append('/BitsPerComponent %d' % bpc)
    if extra:
        parts.append(extra)
    return ' '.join(parts)


def flate(data):
    return zlib.compress(data, 9)


def hexstr(data):
    return '<' + data.hex().upper() + '>'


# ---------------------------------------------------------------------------------------------
# JBIG2: files to the embedded form

def jbig2_segments(data):
    """Segments of a JBIG2 file as (type, page, header bytes, data bytes)."""
    assert data[:8] == b'\x97JB2\r\n\x1a\n'
    flags = data[8]
    pos = 9 if flags & 2 else 13
    sequential = flags & 1
    headers = []
    while pos < len(data):
        start = pos
        number = struct.unpack('>I', data[pos:pos + 4])[0]
        seg_flags = data[pos + 4]
        pos += 5
        count = data[pos] >> 5
        if count == 7:
            count = struct.unpack('>I', data[pos:pos + 4])[0] & 0x1FFFFFFF
            pos += 4 + (count + 8) // 8
        else:
            pos += 1
        ref_size = 1 if number <= 256 else (2 if number <= 65536 else 4)
        pos += count * ref_size
        if seg_flags & 0x40:
            page = struct.unpack('>I', data[pos:pos + 4])[0]
            pos += 4
        else:
            page = data[pos]
            pos += 1
        length = struct.unpack('>I', data[pos:pos + 4])[0]
        pos += 4
        headers.append([seg_flags & 0x3F, page, data[start:pos], length])
        if sequential:
            headers[-1].append(data[pos:pos + length])
            pos += length
        if (seg_flags & 0x3F) == 51:
            break
    if not sequential:
        for h in headers:
            h.append(data[pos:pos + h[3]])
            pos += h[3]
    return [(t, p, hdr, body) for t, p, hdr, _, body in headers]


def jbig2_embedded(path):
    globals_, page = b'', b''
    width = height = 0
    for seg_type, seg_page, header, body in jbig2_segments(open(path, 'rb').read()):
        if seg_type == 51:
            continue
        if seg_type == 48:
            width, height = struct.unpack('>II', body[:8])
        shared = seg_page == 0 or seg_type in (0, 16, 53)
        if shared:
            globals_ += header + body
        else:
            page += header + body
    return globals_, page, width, height


# ---------------------------------------------------------------------------------------------
# Cases

CASES = []


def case(name, kind='colour', tol=0, onecall=1, mean=0):
    CASES.append((name, kind, tol, mean, onecall))


def write_case(out, name, pdf, image_ref, width=W, height=H, kind='colour', tol=0, onecall=1, mean=0):
    pdf.write(os.path.join(out, name + '.pdf'), image_ref, width, height)
    case(name, kind, tol, onecall, mean)


def read(out, name):
    with open(os.path.join(out, name), 'rb') as f:
        return f.read()


def write_pgm(out, name, width, height, values):
    write_pnm(os.path.join(out, name), width, height, [values[y * width:(y + 1) * width] for y in range(height)], 1)


def make_pdfs(out):
    # Flate at every depth and in every device family.
    for bpc in (1, 2, 4, 8, 16):
        pdf = Pdf()
        data = pack_rows(W, H, bpc, 1, grey_sample(bpc))
        ref = pdf.stream(image_entries(W, H, '/DeviceGray', bpc, '/Filter /FlateDecode'), flate(data))
        write_case(out, 'grey%d_flate' % bpc, pdf, ref, tol=1 if bpc == 16 else 0)
    for bpc in (4, 8, 16):
        pdf = Pdf()
        data = pack_rows(W, H, bpc, 3, rgb_sample(bpc))
        ref = pdf.stream(image_entries(W, H, '/DeviceRGB', bpc, '/Filter /FlateDecode'), flate(data))
        write_case(out, 'rgb%d_flate' % bpc, pdf, ref, tol=1 if bpc == 16 else 0)
    pdf = Pdf()
    data = pack_rows(W, H, 8, 4, cmyk_sample)
    ref = pdf.stream(image_entries(W, H, '/DeviceCMYK', 8, '/Filter /FlateDecode'), flate(data))
    write_case(out, 'cmyk8_flate', pdf, ref, kind='cmyk', tol=CMYK_MAX, mean=CMYK_MEAN)
    # PNG predictors on the compressed rows (zlib over rows that start with a filter byte).
    rows = pack_rows(W, H, 8, 3, rgb_sample(8))
    stride = W * 3
    predicted = bytearray()
    for y in range(H):
        row = rows[y * stride:(y + 1) * stride]
        prev = rows[(y - 1) * stride:y * stride] if y else bytes(stride)
        predicted.append(2)  # Up
        predicted += bytes((row[i] - prev[i]) & 255 for i in range(stride))
    pdf = Pdf()
    ref = pdf.stream(image_entries(W, H, '/DeviceRGB', 8, '/Filter /FlateDecode /DecodeParms << /Predictor 15 '
                                   '/Colors 3 /BitsPerComponent 8 /Columns %d >>' % W), flate(bytes(predicted)))
    write_case(out, 'rgb8_flate_png_up', pdf, ref)

    # Indexed at every depth, and inverted decoding of indices. pdfimages writes 1-bit images in
    # black and white whatever their palette, so the 1-bit reference is the palette's colours.
    for bpc in (1, 2, 4, 8):
        pdf = Pdf()
        data = pack_rows(W, H, bpc, 1, index_sample(bpc))
        cs = '[/Indexed /DeviceRGB %d %s]' % ((1 << bpc) - 1, hexstr(palette(bpc)))
        ref = pdf.stream(image_entries(W, H, cs, bpc, '/Filter /FlateDecode'), flate(data))
        name = 'indexed%d_flate' % bpc
        write_case(out, name, pdf, ref, kind='ownref' if bpc == 1 else 'colour')
        if bpc == 1:
            table = palette(1)
            sample = index_sample(1)
            write_pnm(os.path.join(out, name + '.ref.ppm'), W, H,
                      [[table[sample(x, y, 0) * 3 + c] for x in range(W) for c in range(3)] for y in range(H)], 3)
    pdf = Pdf()
    lookup = pdf.stream('', palette(4))
    ref = pdf.stream(image_entries(W, H, '[/Indexed /DeviceRGB 15 %d 0 R]' % lookup, 4, '/Decode [15 0]'),
                     pack_rows(W, H, 4, 1, index_sample(4)))
    write_case(out, 'indexed4_decode_inverted', pdf, ref)

    # Inverted decoding in the device families.
    for name, cs, bpc, comps, sample, decode in (
            ('grey8_decode_inverted', '/DeviceGray', 8, 1, grey_sample(8), '[1 0]'),
            ('grey1_decode_inverted', '/DeviceGray', 1, 1, grey_sample(1), '[1 0]'),
            ('grey4_decode_inverted', '/DeviceGray', 4, 1, grey_sample(4), '[1 0]'),
            ('rgb8_decode_inverted', '/DeviceRGB', 8, 3, rgb_sample(8), '[1 0 1 0 1 0]'),
            ('rgb8_decode_partial', '/DeviceRGB', 8, 3, rgb_sample(8), '[0 0.5 0.25 1 1 0]')):
        pdf = Pdf()
        ref = pdf.stream(image_entries(W, H, cs, bpc, '/Decode ' + decode + ' /Filter /FlateDecode'),
                         flate(pack_rows(W, H, bpc, comps, sample)))
        write_case(out, name, pdf, ref, tol=1)
    pdf = Pdf()
    ref = pdf.stream(image_entries(W, H, '/DeviceCMYK', 8, '/Decode [1 0 1 0 1 0 1 0]'), pack_rows(W, H, 8, 4, cmyk_sample))
    write_case(out, 'cmyk8_decode_inverted', pdf, ref, kind='cmyk', tol=CMYK_MAX, mean=CMYK_MEAN)

    # ICC-based and Lab spaces.
    for name, icc, n, comps, sample, alt in (('icc_rgb8', 'srgb.icc', 3, 3, rgb_sample(8), '/DeviceRGB'),
                                              ('icc_grey8', 'sgray.icc', 1, 1, grey_sample(8), '/DeviceGray')):
        pdf = Pdf()
        profile = pdf.stream('/N %d /Alternate %s /Filter /FlateDecode' % (n, alt),
                             flate(open(os.path.join(ICC_DIR, icc), 'rb').read()))
        ref = pdf.stream(image_entries(W, H, '[/ICCBased %d 0 R]' % profile, 8, '/Filter /FlateDecode'),
                         flate(pack_rows(W, H, 8, comps, sample)))
        write_case(out, name, pdf, ref, tol=2)
    pdf = Pdf()
    ref = pdf.stream(image_entries(W, H, '[/Lab << /WhitePoint [0.9505 1 1.089] /Range [-128 127 -128 127] >>]', 8,
                                   '/Filter /FlateDecode'),
                     flate(pack_rows(W, H, 8, 3, lambda x, y, c: [(x * 255) // (W - 1), 40 + y * 4, 200 - y * 3][c])))
    write_case(out, 'lab8', pdf, ref, tol=24, mean=1.0)

    # LZW, with and without the TIFF predictor, and RunLength (PackBits strips from tiffcp).
    for name, cs, bpc, comps, sample, params in (
            ('rgb8_lzw', '/DeviceRGB', 8, 3, rgb_sample(8), ''),
            ('rgb8_lzw_tiff_predictor', '/DeviceRGB', 8, 3, rgb_sample(8),
             '/DecodeParms << /Predictor 2 /Colors 3 /BitsPerComponent 8 /Columns %d >>' % W),
            ('grey8_runlength', '/DeviceGray', 8, 1, grey_sample(8), ''),
            ('grey1_runlength', '/DeviceGray', 1, 1, grey_sample(1), '')):
        coded = read(out, name + '.bin')
        filt = '/Filter /RunLengthDecode' if 'runlength' in name else '/Filter /LZWDecode'
        pdf = Pdf()
        ref = pdf.stream(image_entries(W, H, cs, bpc, filt + ' ' + params), coded)
        write_case(out, name, pdf, ref)

    # CCITT G4 (tiffcp), as a grey image and as a stencil mask.
    g4 = read(out, 'bilevel_g4.bin')
    parms = '/DecodeParms << /K -1 /Columns %d /Rows %d >>' % (W * 3, H * 3)
    pdf = Pdf()
    ref = pdf.stream(image_entries(W * 3, H * 3, '/DeviceGray', 1, '/Filter /CCITTFaxDecode ' + parms), g4)
    write_case(out, 'ccitt_g4', pdf, ref, W * 3, H * 3)
    pdf = Pdf()
    ref = pdf.stream(image_entries(W * 3, H * 3, None, 0, '/ImageMask true /Filter [/CCF] ' +
                                   parms.replace('/DecodeParms', '/DecodeParms [') + ']'), g4)
    write_case(out, 'ccitt_g4_stencil', pdf, ref, W * 3, H * 3, kind='stencil')

    # DCT from cjpeg: colour, grey, and a grey JPEG that the dictionary calls RGB.
    for name, jpeg, cs, tol in (('dct_rgb', 'rgb.jpg', '/DeviceRGB', 2), ('dct_grey', 'grey.jpg', '/DeviceGray', 2)):
        pdf = Pdf()
        ref = pdf.stream(image_entries(W, H, cs, 8, '/Filter /DCTDecode'), read(out, jpeg))
        write_case(out, name, pdf, ref, tol=tol)
    pdf = Pdf()
    ref = pdf.stream(image_entries(W, H, '/DeviceRGB', 8, '/Filter /DCTDecode'), read(out, 'grey.jpg'))
    pdf.write(os.path.join(out, 'dct_grey_called_rgb.pdf'), ref)

    # JBIG2 test bitstreams, split into page and global streams.
    for name, source in (('jbig2_generic', '042_1.jb2'), ('jbig2_symbols', '042_10.jb2'),
                         ('jbig2_halftone', 'amb_1.jb2')):
        jbig2pdf(os.path.join(JBIG2_DIR, source), os.path.join(out, name + '.pdf'))
        case(name, onecall=0)
    # A JBIG2 image whose soft mask, smaller and Flate-coded, is done long before the image.
    globals_, page, width, height = jbig2_embedded(os.path.join(JBIG2_DIR, 'amb_1.jb2'))
    pdf = Pdf()
    mref = pdf.stream(image_entries(100, 150, '/DeviceGray', 8, '/Filter /FlateDecode'),
                      flate(pack_rows(100, 150, 8, 1, lambda x, y, c: (x * 2 + y) % 256)))
    gref = pdf.stream('', globals_)
    ref = pdf.stream(image_entries(width, height, '/DeviceGray', 1, '/Filter /JBIG2Decode /SMask %d 0 R '
                                   '/DecodeParms << /JBIG2Globals %d 0 R >>' % (mref, gref)), page)
    write_case(out, 'jbig2_smask', pdf, ref, width, height, kind='smask', onecall=0)
    globals_, page, width, height = jbig2_embedded(os.path.join(JBIG2_DIR, '042_1.jb2'))
    pdf = Pdf()
    ref = pdf.stream(image_entries(width, height, None, 0, '/ImageMask true /Filter /JBIG2Decode'), page)
    write_case(out, 'jbig2_stencil', pdf, ref, width, height, kind='stencil', onecall=0)

    # JPEG 2000 from opj_compress: with a colour space of the dictionary, and without one.
    for name, jpx, cs, tol in (('jpx_rgb_lossless', 'rgb.j2k', '/DeviceRGB', 0),
                               ('jpx_grey_lossless', 'grey.j2k', '/DeviceGray', 0),
                               ('jpx_rgb_jp2_own_colour', 'rgb.jp2', None, 0),
                               ('jpx_rgb_lossy', 'rgb_lossy.j2k', '/DeviceRGB', 2)):
        pdf = Pdf()
        ref = pdf.stream(image_entries(W, H, cs, 8 if cs else 0, '/Filter /JPXDecode'), read(out, jpx))
        write_case(out, name, pdf, ref, tol=tol)

    # Stencil masks with both decode arrays.
    stencil = pack_rows(W, H, 1, 1, lambda x, y, c: 1 if (x * x + y * y * 2) % 37 < 15 else 0)
    for name, decode in (('stencil_default', ''), ('stencil_inverted', ' /Decode [1 0]')):
        pdf = Pdf()
        ref = pdf.stream(image_entries(W, H, None, 0, '/ImageMask true' + decode), stencil)
        write_case(out, name, pdf, ref, kind='stencil')

    # Soft masks: the image's size, half of it (resampled to the image), and with a matte colour.
    def smask_value(x, y):
        return (x * 4 + y * 5) % 256

    for name, mw, mh, matte in (('smask', W, H, ''), ('smask_half', (W + 1) // 2, (H + 1) // 2, ''),
                                ('smask_double', W * 2, H * 2, ''), ('smask_matte', W, H, ' /Matte [1 0 0]')):
        pdf = Pdf()
        mref = pdf.stream(image_entries(mw, mh, '/DeviceGray', 8, '/Filter /FlateDecode' + matte),
                          flate(pack_rows(mw, mh, 8, 1, lambda x, y, c: smask_value(x, y))))
        ref = pdf.stream(image_entries(W, H, '/DeviceRGB', 8, '/SMask %d 0 R /Filter /FlateDecode' % mref),
                         flate(pack_rows(W, H, 8, 3, rgb_sample(8))))
        write_case(out, name, pdf, ref, kind='smask')
    # A stencil mask stream as "Mask".
    pdf = Pdf()
    mref = pdf.stream(image_entries(W, H, None, 0, '/ImageMask true'), stencil)
    ref = pdf.stream(image_entries(W, H, '/DeviceRGB', 8, '/Mask %d 0 R' % mref), pack_rows(W, H, 8, 3, rgb_sample(8)))
    write_case(out, 'mask_stencil_stream', pdf, ref, kind='maskstream')

    # Colour keys: the alpha a reader must show is worked out here from the samples.
    def key_case(name, cs, bpc, comps, sample, key):
        pdf = Pdf()
        ref = pdf.stream(image_entries(W, H, cs, bpc, '/Mask [%s] /Filter /FlateDecode' % ' '.join(map(str, key))),
                         flate(pack_rows(W, H, bpc, comps, sample)))
        write_case(out, name, pdf, ref, kind='colourkey')
        alpha = []
        for y in range(H):
            for x in range(W):
                inside = all(key[2 * c] <= sample(x, y, c) <= key[2 * c + 1] for c in range(comps))
                alpha.append(0 if inside else 255)
        write_pgm(out, name + '.alpha.pgm', W, H, alpha)

    key_case('colourkey_rgb8', '/DeviceRGB', 8, 3, rgb_sample(8), [60, 140, 20, 120, 0, 255])
    key_case('colourkey_grey8', '/DeviceGray', 8, 1, grey_sample(8), [100, 150])
    key_case('colourkey_grey1', '/DeviceGray', 1, 1, grey_sample(1), [0, 0])
    key_case('colourkey_indexed4', '[/Indexed /DeviceRGB 15 %s]' % hexstr(palette(4)), 4, 1, index_sample(4), [3, 5])

    with open(os.path.join(out, 'cases.txt'), 'w') as f:
        for name, kind, tol, mean, onecall in CASES:
            f.write('%s %s %d %g %d\n' % (name, kind, tol, mean, onecall))


def cmyk2txt(raw, txt):
    data = open(raw, 'rb').read()
    with open(txt, 'w') as f:
        for i in range(0, len(data) - 3, 4):
            f.write('%.6f %.6f %.6f %.6f\n' % tuple(v * 100.0 / 255 for v in data[i:i + 4]))


def txt2ppm(txt, width, height, ppm):
    values = []
    for line in open(txt):
        parts = line.split()
        if len(parts) == 3:
            values.extend(max(0, min(255, int(float(v) + 0.5))) for v in parts)
    width, height = int(width), int(height)
    assert len(values) == width * height * 3, (len(values), width, height)
    write_pnm(ppm, width, height, [values[y * width * 3:(y + 1) * width * 3] for y in range(height)], 3)


def jbig2pdf(jb2, pdf_path):
    globals_, page, width, height = jbig2_embedded(jb2)
    pdf = Pdf()
    parms = ''
    if globals_:
        parms = ' /DecodeParms << /JBIG2Globals %d 0 R >>' % pdf.stream('', globals_)
    ref = pdf.stream(image_entries(width, height, '/DeviceGray', 1, '/Filter /JBIG2Decode' + parms), page)
    pdf.write(pdf_path, ref, width, height)


if __name__ == '__main__':
    {'sources': make_sources, 'pdfs': make_pdfs, 'cmyk2txt': cmyk2txt, 'txt2ppm': txt2ppm,
     'jbig2pdf': jbig2pdf}[sys.argv[1]](*sys.argv[2:])
