// Every limit the parser puts on data read from a file, in one place.
//
// A file that runs into a limit is read as far as the limit allows: the parser substitutes
// nothing (null, a shorter length, a stopped chain) and records a warning whose text names the
// limit, so a log line leads straight to the constant here. The first group comes with the file
// format as this parser reads it; the second group bounds work and memory that damaged or hostile
// files could otherwise make endless.
#pragma once

#include "fxcrt/fx_system.h"

namespace fpdf_limits {

// --- Limits of the format as read here ----------------------------------------------------------

// Arrays and dictionaries nest at most this deep; a deeper value reads as missing.
constexpr int kMaxParseLevel = 64;
// "%PDF" is expected within this many bytes of the file's start; further on it is looked for up to
// kMaxHeaderSearch bytes (a PDF file behind a mail or print-job preamble), and a file without it
// is read from its first byte, as other readers read it.
constexpr FX_FILESIZE kMaxHeaderOffset = 1024;
constexpr FX_FILESIZE kMaxHeaderSearch = 1 << 20;
// "startxref" is looked for this far back from the end of the file.
constexpr FX_FILESIZE kStartxrefSearchSpan = 4096;
// A stream's declared "Length" above this (compared unsigned) fails the stream.
constexpr FX_DWORD kMaxStreamLength = 0x40000000;
// "Size" of a cross-reference table trailer: 1 to this.
constexpr int kMaxXRefTableSize = 1048576;
// First object number of a cross-reference table subsection.
constexpr int kMaxXRefStartObjNum = 1048575;
// Object numbers found by scanning a damaged file above this are ignored.
constexpr FX_DWORD kMaxRebuildObjNum = 16777216;
// Table entries are read in blocks of this many 20-byte entries.
constexpr int kXRefEntryBlock = 1024;
// Chunk size of the scan that rebuilds a damaged cross-reference.
constexpr int kRebuildChunkSize = 4096;
// Words keep at most this many bytes; the rest of a longer word is read and dropped.
constexpr int kMaxWordLength = 256;

// --- Bounds on work and memory (not part of the format) ----------------------------------------

// "Size" of a cross-reference stream. Offsets, types and generations are dense arrays by object
// number (7 bytes each), so this caps them at 112 MiB whatever a header claims.
constexpr int kMaxXRefStreamSize = 16777216;
// Cross-reference sections (tables or streams) followed through "Prev" in one chain.
constexpr int kMaxXRefSections = 8192;
// Objects loaded while another one is being parsed (a "Length" stored in another object, an object
// stream whose own "Length" is indirect, ...); deeper loads give null. Keeps stack use small on
// the 1 MiB stacks of Windows threads.
constexpr int kMaxNestedLoads = 16;
// Bytes that parses may read past the end of the object they started in (the next known object
// offset), summed over the life of a parser: kOverrunFileFactor times the file length plus
// kOverrunBase. A sound file needs none; a file whose offsets all point into one unterminated
// object would otherwise cost (objects × file length).
constexpr int kOverrunFileFactor = 8;
constexpr FX_DWORD kOverrunBase = 64u << 20;
// The same bound for the objects that the rebuilding scan fails to read (it scans on inside
// them, so their text is read again by every header found there), for the trailers it reads, and
// for merging later trailers into the first. While scanning, objects loaded on the side (a
// "Length" stored in another object) are charged to the first budget from their first byte.
constexpr int kRebuildFailedParseFactor = 4;
constexpr FX_DWORD kRebuildFailedParseBase = 16u << 20;
// Warnings kept for the caller; later ones are counted only.
constexpr int kMaxWarningsKept = 64;

}  // namespace fpdf_limits
