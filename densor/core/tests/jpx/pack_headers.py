#!/usr/bin/env python3
"""Moves the packet headers of a code-stream written with SOP and EPH markers into PPT (per tile-part)
or PPM (main header) marker segments. With SOP and EPH every packet is found without decoding: it
starts at its SOP marker and its header ends with EPH; bit stuffing keeps both codes out of the data.

usage: pack_headers.py ppt|ppm <input.j2k> <output.j2k>
"""
import struct
import sys


def segments(data, pos):
    """Marker segments from pos up to (not including) the first SOT; returns (list, end)."""
    out = []
    while True:
        code = struct.unpack('>H', data[pos:pos + 2])[0]
        if code == 0xFF90:
            return out, pos
        if code == 0xFF4F:
            out.append(data[pos:pos + 2])
            pos += 2
            continue
        length = struct.unpack('>H', data[pos + 2:pos + 4])[0]
        out.append(data[pos:pos + 2 + length])
        pos += 2 + length


def split_packets(body):
    """(header, body) of every packet in a tile-part body; header ends with EPH, body keeps SOP."""
    packets = []
    starts = []
    i = 0
    while True:
        i = body.find(b'\xff\x91\x00\x04', i)
        if i < 0:
            break
        starts.append(i)
        i += 6
    if not starts or starts[0] != 0:
        raise SystemExit('pack_headers: tile-part body does not start with SOP')
    starts.append(len(body))
    for a, b in zip(starts, starts[1:]):
        pkt = body[a:b]
        eph = pkt.find(b'\xff\x92', 6)
        if eph < 0:
            raise SystemExit('pack_headers: packet without EPH')
        packets.append((pkt[6:eph + 2], pkt[:6] + pkt[eph + 2:]))
    return packets


def marker(code, payload):
    return struct.pack('>HH', code, len(payload) + 2) + payload


def main():
    mode, src, dst = sys.argv[1:4]
    data = open(src, 'rb').read()
    main_segs, pos = segments(data, 0)
    tileparts = []
    while pos < len(data) and data[pos:pos + 2] == b'\xff\x90':
        isot, psot, tpsot, tnsot = struct.unpack('>HIBB', data[pos + 4:pos + 12])
        end = pos + psot if psot else len(data) - 2
        hdr, p = [], pos + 12
        while data[p:p + 2] != b'\xff\x93':
            length = struct.unpack('>H', data[p + 2:p + 4])[0]
            hdr.append(data[p:p + 2 + length])
            p += 2 + length
        body = data[p + 2:end]
        tileparts.append((isot, tpsot, tnsot, hdr, split_packets(body)))
        pos = end
    out = bytearray()
    ppm_chunks = []
    for isot, tpsot, tnsot, hdr, packets in tileparts:
        headers = b''.join(h for h, _ in packets)
        bodies = b''.join(b for _, b in packets)
        seg = b''.join(hdr)
        if mode == 'ppt':
            z = 0
            for i in range(0, max(len(headers), 1), 60000):
                seg += marker(0xFF61, bytes([z]) + headers[i:i + 60000])
                z += 1
        else:
            ppm_chunks.append(struct.pack('>I', len(headers)) + headers)
        psot = 12 + len(seg) + 2 + len(bodies)
        out += struct.pack('>HHHIBB', 0xFF90, 10, isot, psot, tpsot, tnsot) + seg + b'\xff\x93' + bodies
    head = bytearray()
    for s in main_segs:
        head += s
    if mode == 'ppm':
        z = 0
        for chunk in ppm_chunks:
            for i in range(0, len(chunk), 60000):
                head += marker(0xFF60, bytes([z]) + chunk[i:i + 60000])
                z += 1
    open(dst, 'wb').write(bytes(head + out) + b'\xff\xd9')


if __name__ == '__main__':
    main()
