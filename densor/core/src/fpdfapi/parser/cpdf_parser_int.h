// Inside the document parser: the cached object streams and small helpers shared by its files.
#pragma once

#include "fpdfapi/parser/cpdf_parser.h"

namespace pdf_parser {

inline void* NumKey(FX_DWORD objnum) {
  return reinterpret_cast<void*>(static_cast<FX_UINTPTR>(objnum));
}

}  // namespace pdf_parser

// An object stream, decoded once: its data (our own copy), "First", the (object number, offset)
// pairs in stream order with an index by number (first occurrence wins), the offsets sorted to
// find where each object ends, and a syntax parser over the data.
struct CPDF_Parser::ObjectStream {
  ObjectStream();
  ~ObjectStream();
  FX_NONCOPYABLE(ObjectStream);

  // Index of the object's pair, or -1.
  int Find(FX_DWORD objnum) const;
  // Where the object of a pair ends at the latest: the next larger offset, or the data's end.
  FX_FILESIZE EndOf(int index) const;

  FX_LPBYTE m_pData = nullptr;
  FX_DWORD m_Size = 0;
  FX_DWORD m_First = 0;
  CFX_DWordArray m_Pairs;
  CFX_DWordArray m_SortedOffsets;
  CFX_MapPtrToPtr m_Index;
  IFX_MemoryStream* m_pFile = nullptr;
  CPDF_SyntaxParser m_Syntax;
};

// What the rebuilding scan remembers besides the cross-reference it fills.
struct CPDF_Parser::RebuildState {
  ~RebuildState();

  FX_FILESIZE m_LastObjHeader = -1;  // file offsets of the last object header, "xref" and "trailer"
  FX_FILESIZE m_LastXRef = -1;
  FX_FILESIZE m_LastTrailer = -1;
  // Bytes the scan may still spend on objects and trailers it reads in vain (the scan goes on
  // inside them, so their text would be read again for every header found there).
  FX_INT64 m_ParseBudget = 0;
  bool m_bBudgetOut = false;
  bool m_bFirstTrailer = true;
  CFX_DWordArray m_ObjectStreams;      // numbers of the object streams found, in file order
  FX_DWORD m_LastCatalog = 0;          // number of the last catalog found in the file's text
  CPDF_Dictionary* m_pXRefCandidate = nullptr;  // last cross-reference stream dictionary whose
                                                // "Root" could not be resolved yet (owned)
};
