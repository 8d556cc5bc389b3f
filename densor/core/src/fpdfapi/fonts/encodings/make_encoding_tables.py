#!/usr/bin/env python3
"""Writes fx_encoding_data.inc: the code-to-Unicode tables and glyph names of the standard
single-byte encodings of PDF fonts, from their published definitions (the Latin character set
with its StandardEncoding, MacRomanEncoding, WinAnsiEncoding and PDFDocEncoding codes, the
MacExpertEncoding, the Symbol font's and the ZapfDingbats font's built-in encodings) written out
below, and the Adobe Glyph List already in the tree for the Unicode values of the names.

    make_encoding_tables.py > fx_encoding_data.inc   (run in this folder)
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
AGL = os.path.join(HERE, "..", "..", "..", "graphics", "agl", "fx_agl_data.inc")

# The Latin character set: name, then its code (octal) in StandardEncoding, MacRomanEncoding,
# WinAnsiEncoding and PDFDocEncoding ("-" where the encoding lacks it). Letters and digits that
# sit at their ASCII codes in all four are added below.
LATIN = """
AE 341 256 306 306|Aacute - 347 301 301|Acircumflex - 345 302 302|Adieresis - 200 304 304
Agrave - 313 300 300|Aring - 201 305 305|Atilde - 314 303 303|Ccedilla - 202 307 307
Eacute - 203 311 311|Ecircumflex - 346 312 312|Edieresis - 350 313 313|Egrave - 351 310 310
Eth - - 320 320|Euro - - 200 240|Iacute - 352 315 315|Icircumflex - 353 316 316
Idieresis - 354 317 317|Igrave - 355 314 314|Lslash 350 - - 225|Ntilde - 204 321 321
OE 352 316 214 226|Oacute - 356 323 323|Ocircumflex - 357 324 324|Odieresis - 205 326 326
Ograve - 361 322 322|Oslash 351 257 330 330|Otilde - 315 325 325|Scaron - - 212 227
Thorn - - 336 336|Uacute - 362 332 332|Ucircumflex - 363 333 333|Udieresis - 206 334 334
Ugrave - 364 331 331|Yacute - - 335 335|Ydieresis - 331 237 230|Zcaron - - 216 231
aacute - 207 341 341|acircumflex - 211 342 342|acute 302 253 264 264|adieresis - 212 344 344
ae 361 276 346 346|agrave - 210 340 340|ampersand 046 046 046 046|aring - 214 345 345
asciicircum 136 136 136 136|asciitilde 176 176 176 176|asterisk 052 052 052 052|at 100 100 100 100
atilde - 213 343 343|backslash 134 134 134 134|bar 174 174 174 174|braceleft 173 173 173 173
braceright 175 175 175 175|bracketleft 133 133 133 133|bracketright 135 135 135 135
breve 306 371 - 030|brokenbar - - 246 246|bullet 267 245 225 200|caron 317 377 - 031
ccedilla - 215 347 347|cedilla 313 374 270 270|cent 242 242 242 242|circumflex 303 366 210 032
colon 072 072 072 072|comma 054 054 054 054|copyright - 251 251 251|currency 250 333 244 244
dagger 262 240 206 201|daggerdbl 263 340 207 202|degree - 241 260 260|dieresis 310 254 250 250
divide - 326 367 367|dollar 044 044 044 044|dotaccent 307 372 - 033|dotlessi 365 365 - 232
eacute - 216 351 351|ecircumflex - 220 352 352|edieresis - 221 353 353|egrave - 217 350 350
ellipsis 274 311 205 203|emdash 320 321 227 204|endash 261 320 226 205|equal 075 075 075 075
eth - - 360 360|exclam 041 041 041 041|exclamdown 241 301 241 241|fi 256 336 - 223
fl 257 337 - 224|florin 246 304 203 206|fraction 244 332 - 207|germandbls 373 247 337 337
grave 301 140 140 140|greater 076 076 076 076|guillemotleft 253 307 253 253
guillemotright 273 310 273 273|guilsinglleft 254 334 213 210|guilsinglright 255 335 233 211
hungarumlaut 315 375 - 034|hyphen 055 055 055 055|iacute - 222 355 355|icircumflex - 224 356 356
idieresis - 225 357 357|igrave - 223 354 354|less 074 074 074 074|logicalnot - 302 254 254
lslash 370 - - 233|macron 305 370 257 257|minus - - - 212|mu - 265 265 265|multiply - - 327 327
ntilde - 226 361 361|numbersign 043 043 043 043|oacute - 227 363 363|ocircumflex - 231 364 364
odieresis - 232 366 366|oe 372 317 234 234|ogonek 316 376 - 035|ograve - 230 362 362
onehalf - - 275 275|onequarter - - 274 274|onesuperior - - 271 271|ordfeminine 343 273 252 252
ordmasculine 353 274 272 272|oslash 371 277 370 370|otilde - 233 365 365|paragraph 266 246 266 266
parenleft 050 050 050 050|parenright 051 051 051 051|percent 045 045 045 045|period 056 056 056 056
periodcentered 264 341 267 267|perthousand 275 344 211 213|plus 053 053 053 053
plusminus - 261 261 261|question 077 077 077 077|questiondown 277 300 277 277
quotedbl 042 042 042 042|quotedblbase 271 343 204 214|quotedblleft 252 322 223 215
quotedblright 272 323 224 216|quoteleft 140 324 221 217|quoteright 047 325 222 220
quotesinglbase 270 342 202 221|quotesingle 251 047 047 047|registered - 250 256 256
ring 312 373 - 036|scaron - - 232 235|section 247 244 247 247|semicolon 073 073 073 073
slash 057 057 057 057|space 040 040 040 040|sterling 243 243 243 243|thorn - - 376 376
threequarters - - 276 276|threesuperior - - 263 263|tilde 304 367 230 037|trademark - 252 231 222
twosuperior - - 262 262|uacute - 234 372 372|ucircumflex - 236 373 373|udieresis - 237 374 374
ugrave - 235 371 371|underscore 137 137 137 137|yacute - - 375 375|ydieresis - 330 377 377
yen 245 264 245 245|zcaron - - 236 236
"""
DIGITS = ["zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"]
# Codes that carry a second glyph: WinAnsiEncoding's unused codes show a bullet, its 240 (octal)
# is a space and 255 a hyphen; MacRomanEncoding's 312 is a space.
WIN_EXTRA = {0o177: "bullet", 0o201: "bullet", 0o215: "bullet", 0o217: "bullet", 0o220: "bullet",
             0o235: "bullet", 0o240: "space", 0o255: "hyphen"}
MAC_EXTRA = {0o312: "space"}

# MacExpertEncoding, code (octal) and name.
MAC_EXPERT = """
040 space|041 exclamsmall|042 Hungarumlautsmall|043 centoldstyle|044 dollaroldstyle
045 dollarsuperior|046 ampersandsmall|047 Acutesmall|050 parenleftsuperior|051 parenrightsuperior
052 twodotenleader|053 onedotenleader|054 comma|055 hyphen|056 period|057 fraction
060 zerooldstyle|061 oneoldstyle|062 twooldstyle|063 threeoldstyle|064 fouroldstyle
065 fiveoldstyle|066 sixoldstyle|067 sevenoldstyle|070 eightoldstyle|071 nineoldstyle|072 colon
073 semicolon|075 threequartersemdash|077 questionsmall|104 Ethsmall|107 onequarter|110 onehalf
111 threequarters|112 oneeighth|113 threeeighths|114 fiveeighths|115 seveneighths|116 onethird
117 twothirds|126 ff|127 fi|130 fl|131 ffi|132 ffl|133 parenleftinferior|135 parenrightinferior
136 Circumflexsmall|137 hypheninferior|140 Gravesmall|173 colonmonetary|174 onefitted|175 rupiah
176 Tildesmall|201 asuperior|202 centsuperior|207 Aacutesmall|210 Agravesmall
211 Acircumflexsmall|212 Adieresissmall|213 Atildesmall|214 Aringsmall|215 Ccedillasmall
216 Eacutesmall|217 Egravesmall|220 Ecircumflexsmall|221 Edieresissmall|222 Iacutesmall
223 Igravesmall|224 Icircumflexsmall|225 Idieresissmall|226 Ntildesmall|227 Oacutesmall
230 Ogravesmall|231 Ocircumflexsmall|232 Odieresissmall|233 Otildesmall|234 Uacutesmall
235 Ugravesmall|236 Ucircumflexsmall|237 Udieresissmall|241 eightsuperior|242 fourinferior
243 threeinferior|244 sixinferior|245 eightinferior|246 seveninferior|247 Scaronsmall
251 centinferior|252 twoinferior|254 Dieresissmall|256 Caronsmall|257 osuperior|260 fiveinferior
262 commainferior|263 periodinferior|264 Yacutesmall|266 dollarinferior|271 Thornsmall
273 nineinferior|274 zeroinferior|275 Zcaronsmall|276 AEsmall|277 Oslashsmall
300 questiondownsmall|301 oneinferior|302 Lslashsmall|311 Cedillasmall|317 OEsmall
320 figuredash|321 hyphensuperior|326 exclamdownsmall|330 Ydieresissmall|332 onesuperior
333 twosuperior|334 threesuperior|335 foursuperior|336 fivesuperior|337 sixsuperior
340 sevensuperior|341 ninesuperior|342 zerosuperior|344 esuperior|345 rsuperior|346 tsuperior
351 isuperior|352 ssuperior|353 dsuperior|361 lsuperior|362 Ogoneksmall|363 Brevesmall
364 Macronsmall|365 bsuperior|366 nsuperior|367 msuperior|370 commasuperior|371 periodsuperior
372 Dotaccentsmall|373 Ringsmall
"""
MAC_EXPERT_SMALL = {0o141 + i: chr(ord("A") + i) + "small" for i in range(26)}

# The Symbol font's built-in encoding, from code 040 (octal) on; "-" marks an unused code.
SYMBOL = """
space exclam universal numbersign existential percent ampersand suchthat parenleft parenright
asteriskmath plus comma minus period slash zero one two three four five six seven eight nine colon
semicolon less equal greater question congruent Alpha Beta Chi Delta Epsilon Phi Gamma Eta Iota
theta1 Kappa Lambda Mu Nu Omicron Pi Theta Rho Sigma Tau Upsilon sigma1 Omega Xi Psi Zeta
bracketleft therefore bracketright perpendicular underscore radicalex alpha beta chi delta epsilon
phi gamma eta iota phi1 kappa lambda mu nu omicron pi theta rho sigma tau upsilon omega1 omega xi
psi zeta braceleft bar braceright similar - - - - - - - - - - - - - - - - - - - - - - - - - - - -
- - - - - Euro Upsilon1 minute lessequal fraction infinity florin club diamond heart spade
arrowboth arrowleft arrowup arrowright arrowdown degree plusminus second greaterequal multiply
proportional partialdiff bullet divide notequal equivalence approxequal ellipsis arrowvertex
arrowhorizex carriagereturn aleph Ifraktur Rfraktur weierstrass circlemultiply circleplus emptyset
intersection union propersuperset reflexsuperset notsubset propersubset reflexsubset element
notelement angle gradient registerserif copyrightserif trademarkserif product radical dotmath
logicalnot logicaland logicalor arrowdblboth arrowdblleft arrowdblup arrowdblright arrowdbldown
lozenge angleleft registersans copyrightsans trademarksans summation parenlefttp parenleftex
parenleftbt bracketlefttp bracketleftex bracketleftbt bracelefttp braceleftmid braceleftbt braceex
- angleright integral integraltp integralex integralbt parenrighttp parenrightex parenrightbt
bracketrighttp bracketrightex bracketrightbt bracerighttp bracerightmid bracerightbt -
"""

# The ZapfDingbats font's built-in encoding, from code 040 (octal) on.
DINGBATS = """
space a1 a2 a202 a3 a4 a5 a119 a118 a117 a11 a12 a13 a14 a15 a16 a105 a17 a18 a19 a20 a21 a22 a23
a24 a25 a26 a27 a28 a6 a7 a8 a9 a10 a29 a30 a31 a32 a33 a34 a35 a36 a37 a38 a39 a40 a41 a42 a43
a44 a45 a46 a47 a48 a49 a50 a51 a52 a53 a54 a55 a56 a57 a58 a59 a60 a61 a62 a63 a64 a65 a66 a67
a68 a69 a70 a71 a72 a73 a74 a203 a75 a204 a76 a77 a78 a79 a81 a82 a83 a84 a97 a98 a99 a100 -
a89 a90 a93 a94 a91 a92 a205 a85 a206 a86 a87 a88 a95 a96 - - - - - - - - - - - - - - - - - - -
a101 a102 a103 a104 a106 a107 a108 a112 a111 a110 a109 a120 a121 a122 a123 a124 a125 a126 a127
a128 a129 a130 a131 a132 a133 a134 a135 a136 a137 a138 a139 a140 a141 a142 a143 a144 a145 a146
a147 a148 a149 a150 a151 a152 a153 a154 a155 a156 a157 a158 a159 a160 a161 a163 a164 a196 a165
a192 a166 a167 a168 a169 a170 a171 a172 a173 a162 a174 a175 a176 a177 a178 a179 a193 a180 a199
a181 a200 a182 - a201 a183 a184 a197 a185 a194 a198 a186 a195 a187 a188 a189 a190 a191 -
"""


def dingbat_unicode(code):
    """The Unicode value of a ZapfDingbats code: its Dingbats block position, with the glyphs
    that block lacks taken from elsewhere."""
    holes = {0x25: 0x260E, 0x2A: 0x261B, 0x2B: 0x261E, 0x48: 0x2605, 0x6C: 0x25CF, 0x6E: 0x25A0,
             0x73: 0x25B2, 0x74: 0x25BC, 0x75: 0x25C6, 0x77: 0x25D7, 0xA8: 0x2663, 0xA9: 0x2666,
             0xAA: 0x2665, 0xAB: 0x2660, 0xD5: 0x2192, 0xD6: 0x2194, 0xD7: 0x2195}
    if code == 0x20:
        return 0x20
    if code in holes:
        return holes[code]
    for first, last, base in ((0x21, 0x7E, 0x2701), (0x80, 0x8D, 0x2768), (0xA1, 0xA7, 0x2761),
                              (0xAC, 0xB5, 0x2460), (0xB6, 0xD4, 0x2776), (0xD8, 0xEF, 0x2798),
                              (0xF1, 0xFE, 0x27B1)):
        if first <= code <= last:
            return base + code - first
    return 0


def agl():
    with open(AGL, encoding="ascii") as f:
        return {m.group(1): int(m.group(2), 16)
                for m in re.finditer(r'\{"([^"]+)", 0x([0-9A-F]{4})\}', f.read())}


def main():
    unicode_of = agl()
    std, mac, win, pdf = ({} for _ in range(4))
    rows = [r.split() for r in LATIN.replace("\n", "|").split("|") if r.strip()]
    for ch in range(26):
        rows.append([chr(ord("A") + ch)] + ["%o" % (ord("A") + ch)] * 4)
        rows.append([chr(ord("a") + ch)] + ["%o" % (ord("a") + ch)] * 4)
    for i, name in enumerate(DIGITS):
        rows.append([name] + ["%o" % (0x30 + i)] * 4)
    for name, *codes in rows:
        for table, code in zip((std, mac, win, pdf), codes):
            if code != "-":
                assert int(code, 8) not in table, (name, code)
                table[int(code, 8)] = name
    win.update(WIN_EXTRA)
    mac.update(MAC_EXTRA)
    expert = {int(c, 8): n for c, n in (r.split() for r in MAC_EXPERT.replace("\n", "|").split("|") if r.strip())}
    expert.update(MAC_EXPERT_SMALL)
    symbol = {0o40 + i: n for i, n in enumerate(SYMBOL.split()) if n != "-"}
    dingbats = {0o40 + i: n for i, n in enumerate(DINGBATS.split()) if n != "-"}
    assert len(SYMBOL.split()) == 224 and len(DINGBATS.split()) == 224

    # Index = base-encoding code: 1 WinAnsi, 2 MacRoman, 3 MacExpert, 4 Standard, 5 Symbol,
    # 6 ZapfDingbats, 7 PDFDoc.
    names = [None, win, mac, expert, std, symbol, dingbats, pdf]
    unicodes = [[0] * 256 for _ in range(9)]
    for enc in range(1, 8):
        for code, name in names[enc].items():
            unicodes[enc][code] = dingbat_unicode(code) if enc == 6 else unicode_of.get(name, 0)
    for code in range(1, 24):
        unicodes[7][code] = code
    # The Windows Symbol font: the Symbol table with its own values where it differs.
    unicodes[8] = list(unicodes[5])
    for code, value in {96: 0x203E, 164: 0x2215, 169: 0x2664, 183: 0x2219, 188: 0x22EF,
                        210: 0x00AE, 211: 0x00A9, 212: 0x2122}.items():
        unicodes[8][code] = value
    for code in [160, 189, 190, 192, 226, 227, 228, 244] + list(range(230, 240)) + list(range(246, 255)):
        unicodes[8][code] = 0
    for enc in range(1, 8):
        for code, name in names[enc].items():
            assert unicodes[enc][code], (enc, name)

    out = sys.stdout
    out.write("// Generated by make_encoding_tables.py. Do not edit.\n\n")
    out.write("// Unicode values of the base encodings 1 to 8 (index 0 unused).\n")
    out.write("static const FX_WORD kEncodingUnicodes[9][256] = {\n")
    for enc in range(9):
        out.write("    {\n")
        for i in range(0, 256, 12):
            out.write("        " + ", ".join("0x%04X" % v for v in unicodes[enc][i:i + 12]) + ",\n")
        out.write("    },\n")
    out.write("};\n\n// Glyph names of the base encodings 1 to 7 (index 0 unused; null: none).\n")
    out.write("static const FX_CHAR* const kEncodingNames[8][256] = {\n")
    for enc in range(8):
        table = names[enc] or {}
        out.write("    {\n")
        for i in range(0, 256, 8):
            cells = ['"%s"' % table[c] if c in table else "nullptr" for c in range(i, i + 8)]
            out.write("        " + ", ".join(cells) + ",\n")
        out.write("    },\n")
    out.write("};\n")


main()
