#!/usr/bin/env bash
# JPEG 2000 fixtures: images made with ImageMagick and Python, encoded by opj_compress in many coding
# configurations (raw code-streams and JP2 files), each with opj_decompress's decoding beside it as the
# reference. cases.txt lists them: name, file, reference, expected channels, bit depth, tolerance.
# Packed-header variants (PPM, PPT), which no encoder here writes, are made from SOP/EPH streams by
# pack_headers.py. Work already done is skipped.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output dir>}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
cd "$out"
stamp=$(sha1sum "$here/make-fixtures.sh" "$here/pack_headers.py" "$here/set_icc.py" "$here/make-fault-fixtures.py" |
  sha1sum | cut -c1-12)
if [ -f .complete ] && [ "$(cat .complete)" = "$stamp" ]; then exit 0; fi
rm -f .complete cases.txt
for tool in opj_compress opj_decompress convert python3; do
  command -v $tool >/dev/null || { echo "make-fixtures: $tool is missing" >&2; exit 1; }
done

# Source images.
convert -size 333x251 -seed 3 plasma:fractal -depth 8 rgb.ppm
convert rgb.ppm -colorspace gray -depth 8 grey.pgm
convert -size 64x48 -seed 9 plasma:fractal -depth 8 small.ppm
python3 - <<'PY'
import random
random.seed(1)
W, H = 97, 61
def val(x, y, b):
    return ((x * 7 + y * 13) * (1 << b) // 400 + random.randint(0, 1)) % (1 << b)
for b in (2, 4, 10, 12, 16):
    with open('depth%d.raw' % b, 'wb') as f:
        for y in range(H):
            for x in range(W):
                v = val(x, y, b)
                f.write(bytes([v]) if b <= 8 else bytes([v >> 8, v & 255]))
for b in (9, 13):
    with open('depth%d.pgx' % b, 'wb') as f:
        f.write(b'PG ML + %d %d %d\n' % (b, W, H))
        for y in range(H):
            for x in range(W):
                v = val(x, y, b)
                f.write(bytes([v >> 8, v & 255]))
# Two and four components, and 4:2:0 sub-sampled chroma.
for n in (2, 4):
    with open('comp%d.raw' % n, 'wb') as f:
        for c in range(n):
            for y in range(48):
                for x in range(64):
                    f.write(bytes([(x * 3 + y * 5 + c * 50) % 256]))
with open('yuv420.raw', 'wb') as f:
    for c, s in enumerate((1, 2, 2)):
        for y in range(64 // s):
            for x in range(96 // s):
                f.write(bytes([(x * 3 + y * 5 + c * 40) % 256]))
PY

n=0
case_line() { echo "$1 $2 $3 $4 $5 $6" >> cases.txt; }
# enc <name> <input> <ext of reference> <channels> <bits> <tolerance> <opj_compress options...>
enc() {
  local name=$1 input=$2 ext=$3 ch=$4 bits=$5 tol=$6
  shift 6
  local suffix=j2k
  case "$name" in *_jp2) suffix=jp2 ;; esac
  opj_compress -i "$input" -o "$name.$suffix" "$@" >/dev/null 2>&1 || { echo "make-fixtures: opj_compress failed for $name" >&2; exit 1; }
  opj_decompress -i "$name.$suffix" -o "$name.ref.$ext" >/dev/null 2>&1 || { echo "make-fixtures: opj_decompress failed for $name" >&2; exit 1; }
  case_line "$name" "$name.$suffix" "$name.ref.$ext" "$ch" "$bits" "$tol"
}

# Lossless 5/3: exact.
enc ll_default rgb.ppm ppm 3 8 0
enc ll_grey grey.pgm pgm 1 8 0
enc ll_tiles rgb.ppm ppm 3 8 0 -t 64,64
enc ll_odd_tiles rgb.ppm ppm 3 8 0 -t 100,77
enc ll_one_level grey.pgm pgm 1 8 0 -n 1
enc ll_three_levels_tiled rgb.ppm ppm 3 8 0 -n 3 -t 128,128
enc ll_rlcp rgb.ppm ppm 3 8 0 -p RLCP -r 20,5,1
enc ll_rpcl rgb.ppm ppm 3 8 0 -p RPCL -c [64,64],[32,32]
enc ll_pcrl rgb.ppm ppm 3 8 0 -p PCRL -c [64,64],[32,32] -t 128,128
enc ll_cprl rgb.ppm ppm 3 8 0 -p CPRL -c [32,32]
enc ll_layers rgb.ppm ppm 3 8 0 -r 40,20,10,1
enc ll_sop_eph rgb.ppm ppm 3 8 0 -SOP -EPH -r 30,1
enc ll_bypass grey.pgm pgm 1 8 0 -M 1
enc ll_reset grey.pgm pgm 1 8 0 -M 2
enc ll_restart grey.pgm pgm 1 8 0 -M 4 -r 20,1
enc ll_causal grey.pgm pgm 1 8 0 -M 8
enc ll_erterm grey.pgm pgm 1 8 0 -M 16
enc ll_segmark grey.pgm pgm 1 8 0 -M 32
enc ll_all_modes rgb.ppm ppm 3 8 0 -M 63 -r 20,1
enc ll_blocks_16 grey.pgm pgm 1 8 0 -b 16,16
enc ll_blocks_8x128 grey.pgm pgm 1 8 0 -b 8,128
enc ll_offsets rgb.ppm ppm 3 8 0 -d 13,7
enc ll_tile_offsets rgb.ppm ppm 3 8 0 -d 13,7 -t 64,64 -T 5,3
enc ll_poc rgb.ppm ppm 3 8 0 -POC T0=0,0,1,3,3,CPRL/T0=0,0,1,6,3,LRCP
enc ll_tileparts_r rgb.ppm ppm 3 8 0 -TP R -t 128,128
enc ll_tileparts_l rgb.ppm ppm 3 8 0 -TP L -r 20,10,1
enc ll_tlm_plt rgb.ppm ppm 3 8 0 -TLM -PLT -t 128,128
enc ll_roi grey.pgm pgm 1 8 0 -ROI c=0,U=5
enc ll_no_mct rgb.ppm ppm 3 8 0 -mct 0
enc ll_rgb_jp2 rgb.ppm ppm 3 8 0
enc ll_grey_jp2 grey.pgm pgm 1 8 0
enc ll_small_tiles_jp2 small.ppm ppm 3 8 0 -t 16,16 -n 2
for b in 2 4 10 12 16; do enc ll_depth$b depth$b.raw pgm 1 $b 0 -F 97,61,1,$b,u; done
for b in 9 13; do enc ll_depth$b depth$b.pgx pgm 1 $b 0; done
enc ll_two_comps comp2.raw pgx 1 8 0 -F 64,48,2,8,u
enc ll_four_comps comp4.raw pgx 3 8 0 -F 64,48,4,8,u
enc ll_yuv420_jp2 yuv420.raw ppm 3 8 1 -F 96,64,3,8,u@1x1:2x2:2x2

# Every component sub-sampled by 2 (kept out of cases.txt: the adapter renders it at canvas size).
opj_compress -i rgb.ppm -o subsampled.j2k -s 2,2 >/dev/null 2>&1
opj_decompress -i subsampled.j2k -o subsampled.ref.ppm >/dev/null 2>&1

# Lossy 9/7: close to the reference.
enc ir_default rgb.ppm ppm 3 8 2 -I
enc ir_grey grey.pgm pgm 1 8 1 -I
enc ir_rates grey.pgm pgm 1 8 1 -I -r 30,10
enc ir_tiled rgb.ppm ppm 3 8 2 -I -t 64,64 -r 20
enc ir_big_tiles rgb.ppm ppm 3 8 2 -I -t 128,96 -r 20
enc ir_one_level rgb.ppm ppm 3 8 1 -I -n 1
enc ir_rpcl_precincts rgb.ppm ppm 3 8 2 -I -p RPCL -c [64,64] -r 30
enc ir_roi grey.pgm pgm 1 8 1 -I -ROI c=0,U=5 -r 10
enc ir_modes grey.pgm pgm 1 8 1 -I -M 63 -r 15,5
enc ir_rgb_jp2 rgb.ppm ppm 3 8 2 -I -r 20

# Packed packet headers, from SOP/EPH streams (hand-made: no encoder here writes them).
opj_compress -i rgb.ppm -o pk_src.j2k -SOP -EPH -t 128,128 -r 20,1 >/dev/null 2>&1
opj_compress -i rgb.ppm -o pk_src_tp.j2k -SOP -EPH -t 128,128 -TP R >/dev/null 2>&1
python3 "$here/pack_headers.py" ppt pk_src.j2k pk_ppt.j2k
python3 "$here/pack_headers.py" ppm pk_src.j2k pk_ppm.j2k
python3 "$here/pack_headers.py" ppm pk_src_tp.j2k pk_ppm_tp.j2k
opj_decompress -i pk_src.j2k -o pk.ref.ppm >/dev/null 2>&1
opj_decompress -i pk_src_tp.j2k -o pk_tp.ref.ppm >/dev/null 2>&1
case_line pk_ppt pk_ppt.j2k pk.ref.ppm 3 8 0
case_line pk_ppm pk_ppm.j2k pk.ref.ppm 3 8 0
case_line pk_ppm_tileparts pk_ppm_tp.j2k pk_tp.ref.ppm 3 8 0

# An embedded ICC profile (Adobe RGB, a matrix and tone-curve display profile): the reference is
# the source converted to sRGB by transicc, so the decoder's own conversion is checked.
icc=/usr/share/color/icc/ghostscript/a98.icc
srgb=/usr/share/color/icc/ghostscript/srgb.icc
if [ -f "$icc" ] && [ -f "$srgb" ] && command -v transicc >/dev/null; then
  opj_compress -i small.ppm -o icc_src.jp2 >/dev/null 2>&1
  python3 "$here/set_icc.py" icc_src.jp2 "$icc" small.ppm "$srgb" icc_a98_jp2.jp2 icc_a98.ref.ppm
  case_line icc_a98_jp2 icc_a98_jp2.jp2 icc_a98.ref.ppm 3 8 1
fi

# A JP2 file inside a PDF as img2pdf embeds it: the file's bytes unchanged, filtered /JPXDecode.
img2pdf ll_rgb_jp2.jp2 -o jpx_in_pdf.pdf 2>/dev/null ||
  { echo "make-fixtures: img2pdf failed" >&2; exit 1; }

# Files that once decoded wrongly here; see make-fault-fixtures.py.
python3 "$here/make-fault-fixtures.py" . || { echo "make-fixtures: make-fault-fixtures.py failed" >&2; exit 1; }

echo "$stamp" > .complete
