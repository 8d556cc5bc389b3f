#!/usr/bin/env python3
"""PDF files in every layout, made by outside tools, with what qpdf reads from each.

Sources: ReportLab, Ghostscript (pdfwrite) and img2pdf (of pictures made with ImageMagick). Layouts: qpdf rewrites the
ReportLab and Ghostscript files with object streams, without them, linearized, in QDF form,
uncompressed and in each encryption mode. Files this script builds byte by byte: a hybrid file, an
incremental update (table and stream forms), and damaged variants (truncated, shifted offsets,
cross-reference removed, "Prev" loop, wrong startxref, wrong stream lengths).

For each <name>.pdf, <name>.expect holds what qpdf reads: the page count, the catalog's number,
and a sample of objects in a canonical text form (the test writes our objects in the same form):
  null, true, false, integers, reals with two decimals (after rounding to single precision),
  (hex bytes) for strings, /name with #xx escapes, N R for references, [a b], <</k v ...>> with
  keys sorted and null values dropped, and for streams: stream <<dict without /Length>>
  raw=<md5 of the stored bytes, decrypted> dec=<md5 of the decoded bytes, or - when qpdf does not
  decode all its filters>.
A damaged file's expectations are those of the sound file it was made from.
"""
import base64
import hashlib
import json
import os
import re
import struct
import subprocess
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
os.chdir(out)

USER = 'user'
OWNER = 'owner'


def run(*args, ok_codes=(0,)):
    r = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if r.returncode not in ok_codes:
        sys.stderr.write(r.stderr.decode(errors='replace'))
        raise SystemExit('%s failed (%d)' % (args[0], r.returncode))
    return r.stdout


def qpdf(*args):
    # 3: warnings (a damaged input qpdf repaired); the output is still written.
    return run('qpdf', *args, ok_codes=(0, 3))

# --------------------------------------------------------------------------------------------
# Sources


def make_images():
    run('convert', '-size', '96x64', 'gradient:#d03030-#3030d0', 'grad.png')
    run('convert', '-size', '80x60', 'plasma:fractal', '-seed', '7', 'photo.jpg')
    run('convert', '-size', '40x40', 'pattern:checkerboard', '-monochrome', 'checker.png')


def make_reportlab():
    from reportlab.lib.pagesizes import A4
    from reportlab.pdfgen import canvas
    c = canvas.Canvas('rl_base.pdf', pagesize=A4)
    c.setTitle('Fixture \u00e9t\u00e9 \u2013 \u4e2d\u6587')
    c.setAuthor('make-fixtures')
    c.setSubject('parser (parens) \\ backslash')
    for i in range(7):
        c.bookmarkPage('p%d' % i)
        c.addOutlineEntry('Page %d' % (i + 1), 'p%d' % i, level=0)
        c.setFont('Helvetica', 14)
        c.drawString(72, 760, 'Page %d: text with (parentheses) and \\ backslash' % (i + 1))
        c.setFont('Times-Roman', 11)
        for line in range(30):
            c.drawString(72, 730 - line * 14, 'Line %d of page %d \u00e4\u00f6\u00fc' % (line, i + 1))
        c.rect(300, 100 + i * 10, 120, 60, stroke=1, fill=0)
        if i % 2 == 0:
            c.drawImage('grad.png', 350, 600, width=96, height=64)
        else:
            c.drawImage('photo.jpg', 350, 600, width=80, height=60)
        if i == 1:
            c.linkURL('https://example.org/', (72, 740, 300, 775), relative=0)
            c.drawImage('checker.png', 72, 300, width=40, height=40)
        if i == 2:
            c.acroForm.textfield(name='field1', tooltip='A field', x=72, y=200, width=200, height=20,
                                 value='form value')
        c.showPage()
    c.save()


PS_PROGRAM = r'''%!PS-Adobe-3.0
/Helvetica findfont 20 scalefont setfont
1 1 5 {
  /n exch def
  72 720 moveto (Ghostscript page ) show n 10 string cvs show
  newpath 72 600 moveto 300 650 lineto 200 500 lineto closepath
  n 5 div 0.2 0.6 setrgbcolor fill
  gsave 100 200 translate 120 80 scale
  8 8 8 [8 0 0 -8 0 8]
  {<00204060809fbfdf 204060809fbfdfff 406080a0c0e0ff00 6080a0c0e0ff0020
    80a0c0e0ff002040 a0c0e0ff00204060 c0e0ff0020406080 e0ff00204060809f>} image
  grestore
  /Times-Roman findfont 12 scalefont setfont
  72 150 moveto (The quick brown fox jumps over the lazy dog.) show
  showpage
} for
'''


def make_ghostscript():
    open('gs.ps', 'w').write(PS_PROGRAM)
    run('gs', '-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=pdfwrite', '-sOutputFile=gs_base.pdf', 'gs.ps')


def make_img2pdf():
    # ImageMagick makes the pictures; its own PDF coder is disabled by the system's policy.
    run('img2pdf', 'grad.png', 'photo.jpg', 'checker.png', '-o', 'img2pdf.pdf')

# --------------------------------------------------------------------------------------------
# Files built byte by byte


class Writer:
    """A PDF file written object by object; offsets are taken as the bytes are laid down."""

    def __init__(self, version=b'1.5'):
        self.data = bytearray(b'%PDF-' + version + b'\n%\xe2\xe3\xcf\xd3\n')
        self.offsets = {}

    def obj(self, num, body):
        self.offsets[num] = len(self.data)
        self.data += b'%d 0 obj\n' % num + body + b'\nendobj\n'

    def stream(self, num, dict_body, payload):
        self.obj(num, b'<<' + dict_body + b'/Length %d>>\nstream\n' % len(payload) + payload + b'\nendstream')


def table(entries, start=0):
    """A cross-reference table section over (offset, generation, kind) entries."""
    text = b'xref\n%d %d\n' % (start, len(entries))
    for off, gen, kind in entries:
        text += b'%010d %05d %s \n' % (off, gen, kind)
    return text


def xref_stream_payload(entries, widths=(1, 4, 2)):
    payload = b''
    for fields in entries:
        for value, width in zip(fields, widths):
            payload += value.to_bytes(width, 'big')
    return payload


def make_hybrid():
    import zlib
    w = Writer()
    content = b'BT /F1 24 Tf 72 700 Td (Hybrid file) Tj ET'
    w.obj(1, b'<</Type/Catalog/Pages 2 0 R>>')
    w.obj(2, b'<</Type/Pages/Kids[3 0 R]/Count 1>>')
    w.obj(3, b'<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<</F1 5 0 R>>>>/Contents 4 0 R>>')
    w.stream(4, b'', content)
    # Objects 5 and 6 live in object stream 7; only the cross-reference stream 8 names them.
    o5 = b'<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>'
    o6 = b'<</Title(Hybrid)/Producer(make-fixtures)>>'
    header = b'5 0 6 %d ' % (len(o5) + 1)
    body = header + o5 + b'\n' + o6
    w.stream(7, b'/Type/ObjStm/N 2/First %d/Filter/FlateDecode' % len(header), zlib.compress(body))
    xs = xref_stream_payload([(2, 7, 0), (2, 7, 1)])
    w.stream(8, b'/Type/XRef/Size 9/Index[5 2]/W[1 4 2]', xs)
    xref_at = len(w.data)
    entries = [(0, 65535, b'f')]
    for n in range(1, 9):
        if n in (5, 6):
            entries.append((0, 0, b'f'))
        else:
            entries.append((w.offsets[n], 0, b'n'))
    w.data += table(entries)
    w.data += b'trailer\n<</Size 9/Root 1 0 R/Info 6 0 R/XRefStm %d>>\nstartxref\n%d\n%%%%EOF\n' % (
        w.offsets[8], xref_at)
    open('hybrid.pdf', 'wb').write(w.data)


def startxref_of(data):
    m = list(re.finditer(rb'startxref\s+(\d+)', data))[-1]
    return int(m.group(1))


def trailer_of(data):
    """The last trailer dictionary's text (table files)."""
    i = data.rindex(b'trailer')
    j = data.index(b'startxref', i)
    return data[i + len(b'trailer'):j].strip()


def page_numbers(pdf):
    js = json.loads(qpdf('--json', '--json-key=pages', pdf))
    return [int(p['object'].split()[0]) for p in js['pages']]


def rotated_first_page(pdf, degrees):
    """The first page's number and its text as qpdf writes it, with /Rotate set to degrees."""
    page1 = page_numbers(pdf)[0]
    body = qpdf('--show-object=%d' % page1, pdf).strip()
    rotate = b'/Rotate %d' % degrees
    body = body.replace(b'/Rotate 0', rotate)
    if rotate not in body:
        body = body[:-2] + b' ' + rotate + b' >>'
    return page1, body


def make_incremental():
    """plain.pdf plus an update that rotates page 1 and adds an object (table with /Prev)."""
    data = bytearray(open('rl_plain.pdf', 'rb').read())
    old_xref = startxref_of(data)
    trailer = trailer_of(data)
    size = int(re.search(rb'/Size (\d+)', trailer).group(1))
    root = re.search(rb'/Root (\d+) 0 R', trailer).group(1)
    info = re.search(rb'/Info (\d+) 0 R', trailer).group(1)
    page1, body = rotated_first_page('rl_plain.pdf', 90)
    if not data.endswith(b'\n'):
        data += b'\n'
    offsets = {}
    offsets[page1] = len(data)
    data += b'%d 0 obj\n' % page1 + body + b'\nendobj\n'
    offsets[size] = len(data)
    data += b'%d 0 obj\n<</Note (added by an update) /Numbers [1 2.5 -3]>>\nendobj\n' % size
    xref_at = len(data)
    data += b'xref\n0 1\n0000000000 65535 f \n'
    data += b'%d 1\n%010d 00000 n \n' % (page1, offsets[page1])
    data += b'%d 1\n%010d 00000 n \n' % (size, offsets[size])
    tail = b'trailer\n<</Size %d/Root %s 0 R/Info %s 0 R/Prev %d>>\nstartxref\n%d\n%%%%EOF\n'
    open('incremental.pdf', 'wb').write(data + tail % (size + 1, root, info, old_xref, xref_at))
    # The same update whose /Prev points at its own section: the chain loops.
    open('dmg_prevloop.pdf', 'wb').write(data + tail % (size + 1, root, info, xref_at, xref_at))


def make_incremental_stream():
    """objstm.pdf plus an update in cross-reference stream form (/Prev to the first stream)."""
    data = bytearray(open('rl_objstm.pdf', 'rb').read())
    old_xref = startxref_of(data)
    js = json.loads(qpdf('--json', '--json-key=qpdf', 'rl_objstm.pdf'))
    trailer = js['qpdf'][1]['trailer']['value']
    size = trailer['/Size']
    root = int(trailer['/Root'].split()[0])
    page1, body = rotated_first_page('rl_objstm.pdf', 180)
    if not data.endswith(b'\n'):
        data += b'\n'
    page_at = len(data)
    data += b'%d 0 obj\n' % page1 + body + b'\nendobj\n'
    xref_at = len(data)
    payload = xref_stream_payload([(1, page_at, 0), (1, xref_at, 0)])
    data += b'%d 0 obj\n<</Type/XRef/Size %d/Root %d 0 R/Prev %d/Index[%d 1 %d 1]/W[1 4 2]/Length %d>>\nstream\n' % (
        size, size + 1, root, old_xref, page1, size, len(payload))
    data += payload + b'\nendstream\nendobj\nstartxref\n%d\n%%%%EOF\n' % xref_at
    open('incremental_stream.pdf', 'wb').write(data)


def make_damaged():
    plain = open('rl_plain.pdf', 'rb').read()
    objstm = open('rl_objstm.pdf', 'rb').read()
    # Cut where the cross-reference starts: every object is there, no table, trailer or startxref.
    open('dmg_trunc_table.pdf', 'wb').write(plain[:startxref_of(plain)])
    # The same for a file with object streams: the cross-reference stream (and with it the only
    # trailer) is gone, the catalog sits inside an object stream.
    open('dmg_trunc_stream.pdf', 'wb').write(objstm[:startxref_of(objstm)])
    # Bytes inserted after the header line shift every object away from its offset.
    junk = b'% seventeen bytes\n'
    nl = plain.index(b'\n') + 1
    open('dmg_shifted.pdf', 'wb').write(plain[:nl] + junk + plain[nl:])
    nl = objstm.index(b'\n') + 1
    open('dmg_shifted_stream.pdf', 'wb').write(objstm[:nl] + junk + objstm[nl:])
    # The table blanked out: "startxref" still points there, the trailer stays.
    x = startxref_of(plain)
    t = plain.index(b'trailer', x)
    open('dmg_noxref.pdf', 'wb').write(plain[:x] + b' ' * (t - x) + plain[t:])
    # startxref pointing nowhere.
    i = plain.rindex(b'startxref')
    open('dmg_startxref.pdf', 'wb').write(plain[:i] + b'startxref\n99999999\n%%EOF\n')
    # Stream lengths that do not match the data (same digit count, so no offset moves).
    data = bytearray(plain)
    changed = 0
    for m in re.finditer(rb'/Length (\d{3,})', plain):
        old = m.group(1)
        new = str(int(old) - 7 if changed % 2 == 0 else int(old) + 9).encode()
        if len(new) == len(old):
            data[m.start(1):m.end(1)] = new
            changed += 1
    assert changed >= 2
    open('dmg_length.pdf', 'wb').write(data)
    # Cut in the middle: whatever can be read opens.
    open('dmg_trunc_mid.pdf', 'wb').write(plain[:len(plain) * 3 // 5])

# --------------------------------------------------------------------------------------------
# Expectations


PDFDOC = {}
for code in range(0x18):
    PDFDOC[code] = code
for code, uni in zip(range(0x18, 0x20), [0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC]):
    PDFDOC[code] = uni
for code in range(0x20, 0x7F):
    PDFDOC[code] = code
for code, uni in zip(range(0x80, 0x9F), [
        0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
        0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
        0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E]):
    PDFDOC[code] = uni
PDFDOC[0xA0] = 0x20AC
for code in range(0xA1, 0x100):
    if code != 0xAD:
        PDFDOC[code] = code
UNI_TO_PDFDOC = {u: c for c, u in PDFDOC.items()}


def text_bytes(text):
    """The bytes of a string qpdf shows as u:text (it does so only when they map both ways)."""
    try:
        return bytes(UNI_TO_PDFDOC[ord(ch)] for ch in text)
    except KeyError:
        return b'\xfe\xff' + text.encode('utf-16-be')


def name_bytes(text):
    raw = text.encode('utf-8')
    res = bytearray()
    i = 0
    while i < len(raw):
        if raw[i] == 0x23 and i + 2 < len(raw) and re.fullmatch(rb'[0-9A-Fa-f]{2}', raw[i + 1:i + 3]):
            res.append(int(raw[i + 1:i + 3], 16))
            i += 3
        else:
            res.append(raw[i])
            i += 1
    return bytes(res)


def name_canon(b):
    res = '/'
    for c in b:
        if 0x21 <= c <= 0x7E and chr(c) not in '#%()/<>[]{}':
            res += chr(c)
        else:
            res += '#%02x' % c
    return res


def float_canon(v):
    v = struct.unpack('<f', struct.pack('<f', v))[0]
    return '%.2f' % v


REF = re.compile(r'^(\d+) (\d+) R$')


def canon(v):
    if v is None:
        return 'null'
    if v is True:
        return 'true'
    if v is False:
        return 'false'
    if isinstance(v, int):
        return str(v)
    if isinstance(v, float):
        return float_canon(v)
    if isinstance(v, str):
        if v.startswith('u:'):
            return '(' + text_bytes(v[2:]).hex() + ')'
        if v.startswith('b:'):
            return '(' + v[2:].lower() + ')'
        m = REF.match(v)
        if m:
            return m.group(1) + ' R'
        if v.startswith('n:'):
            v = v[2:]
        if v.startswith('/'):
            return name_canon(name_bytes(v[1:]))
        raise ValueError('unexpected JSON text %r' % v)
    if isinstance(v, list):
        return '[' + ' '.join(canon(x) for x in v) + ']'
    if isinstance(v, dict):
        return dict_canon(v, drop_length=False)
    raise ValueError('unexpected JSON value %r' % (v,))


def dict_canon(d, drop_length):
    items = []
    for k, v in d.items():
        if v is None or (drop_length and k == '/Length'):
            continue
        items.append((name_bytes(k[1:]), canon(v)))
    items.sort()
    return '<<' + ' '.join(name_canon(k) + ' ' + v for k, v in items) + '>>'


def objects(pdf, password, decode):
    args = ['--json', '--json-key=qpdf', '--json-stream-data=inline', '--decode-level=' + decode]
    if password is not None:
        args.append('--password=' + password)
    js = json.loads(qpdf(*(args + [pdf])))
    res = {}
    for key, value in js['qpdf'][1].items():
        m = re.match(r'obj:(\d+) (\d+) R$', key)
        if m:
            res[int(m.group(1))] = value
    return res, js['qpdf'][1]['trailer']['value']


def expect(name, source=None, password=None, sample=60):
    """Writes name.expect from what qpdf reads in source (name itself by default)."""
    pdf = (source or name) + '.pdf'
    pwargs = ['--password=' + password] if password is not None else []
    pages = int(qpdf(*(pwargs + ['--show-npages', pdf])).strip())
    raw, trailer = objects(pdf, password, 'none')
    dec, _ = objects(pdf, password, 'generalized')
    nums = []
    for n in sorted(raw):
        v = raw[n]
        if 'stream' in v and v['stream']['dict'].get('/Type') in ('/XRef', '/ObjStm'):
            continue
        nums.append(n)
    if len(nums) > sample:
        step = len(nums) / sample
        nums = sorted(set(nums[int(i * step)] for i in range(sample)) | {nums[-1]})
    lines = ['pages %d' % pages, 'root %s' % trailer['/Root'].split()[0]]
    for n in nums:
        v = raw[n]
        if 'value' in v:
            lines.append('obj %d %s' % (n, canon(v['value'])))
            continue
        s = v['stream']
        raw_md5 = hashlib.md5(base64.b64decode(s.get('data', ''))).hexdigest()
        d = dec[n]['stream']
        dec_md5 = '-'
        if '/Filter' not in d['dict']:
            dec_md5 = hashlib.md5(base64.b64decode(d.get('data', ''))).hexdigest()
        lines.append('obj %d stream %s raw=%s dec=%s' % (n, dict_canon(s['dict'], True), raw_md5, dec_md5))
    open(name + '.expect', 'w').write('\n'.join(lines) + '\n')

# --------------------------------------------------------------------------------------------


def main():
    make_images()
    make_reportlab()
    make_ghostscript()
    make_img2pdf()
    layouts = {
        'objstm': ['--object-streams=generate'],
        'plain': ['--object-streams=disable'],
        'linear': ['--linearize'],
        'linear_objstm': ['--linearize', '--object-streams=generate'],
        'qdf': ['--qdf', '--object-streams=disable'],
        'uncompressed': ['--compress-streams=n', '--decode-level=generalized', '--object-streams=disable'],
    }
    for base in ('rl', 'gs'):
        for layout, args in layouts.items():
            qpdf(*(args + ['%s_base.pdf' % base, '%s_%s.pdf' % (base, layout)]))
    crypt = {
        'rc4_40': ['40'],
        'rc4_128': ['128', '--use-aes=n'],
        'aes_128': ['128', '--use-aes=y'],
        'aes_128_meta': ['128', '--use-aes=y', '--cleartext-metadata'],
        'aes_256': ['256'],
        'aes_256_r5': ['256', '--force-R5'],
    }
    # A fixed file ID keeps the password entries the same from run to run: a random one once gave
    # an /U starting with FF FE, which qpdf shows as UTF-16LE text whose bytes cannot be recovered.
    for mode, args in crypt.items():
        qpdf(*(['--static-id', '--allow-weak-crypto', '--encrypt', USER, OWNER] + args +
               ['--', 'rl_base.pdf', 'enc_%s.pdf' % mode]))
    qpdf('--static-id', '--encrypt', USER, OWNER, '256', '--', '--object-streams=generate', 'rl_base.pdf',
         'enc_aes_256_objstm.pdf')
    qpdf('--static-id', '--encrypt', '', OWNER, '128', '--use-aes=y', '--', 'rl_base.pdf', 'enc_nouser.pdf')
    qpdf('--static-id', '--allow-weak-crypto', '--encrypt', USER, OWNER, '40', '--print=n', '--modify=n',
         '--extract=n', '--annotate=n', '--', 'rl_base.pdf', 'enc_rc4_40_restricted.pdf')
    make_hybrid()
    make_incremental()
    make_incremental_stream()
    make_damaged()

    for base in ('rl', 'gs'):
        expect(base + '_base')
        for layout in layouts:
            expect('%s_%s' % (base, layout))
    expect('img2pdf')
    for mode in list(crypt) + ['aes_256_objstm', 'rc4_40_restricted']:
        expect('enc_' + mode, password=USER)
    expect('enc_nouser', password='')
    expect('hybrid')
    expect('incremental')
    expect('incremental_stream')
    expect('dmg_prevloop', source='incremental')
    for name in ('trunc_table', 'shifted', 'noxref', 'startxref', 'length'):
        expect('dmg_' + name, source='rl_plain')
    for name in ('trunc_stream', 'shifted_stream'):
        expect('dmg_' + name, source='rl_objstm')
    for f in ('grad.png', 'photo.jpg', 'checker.png', 'gs.ps'):
        os.remove(f)


main()
