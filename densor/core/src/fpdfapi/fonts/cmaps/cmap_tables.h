// The built-in CMap lists and CID-to-Unicode tables of the four Adobe character collections,
// generated at build time (make_cmap_tables.py, see README).
#pragma once

#include "fpdfapi/fonts/cpdf_cmap.h"

#define FXCMAP_DECLARE_COLLECTION(c)            \
  extern const FXCMAP_CMap g_FXCMAP_##c##Maps[]; \
  extern const int g_FXCMAP_##c##Count;           \
  extern const FX_WORD g_FXCMAP_##c##CID2Unicode[]; \
  extern const FX_DWORD g_FXCMAP_##c##CID2UnicodeCount;

FXCMAP_DECLARE_COLLECTION(GB1)
FXCMAP_DECLARE_COLLECTION(CNS1)
FXCMAP_DECLARE_COLLECTION(Japan1)
FXCMAP_DECLARE_COLLECTION(Korea1)
