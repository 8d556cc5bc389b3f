#!/usr/bin/env python3
"""JPEG 2000 files that other decoders read and that once decoded wrongly here, each with its
reference decoding; ramps for rational expansion; irreversible streams with both peers' decodings, and
12-bit ones with opj_decompress's at 12 bits. Run by make-fixtures.sh in its output folder (after
rgb.ppm, small.ppm and depth16 sources exist).

faults.txt lists them: name, file, reference (PNM, 8 or 16 bits), channels, tolerance (largest
difference of an 8-bit sample), mean tolerance (largest mean difference), and how the file is
decoded: "colour" (the image's colours) or "components" (each code-stream component a channel, as
a caller with a colour space of its own asks). A reference of "-" marks a file that must fail to
open.

  palette_jp2        one component of palette indices expanded to three colours by a pclr box
  offset_subsampled  every component sub-sampled by 2, image origin at odd coordinates
  repeated_cod_qcd   tile-parts after the first repeat the main header's COD and QCD
  icc16_jp2          16-bit RGB samples through an embedded matrix/tone-curve profile
  icc16_grey_jp2     16-bit grey samples through an embedded grey profile
  icc_method3_jp2    the RGB profile given as method 3 ("any ICC"): applied like method 2
  icc_degenerate_jp2 a restricted profile whose three colorants are one: unusable, colours kept
  icc_lab_pcs_jp2    a method-3 profile over Lab: unusable here, colours kept
  icc_truncated_jp2  a profile cut inside its header: unusable, colours kept
  rsiz_cinema2k      Rsiz 3 (a Part-1 profile for digital cinema)
  rsiz_cinema4k      Rsiz 4
  rsiz_part2         Rsiz with bit 15 (Part-2 extensions): refused
  crg_grey, crg_rgb  component registration offsets (a CRG marker) of about one column: exact
  crg_mixed          offsets that differ between the components: each placed relative to the first
  qcd_short          an expounded QCD one step short of the sub-band count
  palette_no_cmap    a palette box without a component mapping box: the palette is ignored, the
                     component shown as grey
  colr_vendor_jp2    a vendor colour description (method 4): colours as decoded
  two_ihdr_jp2       two image header boxes in the header box: refused (the JP2 header reader
                     requires it)
  ppt_short          packed packet headers (PPT) that run out inside a packet header: refused (the
                     packet parser requires it, unlike main data that runs out)
  first_sub_odd      three components, the first sub-sampled 4:1 across, the second 1:2 down, at an
                     odd image origin whose right edge ends a cell of the first: decoded as components,
                     the second's last column (128 beside 255) must be its own samples
  tileparts_narrow   4:2:0 sYCC JP2, 9/7, RPCL, two tiles side by side (the second narrower), each
                     in three tile-parts that repeat the main COD and QCD next to a COM marker
"""
import os
import struct
import subprocess
import sys

ICC_DIR = '/usr/share/color/icc/ghostscript'


def run(*args, **kw):
    subprocess.run(list(args), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)


def read_pnm(path):
    """Binary PNM, with comment lines in its header (opj_decompress writes one)."""
    data = open(path, 'rb').read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace() or data[pos:pos + 1] == b'#':
            pos = data.index(b'\n', pos) + 1 if data[pos:pos + 1] == b'#' else pos + 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    w, h, maxval = int(fields[1]), int(fields[2]), int(fields[3])
    ch = 3 if fields[0] == b'P6' else 1
    n = w * h * ch
    raw = data[pos + 1:]
    if maxval > 255:
        px = [raw[2 * i] << 8 | raw[2 * i + 1] for i in range(n)]
    else:
        px = list(raw[:n])
    return w, h, ch, maxval, px


def write_pnm(path, w, h, ch, px, maxval=255):
    head = b'P%d\n%d %d\n%d\n' % (6 if ch == 3 else 5, w, h, maxval)
    body = bytes(px) if maxval <= 255 else b''.join(struct.pack('>H', v) for v in px)
    open(path, 'wb').write(head + body)


def boxes(data, pos, end):
    while pos < end:
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        yield pos, length, kind
        pos += length


def box(kind, payload):
    return struct.pack('>I4s', 8 + len(payload), kind) + payload


def edit_jp2h(jp2, edit):
    """jp2 with the sub-boxes of its header box, a list of (type, payload), replaced by edit(list)."""
    out = b''
    for pos, length, kind in boxes(jp2, 0, len(jp2)):
        if kind != b'jp2h':
            out += jp2[pos:pos + length]
            continue
        subs = [(k, jp2[p + 8:p + l]) for p, l, k in boxes(jp2, pos + 8, pos + length)]
        out += box(b'jp2h', b''.join(box(k, b) for k, b in edit(subs)))
    return out


def replace_colr(jp2, payload):
    """jp2 with its colour box replaced by one of the given payload."""
    return edit_jp2h(jp2, lambda subs: [(k, payload if k == b'colr' else b) for k, b in subs])


def markers(cs):
    """(offset, code, segment length or 0) of each main-header marker, up to the first SOT."""
    pos = 2
    while True:
        code = struct.unpack('>H', cs[pos:pos + 2])[0]
        length = struct.unpack('>H', cs[pos + 2:pos + 4])[0]
        yield pos, code, length
        if code == 0xFF90:
            return
        pos += 2 + length


def transicc(icc, values, scale):
    """values (triples or singles in 0..scale) through the profile to sRGB, as 8-bit samples."""
    # A grey input gives three equal sRGB values; the first is the grey.
    step = 1 if icc.endswith('gray.icc') else 3
    lines = '\n'.join(' '.join('%.6f' % (v * 255.0 / scale) for v in values[i:i + step])
                      for i in range(0, len(values), step)) + '\n'
    out = subprocess.run(['transicc', '-i', icc, '-o', os.path.join(ICC_DIR, 'srgb.icc'), '-t', '1', '-n'],
                         input=lines, capture_output=True, text=True, check=True).stdout.split()
    out = out[-len(values) * 3 // step:][::3 // step]
    return [max(0, min(255, int(round(float(v))))) for v in out]


def segment(code, payload):
    return struct.pack('>HH', code, len(payload) + 2) + payload


def plt_lengths(body):
    """Packet lengths of a PLT segment body (Zplt, then 7 bits a byte, high bit: more follow)."""
    out, v = [], 0
    for b in body[1:]:
        v = (v << 7) | (b & 0x7F)
        if not b & 0x80:
            out.append(v)
            v = 0
    return out


def split_tile_parts(cs, parts, extra):
    """A code-stream written with PLT (one tile-part a tile) rewritten with each tile's packets in
    `parts` tile-parts; extra(main, isot, tpsot) gives more header segments for each tile-part,
    main being the main header's segments by marker code. PLT segments are left out."""
    main = {code: cs[pos:pos + 2 + length] for pos, code, length in markers(cs)}
    pos = next(pos for pos, code, _ in markers(cs) if code == 0xFF90)
    out = bytearray(cs[:pos])
    while cs[pos:pos + 2] == b'\xff\x90':
        isot, psot = struct.unpack('>HI', cs[pos + 4:pos + 10])
        end = pos + psot
        p, lengths, head = pos + 12, [], b''
        while cs[p:p + 2] != b'\xff\x93':
            code, length = struct.unpack('>HH', cs[p:p + 4])
            if code == 0xFF58:
                lengths += plt_lengths(cs[p + 4:p + 2 + length])
            else:
                head += cs[p:p + 2 + length]
            p += 2 + length
        p += 2
        packets = []
        for n in lengths:
            packets.append(cs[p:p + n])
            p += n
        if p != end:
            raise SystemExit('make-fault-fixtures: PLT lengths do not fill tile %d' % isot)
        cuts = [len(packets) * k // parts for k in range(parts + 1)]
        for t in range(parts):
            body = b''.join(packets[cuts[t]:cuts[t + 1]])
            h = (head if t == 0 else b'') + extra(main, isot, t)
            out += struct.pack('>HHHIBB', 0xFF90, 10, isot, 14 + len(h) + len(body), t, parts) + h
            out += b'\xff\x93' + body
        pos = end
    return bytes(out) + b'\xff\xd9'


def tile_parts_narrow(case):
    """4:2:0 sYCC in a JP2 file: 1536 x 944 in tiles of 1024 x 944, RPCL, 9/7, five levels, one
    layer; each tile in three tile-parts, those after the first (and all of the second tile) with
    COM, COD and QCD. References from the source planes: as components, chroma repeated over 2 x 2
    pixels, and as colours through the sYCC equations."""
    w, h = 1536, 944
    run('convert', '-size', '%dx%d' % (w, h), '-seed', '5', 'plasma:fractal', '-colorspace', 'gray', '-depth',
        '8', 'gray:tpn_y.raw')
    for name, seed in (('cb', 6), ('cr', 7)):
        run('convert', '-size', '%dx%d' % (w // 2, h // 2), '-seed', str(seed), 'plasma:fractal', '-colorspace',
            'gray', '-depth', '8', 'gray:tpn_%s.raw' % name)
    planes = [open('tpn_%s.raw' % n, 'rb').read() for n in ('y', 'cb', 'cr')]
    open('tpn.raw', 'wb').write(b''.join(planes))
    run('opj_compress', '-i', 'tpn.raw', '-o', 'tpn_src.jp2', '-F', '%d,%d,3,8,u@1x1:2x2:2x2' % (w, h),
        '-t', '1024,944', '-p', 'RPCL', '-I', '-n', '6', '-PLT')
    jp2 = open('tpn_src.jp2', 'rb').read()
    head, cs = b'', b''
    for pos, length, kind in boxes(jp2, 0, len(jp2)):
        if kind == b'jp2c':
            cs = jp2[pos + 8:pos + length]
        else:
            head += jp2[pos:pos + length]

    def extra(main, isot, t):
        if isot == 0 and t == 0:
            return b''
        return segment(0xFF64, b'\x00\x01tile-part %d of tile %d' % (t, isot)) + main[0xFF52] + main[0xFF5C]

    open('tileparts_narrow.jp2', 'wb').write(head + box(b'jp2c', split_tile_parts(cs, 3, extra)))
    y, cb, cr = planes
    comps, rgb = [], []
    for r in range(h):
        row_y = y[r * w:(r + 1) * w]
        row_c = (r // 2) * (w // 2)
        for x in range(w):
            vy, vb, vr = row_y[x], cb[row_c + x // 2], cr[row_c + x // 2]
            comps += (vy, vb, vr)
            b, rr = vb - 128, vr - 128
            rgb += [max(0, min(255, int(round(v)))) for v in
                    (vy + 1.402 * rr, vy - 0.344136 * b - 0.714136 * rr, vy + 1.772 * b)]
    write_pnm('tileparts_narrow.comps.ppm', w, h, 3, comps)
    write_pnm('tileparts_narrow.ref.ppm', w, h, 3, rgb)
    case('tileparts_narrow', 'tileparts_narrow.jp2', 'tileparts_narrow.ref.ppm', 3, 4, 0.5)
    case('tileparts_narrow_components', 'tileparts_narrow.jp2', 'tileparts_narrow.comps.ppm', 3, 3, 0.5,
         'components')


def main():
    cases = []

    def case(name, file, ref, channels, tol, mean, decode='colour'):
        cases.append('%s %s %s %d %d %s %s' % (name, file, ref, channels, tol, mean, decode))

    # Palette: indices 0..199 over 64 x 48, colours from a formula.
    w, h, n = 64, 48, 200
    idx = [(x * 3 + y * 7 + (x * y) % 5) % n for y in range(h) for x in range(w)]
    pal = [((i * 37) % 256, (i * 91 + 13) % 256, (255 - i) % 256) for i in range(n)]
    write_pnm('pal_idx.pgm', w, h, 1, idx)
    run('opj_compress', '-i', 'pal_idx.pgm', '-o', 'pal_idx.j2k')
    cs = open('pal_idx.j2k', 'rb').read()
    pclr = struct.pack('>HB', n, 3) + bytes([7, 7, 7]) + b''.join(bytes(c) for c in pal)
    cmap = b''.join(struct.pack('>HBB', 0, 1, col) for col in range(3))
    jp2h = (box(b'ihdr', struct.pack('>IIHBBBB', h, w, 1, 7, 7, 0, 0)) + box(b'colr', bytes([1, 0, 0]) +
            struct.pack('>I', 16)) + box(b'pclr', pclr) + box(b'cmap', cmap))
    jp2 = (box(b'jP  ', b'\r\n\x87\n') + box(b'ftyp', b'jp2 \0\0\0\0jp2 ') + box(b'jp2h', jp2h) + box(b'jp2c', cs))
    open('palette.jp2', 'wb').write(jp2)
    write_pnm('palette.ref.ppm', w, h, 3, [v for i in idx for v in pal[i]])
    case('palette_jp2', 'palette.jp2', 'palette.ref.ppm', 3, 0, 0)

    # Sub-sampled components at an odd origin: canvas pixel x takes component sample floor(x / 2),
    # the first sample standing in for the canvas columns before it.
    run('opj_compress', '-i', 'rgb.ppm', '-o', 'offset_sub.j2k', '-s', '2,2', '-d', '3,1')
    run('opj_decompress', '-i', 'offset_sub.j2k', '-o', 'offset_sub.pgx')
    cs = open('offset_sub.j2k', 'rb').read()
    x1, y1, x0, y0 = struct.unpack('>IIII', cs[8:24])
    planes = []
    for c in range(3):
        with open('offset_sub_%d.pgx' % c, 'rb') as f:
            head = f.readline().split()
            pw, ph = int(head[-2]), int(head[-1])
            planes.append((pw, ph, f.read()))
    px = []
    for y in range(y0, y1):
        for x in range(x0, x1):
            for pw, ph, data in planes:
                k = min(max(x // 2 - (x0 + 1) // 2, 0), pw - 1)
                r = min(max(y // 2 - (y0 + 1) // 2, 0), ph - 1)
                px.append(data[r * pw + k])
    write_pnm('offset_sub.ref.ppm', x1 - x0, y1 - y0, 3, px)
    case('offset_subsampled', 'offset_sub.j2k', 'offset_sub.ref.ppm', 3, 0, 0)

    # A sub-sampled first component, the others not (across): every canvas column of the second
    # and third components is one of their own samples, the last one included.
    x0, y0, w, h = 4, 3, 12, 12
    sub = ((4, 1), (1, 2), (1, 1))
    raw = b''
    for c, (dx, dy) in enumerate(sub):
        # The component's size on the canvas; here also the plane size opj_compress reads.
        cw = -(-(x0 + w) // dx) - (-(-x0 // dx))
        ch = -(-(y0 + h) // dy) - (-(-y0 // dy))
        plane = [(k * 97 + c * 31 + (k * k) % 13) % 256 for k in range(cw * ch)]
        if c == 1:
            for r in range(ch):
                plane[r * cw + cw - 2], plane[r * cw + cw - 1] = 255, 128
        raw += bytes(plane)
    open('first_sub.raw', 'wb').write(raw)
    run('opj_compress', '-i', 'first_sub.raw', '-o', 'first_sub.j2k', '-F',
        '%d,%d,3,8,u@%s' % (w, h, ':'.join('%dx%d' % s for s in sub)), '-d', '%d,%d' % (x0, y0), '-n', '2')
    run('opj_decompress', '-i', 'first_sub.j2k', '-o', 'first_sub.pgx')
    planes = []
    for c in range(3):
        with open('first_sub_%d.pgx' % c, 'rb') as f:
            head = f.readline().split()
            planes.append((int(head[-2]), int(head[-1]), f.read()))
    px = []
    for y in range(y0, y0 + h):
        for x in range(x0, x0 + w):
            for (pw, ph, data), (dx, dy) in zip(planes, sub):
                k = min(max(x // dx - (-(-x0 // dx)), 0), pw - 1)
                r = min(max(y // dy - (-(-y0 // dy)), 0), ph - 1)
                px.append(data[r * pw + k])
    write_pnm('first_sub.ref.ppm', w, h, 3, px)
    case('first_sub_odd', 'first_sub.j2k', 'first_sub.ref.ppm', 3, 0, 0, 'components')

    # COD and QCD repeated in every tile-part after the first of each tile.
    run('opj_compress', '-i', 'rgb.ppm', '-o', 'tp_src.j2k', '-t', '128,128', '-TP', 'R', '-n', '3')
    run('opj_decompress', '-i', 'tp_src.j2k', '-o', 'tp_src.ref.ppm')
    cs = open('tp_src.j2k', 'rb').read()
    main = {code: cs[pos:pos + 2 + length] for pos, code, length in markers(cs)}
    extra = main[0xFF52] + main[0xFF5C]
    out = bytearray(cs[:next(pos for pos, code, _ in markers(cs) if code == 0xFF90)])
    pos = len(out)
    while cs[pos:pos + 2] == b'\xff\x90':
        isot, psot, tpsot, tnsot = struct.unpack('>HIBB', cs[pos + 4:pos + 12])
        part = cs[pos:pos + psot]
        if tpsot > 0:
            part = part[:12] + extra + part[12:]
            part = part[:6] + struct.pack('>I', len(part)) + part[10:]
        out += part
        pos += psot
    out += cs[pos:]
    open('repeated_cod_qcd.j2k', 'wb').write(bytes(out))
    case('repeated_cod_qcd', 'repeated_cod_qcd.j2k', 'tp_src.ref.ppm', 3, 0, 0)

    # 16-bit samples through embedded profiles; references by transicc from the 16-bit source.
    a98 = os.path.join(ICC_DIR, 'a98.icc')
    w, h, _, _, rgb = read_pnm('small.ppm')
    deep = [v * 257 ^ ((i * 7919) & 0xFF) for i, v in enumerate(rgb)]
    write_pnm('deep.ppm', w, h, 3, deep, 65535)
    run('opj_compress', '-i', 'deep.ppm', '-o', 'deep.jp2')
    icc = open(a98, 'rb').read()
    open('icc16.jp2', 'wb').write(replace_colr(open('deep.jp2', 'rb').read(), bytes([2, 0, 0]) + icc))
    write_pnm('icc16.ref.ppm', w, h, 3, transicc(a98, deep, 65535))
    case('icc16_jp2', 'icc16.jp2', 'icc16.ref.ppm', 3, 2, 0.5)
    grey_icc = os.path.join(ICC_DIR, 'default_gray.icc')
    grey = deep[::3]
    write_pnm('deep.pgm', w, h, 1, grey, 65535)
    run('opj_compress', '-i', 'deep.pgm', '-o', 'deep_grey.jp2')
    open('icc16_grey.jp2', 'wb').write(replace_colr(open('deep_grey.jp2', 'rb').read(),
                                                      bytes([2, 0, 0]) + open(grey_icc, 'rb').read()))
    write_pnm('icc16_grey.ref.pgm', w, h, 1, transicc(grey_icc, grey, 65535))
    case('icc16_grey_jp2', 'icc16_grey.jp2', 'icc16_grey.ref.pgm', 1, 2, 0.5)

    # Profiles on 8-bit RGB: method 3 applied; unusable ones leave the decoded colours as they are.
    run('opj_compress', '-i', 'small.ppm', '-o', 'small.jp2')
    small = open('small.jp2', 'rb').read()
    open('icc_m3.jp2', 'wb').write(replace_colr(small, bytes([3, 0, 0]) + icc))
    write_pnm('icc_m3.ref.ppm', w, h, 3, transicc(a98, rgb, 255))
    case('icc_method3_jp2', 'icc_m3.jp2', 'icc_m3.ref.ppm', 3, 1, 0.5)
    count = struct.unpack('>I', icc[128:132])[0]
    tags = {icc[132 + 12 * t:136 + 12 * t]: struct.unpack('>II', icc[136 + 12 * t:144 + 12 * t])
            for t in range(count)}
    flat = bytearray(icc)
    off, size = tags[b'rXYZ']
    for name in (b'gXYZ', b'bXYZ'):
        o, s = tags[name]
        flat[o:o + s] = icc[off:off + size]
    open('icc_degenerate.jp2', 'wb').write(replace_colr(small, bytes([2, 0, 0]) + bytes(flat)))
    case('icc_degenerate_jp2', 'icc_degenerate.jp2', 'small.ppm', 3, 0, 0)
    lab = open(os.path.join(ICC_DIR, 'lab.icc'), 'rb').read()
    open('icc_lab.jp2', 'wb').write(replace_colr(small, bytes([3, 0, 0]) + lab))
    case('icc_lab_pcs_jp2', 'icc_lab.jp2', 'small.ppm', 3, 0, 0)
    open('icc_truncated.jp2', 'wb').write(replace_colr(small, bytes([2, 0, 0]) + icc[:100]))
    case('icc_truncated_jp2', 'icc_truncated.jp2', 'small.ppm', 3, 0, 0)

    # A palette without its component mapping box; a vendor colour description; two image headers.
    case('palette_no_cmap', 'palette_no_cmap.jp2', 'pal_idx.pgm', 1, 0, 0)
    open('palette_no_cmap.jp2', 'wb').write(edit_jp2h(open('palette.jp2', 'rb').read(),
                                                      lambda subs: [x for x in subs if x[0] != b'cmap']))
    open('colr_vendor.jp2', 'wb').write(replace_colr(small, bytes([4, 0, 0]) + bytes(range(16)) + b'vendor data'))
    case('colr_vendor_jp2', 'colr_vendor.jp2', 'small.ppm', 3, 0, 0)
    open('two_ihdr.jp2', 'wb').write(edit_jp2h(small, lambda subs: [subs[0]] + subs))
    case('two_ihdr_jp2', 'two_ihdr.jp2', '-', 3, 0, 0)

    # Packed headers one byte short in the first tile-part's PPT segment.
    cs = open('pk_ppt.j2k', 'rb').read()
    pos = cs.index(b'\xff\x61')
    length = struct.unpack('>H', cs[pos + 2:pos + 4])[0]
    sot = cs.rindex(b'\xff\x90', 0, pos)
    psot = struct.unpack('>I', cs[sot + 6:sot + 10])[0]
    short = cs[:pos + 2] + struct.pack('>H', length - 1) + cs[pos + 4:pos + 1 + length] + cs[pos + 2 + length:]
    open('ppt_short.j2k', 'wb').write(short[:sot + 6] + struct.pack('>I', psot - 1) + short[sot + 10:])
    case('ppt_short', 'ppt_short.j2k', '-', 3, 0, 0)

    # Rsiz: the Part-1 cinema profiles decode as any code-stream; Part-2 extensions are refused.
    run('opj_compress', '-i', 'small.ppm', '-o', 'rsiz_src.j2k')
    run('opj_decompress', '-i', 'rsiz_src.j2k', '-o', 'rsiz_src.ref.ppm')
    cs = open('rsiz_src.j2k', 'rb').read()
    for name, rsiz in (('rsiz_cinema2k', 3), ('rsiz_cinema4k', 4), ('rsiz_part2', 0x8000)):
        open(name + '.j2k', 'wb').write(cs[:6] + struct.pack('>H', rsiz) + cs[8:])
        case(name, name + '.j2k', 'rsiz_src.ref.ppm' if rsiz < 0x8000 else '-', 3, 0, 0)

    # Component registration offsets (CRG, which no encoder here writes) inserted before the first
    # tile of lossless streams: about one column right (Xcrg 65424/65536), and a third of a row
    # down. They align components for display and never move a component's own samples, so the
    # decoding is exactly opj_decompress's (which reads them and leaves them aside).
    for name, src, ext, offsets in (('crg_grey', 'll_grey.j2k', 'pgm', [(65424, 0)]),
                                    ('crg_rgb', 'll_default.j2k', 'ppm', [(65424, 21845)] * 3)):
        cs = open(src, 'rb').read()
        sot = next(pos for pos, code, _ in markers(cs) if code == 0xFF90)
        crg = segment(0xFF63, b''.join(struct.pack('>HH', x, y) for x, y in offsets))
        open(name + '.j2k', 'wb').write(cs[:sot] + crg + cs[sot:])
        run('opj_decompress', '-i', name + '.j2k', '-o', '%s.ref.%s' % (name, ext))
        case(name, name + '.j2k', '%s.ref.%s' % (name, ext), 3 if ext == 'ppm' else 1, 0, 0)

    # Offsets that differ between the components (of a stream without a colour transform) place
    # each one relative to the first, to whole samples: the first at (1/4, 3/4) of a column and a
    # row, the second at (3/4, 3/4) one column further right, the third at (1/4, 1/4) one row
    # higher. The reference is opj_decompress's decoding (which leaves the offsets aside) with
    # those two moved, their edge column or row repeated.
    cs = open('ll_no_mct.j2k', 'rb').read()
    sot = next(pos for pos, code, _ in markers(cs) if code == 0xFF90)
    crg = segment(0xFF63, struct.pack('>6H', 16384, 49152, 49152, 49152, 16384, 16384))
    open('crg_mixed.j2k', 'wb').write(cs[:sot] + crg + cs[sot:])
    run('opj_decompress', '-i', 'crg_mixed.j2k', '-o', 'crg_mixed.opj.ppm')
    w, h, ch, _, px = read_pnm('crg_mixed.opj.ppm')
    moved = list(px)
    for y in range(h):
        for x in range(w):
            moved[(y * w + x) * 3 + 1] = px[(y * w + max(x - 1, 0)) * 3 + 1]
            moved[(y * w + x) * 3 + 2] = px[(min(y + 1, h - 1) * w + x) * 3 + 2]
    write_pnm('crg_mixed.ref.ppm', w, h, 3, moved)
    case('crg_mixed', 'crg_mixed.j2k', 'crg_mixed.ref.ppm', 3, 0, 0)

    # QCD one step short: the missing step repeats the last one given, close to the encoder's own.
    run('opj_compress', '-i', 'small.ppm', '-o', 'qcd_src.j2k', '-I', '-n', '3')
    run('opj_decompress', '-i', 'qcd_src.j2k', '-o', 'qcd_src.ref.ppm')
    cs = open('qcd_src.j2k', 'rb').read()
    pos, _, length = next(m for m in markers(cs) if m[1] == 0xFF5C)
    body = cs[pos + 4:pos + 2 + length - 2]
    open('qcd_short.j2k', 'wb').write(cs[:pos] + struct.pack('>HH', 0xFF5C, len(body) + 2) + body +
                                      cs[pos + 2 + length:])
    case('qcd_short', 'qcd_short.j2k', 'qcd_src.ref.ppm', 3, 2, 0.5)

    tile_parts_narrow(case)

    with open('faults.txt', 'w') as f:
        f.write('\n'.join(cases) + '\n')

    # Ramps for rational expansion: 16 levels per row (or column), so that quarter steps are exact.
    for axis in ('x', 'y'):
        write_pnm('ramp_%s.pgm' % axis, 16, 16, 1, [16 * (x if axis == 'x' else y) for y in range(16) for x in range(16)])
        run('opj_compress', '-i', 'ramp_%s.pgm' % axis, '-o', 'ramp_%s.j2k' % axis, '-n', '2')

    # Irreversible (9/7) streams decoded by both peers: precision.txt lists name, file, opj_decompress's
    # decoding, grk_decompress's and the source image.
    run('convert', '-size', '256x192', '-seed', '21', 'plasma:fractal', '-depth', '8', 'prec.ppm')
    run('convert', 'prec.ppm', '-colorspace', 'gray', '-depth', '8', 'prec.pgm')
    run('convert', '-size', '256x192', '-seed', '22', 'plasma:fractal', '-colorspace', 'gray', '-depth', '12',
        'prec12.pgm')
    lines = []
    for name, src, options in (('fine_rgb', 'prec.ppm', ['-I']), ('fine_grey', 'prec.pgm', ['-I']),
                               ('deep_levels', 'prec.ppm', ['-I', '-n', '6']),
                               ('rate_20', 'prec.ppm', ['-I', '-r', '20']),
                               ('tiled_q50', 'prec.pgm', ['-I', '-q', '50', '-t', '96,80']),
                               ('deep12', 'prec12.pgm', ['-I']),
                               ('deep12_layers', 'prec12.pgm', ['-I', '-r', '20,5', '-p', 'LRCP'])):
        ext = src[-3:]
        run('opj_compress', '-i', src, '-o', 'prec_%s.j2k' % name, *options)
        run('opj_decompress', '-i', 'prec_%s.j2k' % name, '-o', 'prec_%s.opj.%s' % (name, ext))
        # One thread: on a busy machine Grok's threads once decoded a 12-bit stream a few samples
        # apart from its own single-threaded decoding.
        run('grk_decompress', '-H', '1', '-i', 'prec_%s.j2k' % name, '-o', 'prec_%s.grk.%s' % (name, ext))
        lines.append('%s prec_%s.j2k prec_%s.opj.%s prec_%s.grk.%s %s' % (name, name, name, ext, name, ext, src))
    with open('precision.txt', 'w') as f:
        f.write('\n'.join(lines) + '\n')

    # 12-bit irreversible streams with several quality layers, and opj_decompress's decoding at
    # 12 bits: precision12.txt lists name, file and reference.
    run('convert', '-size', '256x192', '-seed', '23', 'plasma:fractal', '-depth', '12', 'prec12.ppm')
    lines = ['deep12_layers prec_deep12_layers.j2k prec_deep12_layers.opj.pgm']
    for name, src, options in (('deep12_three_layers_tiled', 'prec12.pgm', ['-r', '40,10,3', '-t', '128,96']),
                               ('deep12_rgb_layers', 'prec12.ppm', ['-r', '30,8', '-p', 'RPCL'])):
        ext = src[-3:]
        run('opj_compress', '-i', src, '-o', 'prec_%s.j2k' % name, '-I', *options)
        run('opj_decompress', '-i', 'prec_%s.j2k' % name, '-o', 'prec_%s.opj.%s' % (name, ext))
        lines.append('%s prec_%s.j2k prec_%s.opj.%s' % (name, name, name, ext))
    with open('precision12.txt', 'w') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    os.chdir(sys.argv[1])
    main()
