// Cross-reference tables and streams: following the "Prev" chain from the newest section back to
// the oldest and filling offsets, types, generations and sorted offsets.
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "fpdfapi/parser/cpdf_parser_int.h"
#include "fpdfapi/parser/cpdf_streamacc.h"

using namespace fpdf_limits;

namespace {

constexpr int kEntrySize = 20;

// Big-endian value of width bytes (wider fields wrap, as no offset below 2 GiB needs them).
FX_DWORD GetVarInt(FX_LPCBYTE p, int width) {
  FX_DWORD result = 0;
  for (int i = 0; i < width; i++)
    result = result * 256 + p[i];
  return result;
}

// Whether the entry "Prev" is missing or a number, as a chain link must be.
bool PrevIsNumberOrMissing(const CPDF_Dictionary* pDict) {
  const CPDF_Object* pPrev = pDict->GetElement("Prev");
  return !pPrev || pPrev->IsNumber();
}

}  // namespace

bool CPDF_Parser::VisitSection(FX_FILESIZE pos) {
  const FX_FILESIZE saved = m_Syntax.GetPos();
  m_Syntax.SetPos(pos);
  FX_FILESIZE start = m_Syntax.NextWordPos();
  m_Syntax.SetPos(saved);
  void* key = pdf_parser::NumKey(static_cast<FX_DWORD>(start) + 1);
  void* value = nullptr;
  if (m_VisitedSections.Lookup(key, value))
    return false;
  m_VisitedSections.SetAt(key, key);
  return true;
}

FX_BOOL CPDF_Parser::LoadXrefChain(FX_FILESIZE xrefpos) {
  // Sections are read newest first, each setting only the entries no newer section set: an update
  // may be a table or a stream whatever its predecessors were (a form filled in one program and
  // signed in another), and its objects must win however the older sections were written.
  m_VisitedSections.RemoveAll();
  m_EntrySet.RemoveAll();
  FX_FILESIZE pos = xrefpos;
  FX_BOOL bResult = TRUE;
  bool bAnyStream = false;
  bool bLastWasStream = false;
  for (int sections = 0; pos; sections++) {
    const bool bNewest = sections == 0;
    if (sections >= kMaxXRefSections) {
      // Past a stream the chain ends there, keeping what it read; a table's chain fails.
      m_Warnings.Add(0, pos, "more than kMaxXRefSections (%d) cross-reference sections", kMaxXRefSections);
      bResult = bLastWasStream;
      break;
    }
    if (!VisitSection(pos)) {
      m_Warnings.Add(0, pos, "cross-reference Prev chain loops");
      bResult = FALSE;
      break;
    }
    const FX_FILESIZE at = pos;
    bLastWasStream = !IsTableSection(at);
    if (!bLastWasStream) {
      if (!LoadTableSection(at, bNewest, pos)) {
        bResult = FALSE;
        break;
      }
      continue;
    }
    bAnyStream = true;
    if (!LoadXrefStream(pos, bNewest)) {
      bResult = FALSE;
      break;
    }
    if (bNewest)
      m_bXRefStream = TRUE;
    // A stream whose "Prev" returns to a section already read ends the chain: what was read stays.
    if (pos && IsVisited(pos)) {
      m_Warnings.Add(0, pos, "cross-reference stream Prev chain loops; chain ends here");
      break;
    }
  }
  m_VisitedSections.RemoveAll();
  m_EntrySet.RemoveAll();
  if (bResult && bAnyStream && m_ObjectStreamMap.IsEmpty())
    m_ObjectStreamMap.InitHashTable(101);
  return bResult;
}

bool CPDF_Parser::IsTableSection(FX_FILESIZE pos) {
  const FX_FILESIZE saved = m_Syntax.GetPos();
  m_Syntax.SetPos(pos);
  FX_BOOL bNumber = FALSE;
  m_Syntax.ReadWord(bNumber);
  const bool bTable = m_Syntax.GetWordView() == "xref";
  m_Syntax.SetPos(saved);
  return bTable;
}

bool CPDF_Parser::IsVisited(FX_FILESIZE pos) {
  const FX_FILESIZE saved = m_Syntax.GetPos();
  m_Syntax.SetPos(pos);
  FX_FILESIZE start = m_Syntax.NextWordPos();
  m_Syntax.SetPos(saved);
  void* value = nullptr;
  return m_VisitedSections.Lookup(pdf_parser::NumKey(static_cast<FX_DWORD>(start) + 1), value) != 0;
}

FX_BOOL CPDF_Parser::LoadTableSection(FX_FILESIZE xrefpos, bool bNewest, FX_FILESIZE& prev) {
  // The trailer first (it sizes the cross-reference when this is the newest section), then the
  // entries, then the hybrid file's stream, which fills what this table left free.
  if (!LoadXrefTable(xrefpos, 0, TRUE) && bNewest)
    return FALSE;
  CPDF_Dictionary* pTrailer = LoadTrailer();
  if (!pTrailer)
    return FALSE;
  if (bNewest) {
    if (m_pTrailer)
      m_pTrailer->Release();
    m_pTrailer = pTrailer;
  } else if (!m_Trailers.Add(pTrailer)) {
    pTrailer->Release();
    return FALSE;
  }
  if (bNewest) {
    CPDF_Object* pSize = pTrailer->GetElement("Size");
    int size = pSize && pSize->IsNumber() ? pSize->GetInteger() : 0;
    if (size <= 0 || size > kMaxXRefTableSize) {
      m_Warnings.Add(0, xrefpos, "trailer Size %d outside 1 to kMaxXRefTableSize (%d)", size, kMaxXRefTableSize);
      return FALSE;
    }
    m_ObjectInfo.RemoveAll();
    m_V5Type.RemoveAll();
    m_ObjVersion.RemoveAll();
    if (!EnsureXRefSize(static_cast<FX_DWORD>(size)))
      return FALSE;
  }
  if (!PrevIsNumberOrMissing(pTrailer))
    return FALSE;
  prev = CPDF_Dictionary::GetIntegerNoRef(pTrailer, "Prev");
  if (prev == xrefpos) {
    m_Warnings.Add(0, xrefpos, "cross-reference Prev points at its own section");
    return FALSE;
  }
  const FX_FILESIZE streampos =
      bNewest ? CPDF_Dictionary::GetIntegerNoRef(pTrailer, "XRefStm") : pTrailer->GetInteger("XRefStm");
  m_FreeInSection.RemoveAll();
  FX_BOOL bResult = LoadXrefTable(xrefpos, streampos, FALSE);
  // What this table left free is settled now for the older sections.
  for (int i = 0; i < m_FreeInSection.GetSize(); i++)
    m_EntrySet[static_cast<int>(m_FreeInSection[i])] = kEntrySetBySection;
  m_FreeInSection.RemoveAll();
  return bResult;
}

bool CPDF_Parser::TakeEntry(FX_DWORD objnum, bool bFree, bool bTable) {
  const int n = static_cast<int>(objnum);
  if (n >= m_EntrySet.GetSize() && !m_EntrySet.SetSize(n + 1, FX_MAX(1024, m_EntrySet.GetSize() / 2)))
    return false;
  const FX_BYTE state = m_EntrySet[n];
  if (state == kEntrySetBySection || (state == kEntryFreeInTable && bTable))
    return false;
  // A free entry for a number that a newer entry names as an object stream is passed over, so that
  // an older section may still place the stream.
  if (bFree && m_V5Type.Get(n) == PDFXREF_STREAMHOLDER)
    return false;
  // A table's free entry leaves the number to its own hybrid stream, and then to nothing older;
  // any other entry, free or not, settles it: an object deleted by an update stays deleted
  // whatever an older section holds.
  if (bFree && bTable) {
    m_EntrySet[n] = kEntryFreeInTable;
    m_FreeInSection.Add(objnum);
  } else {
    m_EntrySet[n] = kEntrySetBySection;
  }
  return true;
}

FX_BOOL CPDF_Parser::LoadXrefTable(FX_FILESIZE pos, FX_FILESIZE streampos, FX_BOOL bSkip) {
  m_Syntax.SetPos(pos);
  FX_BOOL bNumber = FALSE;
  m_Syntax.ReadWord(bNumber);
  if (m_Syntax.GetWordView() != "xref")
    return FALSE;
  AddSortedOffset(pos);
  if (streampos)
    AddSortedOffset(streampos);
  const FX_INT64 dataLen = m_Syntax.GetDataLength();
  for (;;) {
    const FX_FILESIZE wordPos = m_Syntax.GetPos();
    m_Syntax.ReadWord(bNumber);
    if (m_Syntax.GetWordView().IsEmpty())
      return FALSE;
    if (!bNumber) {
      m_Syntax.SetPos(wordPos);
      break;
    }
    int start = FX_StringToInt(m_Syntax.GetWordView().c_ptr());
    if (start < 0 || start > kMaxXRefStartObjNum) {
      m_Warnings.Add(0, wordPos, "subsection start %d outside 0 to kMaxXRefStartObjNum (%d)", start,
                     kMaxXRefStartObjNum);
      return FALSE;
    }
    int count = m_Syntax.ReadInteger();
    if (count < 0)
      return FALSE;
    m_Syntax.SetPos(m_Syntax.NextWordPos());
    const FX_FILESIZE entries = m_Syntax.GetPos();
    // A count far beyond what the file holds ends at the file's end, not after count entries.
    const FX_INT64 end = entries + static_cast<FX_INT64>(count) * kEntrySize;
    if (end > dataLen) {
      m_Warnings.Add(0, wordPos, "subsection of %d entries runs past the end of the file", count);
      return FALSE;
    }
    if (!bSkip && !ReadTableEntries(static_cast<FX_DWORD>(start), static_cast<FX_DWORD>(count)))
      return FALSE;
    m_Syntax.SetPos(static_cast<FX_FILESIZE>(end));
  }
  if (streampos) {
    FX_FILESIZE stream = streampos;
    return LoadXrefStream(stream, FALSE);
  }
  return TRUE;
}

FX_BOOL CPDF_Parser::ReadTableEntries(FX_DWORD start, FX_DWORD count) {
  const FX_FILESIZE entriesPos = m_Syntax.GetPos();
  FX_LPBYTE buf = FX_AllocN<FX_BYTE>(static_cast<size_t>(FX_MIN(count, static_cast<FX_DWORD>(kXRefEntryBlock))) *
                                     kEntrySize + 1);
  if (!buf)
    return FALSE;
  const FX_FILESIZE fileLen = m_Syntax.GetFileLength();
  FX_BOOL bResult = TRUE;
  for (FX_DWORD done = 0; done < count && bResult;) {
    FX_DWORD block = FX_MIN(count - done, static_cast<FX_DWORD>(kXRefEntryBlock));
    if (!m_Syntax.ReadBlock(buf, block * kEntrySize)) {
      m_Warnings.Add(0, entriesPos, "cross-reference entries cut short by the end of the file");
      bResult = FALSE;
      break;
    }
    for (FX_DWORD k = 0; k < block; k++) {
      FX_LPBYTE entry = buf + k * kEntrySize;
      FX_BYTE saved = entry[kEntrySize];
      entry[kEntrySize] = 0;  // the number readers below stop at a non-digit anyway
      FX_DWORD objnum = start + done + k;
      if (entry[17] == 'f') {
        if (done + k == 0 && start == 1 && FX_StringToInt(reinterpret_cast<const FX_CHAR*>(entry)) == 0 &&
            FX_StringToInt(reinterpret_cast<const FX_CHAR*>(entry) + 11) == 65535) {
          // "1 5" whose first entry is the head of the free list: a known writer fault that meant
          // objects 0 to 4. Any other start is read as written: an update's "5 1" with such an
          // entry deletes object 5, not 4.
          start--;
          objnum--;
        }
        if (!EnsureXRefSize(objnum + 1)) {
          bResult = FALSE;
          break;
        }
        if (TakeEntry(objnum, true, true)) {
          m_ObjectInfo[static_cast<int>(objnum)] = 0;
          m_V5Type[static_cast<int>(objnum)] = PDFXREF_FREE;
        }
      } else {
        FX_DWORD offset = static_cast<FX_DWORD>(FX_StringToInt(reinterpret_cast<const FX_CHAR*>(entry)));
        if (offset == 0) {
          for (int c = 0; c < 10; c++) {
            if (!FXSYS_IsDigit(entry[c])) {
              bResult = FALSE;
              break;
            }
          }
          if (!bResult) {
            m_Warnings.Add(objnum, entriesPos + static_cast<FX_FILESIZE>((done + k) * kEntrySize),
                           "cross-reference entry is not an entry");
            break;
          }
        }
        int gennum = FX_StringToInt(reinterpret_cast<const FX_CHAR*>(entry) + 11);
        if (!EnsureXRefSize(objnum + 1)) {
          bResult = FALSE;
          break;
        }
        if (TakeEntry(objnum, false, true)) {
          m_ObjectInfo[static_cast<int>(objnum)] = offset;
          m_ObjVersion[static_cast<int>(objnum)] = static_cast<FX_WORD>(gennum);
          if (gennum > 0)
            m_bVersionUpdated = TRUE;
          if (m_V5Type[static_cast<int>(objnum)] != PDFXREF_STREAMHOLDER)
            m_V5Type[static_cast<int>(objnum)] = PDFXREF_FILE;
          if (offset < static_cast<FX_DWORD>(fileLen))
            AddSortedOffset(static_cast<FX_FILESIZE>(offset));
        }
      }
      entry[kEntrySize] = saved;
    }
    done += block;
  }
  FX_Free(buf);
  return bResult;
}

CPDF_Dictionary* CPDF_Parser::LoadTrailer() {
  FX_BOOL bNumber = FALSE;
  m_Syntax.ReadWord(bNumber);
  if (m_Syntax.GetWordView() != "trailer")
    return nullptr;
  CPDF_Object* pObj = m_Syntax.ParseObject(m_pDocument, 0, 0, 0, nullptr, TRUE);
  if (!pObj)
    return nullptr;
  if (!pObj->IsDictionary()) {
    pObj->Destroy();
    return nullptr;
  }
  return pObj->AsDictionary();
}

FX_BOOL CPDF_Parser::LoadXrefStream(FX_FILESIZE& pos, FX_BOOL bMainXRef) {
  const FX_FILESIZE streamPos = pos;
  CPDF_Object* pObj = ParseObjectAt(m_pDocument, pos, 0, nullptr);
  if (!pObj)
    return FALSE;
  // The stream joins the document's table; an object the table refuses (number 0, or a damaged
  // header's "-1") stays ours.
  bool bOwned = true;
  FX_DWORD objnum = pObj->GetObjNum();
  if (m_pDocument && m_pDocument->InsertIndirectObject(objnum, pObj)) {
    bOwned = false;
    // Kept only while the final cross-reference gives this number this stream (ForgetTrackedLoads).
    m_HeldXRefStreams.Add(objnum);
    m_HeldXRefStreams.Add(static_cast<FX_DWORD>(streamPos));
  }
  FX_BOOL bResult = FALSE;
  CPDF_Stream* pStream = pObj->AsStream();
  CPDF_Dictionary* pDict = pStream ? pStream->GetDict() : nullptr;
  if (pDict) {
    bResult = LoadXrefStreamEntries(pStream, pDict, streamPos, pos, bMainXRef);
  }
  if (bOwned)
    pObj->Destroy();
  return bResult;
}

FX_BOOL CPDF_Parser::LoadXrefStreamEntries(CPDF_Stream* pStream, CPDF_Dictionary* pDict, FX_FILESIZE streamPos,
                                           FX_FILESIZE& prev, FX_BOOL bMainXRef) {
  prev = pDict->GetInteger("Prev");
  int size = pDict->GetInteger("Size");
  if (size < 0)
    return FALSE;
  if (size > kMaxXRefStreamSize) {
    m_Warnings.Add(0, streamPos, "cross-reference stream Size %d above kMaxXRefStreamSize (%d)", size,
                   kMaxXRefStreamSize);
    return FALSE;
  }
  CPDF_Object* pCopy = pDict->Clone();
  CPDF_Dictionary* pTrailer = pCopy ? pCopy->AsDictionary() : nullptr;
  if (!pTrailer) {
    if (pCopy)
      pCopy->Destroy();
    return FALSE;
  }
  if (bMainXRef) {
    if (m_pTrailer)
      m_pTrailer->Release();
    m_pTrailer = pTrailer;
    m_ObjectInfo.RemoveAll();
    m_V5Type.RemoveAll();
    m_ObjVersion.RemoveAll();
    if (!EnsureXRefSize(static_cast<FX_DWORD>(size)))
      return FALSE;
  } else if (!m_Trailers.Add(pTrailer)) {
    pTrailer->Release();
    return FALSE;
  }

  CFX_Int32Array indices;
  CPDF_Array* pIndex = pDict->GetArray("Index");
  if (pIndex) {
    for (int i = 0; i + 1 < pIndex->GetCount(); i += 2) {
      indices.Add(pIndex->GetIntegerAt(i));
      indices.Add(pIndex->GetIntegerAt(i + 1));
    }
  } else {
    indices.Add(0);
    indices.Add(size);
  }
  CPDF_Array* pWidths = pDict->GetArray("W");
  if (!pWidths || pWidths->GetCount() < 3)
    return FALSE;
  int widths[3];
  FX_INT64 total = 0;
  for (int i = 0; i < pWidths->GetCount(); i++) {
    int w = pWidths->GetIntegerAt(i);
    if (w < 0)
      return FALSE;
    if (i < 3)
      widths[i] = w;
    total += w;
    if (total > FX_MAX_BLOCK_SIZE)
      return FALSE;
  }
  if (total == 0)
    return FALSE;
  const FX_DWORD entrySize = static_cast<FX_DWORD>(total);

  CPDF_StreamAccessor acc;
  acc.LoadAllData(pStream, FALSE, 0, FALSE);
  FX_LPCBYTE pData = acc.GetData();
  const FX_INT64 dataSize = acc.GetSize();
  const FX_INT64 typeCount = m_V5Type.GetSize();
  FX_INT64 running = 0;
  for (int i = 0; i + 1 < indices.GetSize(); i += 2) {
    const FX_INT64 start = indices[i];
    const FX_INT64 count = indices[i + 1];
    if (start < 0 || count < 0)
      continue;
    running += count;
    if (running == 0 || running > FX_MAX_BLOCK_SIZE)
      continue;
    if (running * entrySize > dataSize)
      continue;
    if (start + count > typeCount)
      continue;
    FX_LPCBYTE pEntry = pData + (running - count) * entrySize;
    for (FX_INT64 j = 0; j < count; j++, pEntry += entrySize) {
      const int objnum = static_cast<int>(start + j);
      FX_DWORD type = widths[0] ? GetVarInt(pEntry, widths[0]) : 1;
      FX_DWORD field = GetVarInt(pEntry + widths[0], widths[1]);
      if (!TakeEntry(static_cast<FX_DWORD>(objnum), type == 0, false))
        continue;
      if (type == 0) {
        m_ObjectInfo[objnum] = 0;
        m_V5Type[objnum] = PDFXREF_FREE;
        continue;
      }
      if (m_V5Type[objnum] == PDFXREF_STREAMHOLDER) {
        m_ObjectInfo[objnum] = field;
        AddSortedOffset(static_cast<FX_FILESIZE>(field));
        continue;
      }
      if (type == 1) {
        m_V5Type[objnum] = PDFXREF_FILE;
        m_ObjectInfo[objnum] = field;
        AddSortedOffset(static_cast<FX_FILESIZE>(field));
        // The generation, which a number taken again after an update freed it has above 0.
        const FX_DWORD gennum = GetVarInt(pEntry + widths[0] + widths[1], widths[2]);
        if (gennum > 0 && gennum <= 0xFFFF) {
          m_ObjVersion[objnum] = static_cast<FX_WORD>(gennum);
          m_bVersionUpdated = TRUE;
        }
      } else {
        if (field >= static_cast<FX_DWORD>(typeCount)) {
          m_Warnings.Add(static_cast<FX_DWORD>(objnum), streamPos,
                         "object stream number %u outside the cross-reference", field);
          return FALSE;
        }
        // Types above 2 are reserved: such objects read as missing.
        m_V5Type[objnum] = type == 2 ? PDFXREF_OBJSTREAM : 3;
        m_ObjectInfo[objnum] = field;
        m_V5Type[static_cast<int>(field)] = PDFXREF_STREAMHOLDER;
      }
    }
  }
  return TRUE;
}
