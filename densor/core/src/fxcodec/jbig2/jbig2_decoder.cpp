/*
 * Decodes a JBIG2 bitstream into one page bitmap, held either in a buffer the caller supplies or
 * in one made from the page information segment. Create builds the decoder with its stream, its
 * segment list and its page info list, plus a second decoder for global data; that decoder's
 * segments are decoded first and FindSegment searches them first. DecodeFile or DecodeEmbeddedPage
 * starts decoding and Continue resumes it, choosing by m_ProcessingStep among the header,
 * sequential and random-access readers. These readers parse headers with ParseSegmentHeader and
 * pass each segment's data to DispatchSegment, which calls the parser for its type. Region parsers
 * compose their bitmap onto m_pPage through ComposeRegion, or keep it as the segment's result when
 * the region is intermediate. A paused generic region keeps its state in m_pGRD, m_pArithDecoder
 * and m_gbContext until ReleaseGenericRegionState frees it.
 */
#include "fxcodec/jbig2/jbig2_decoder.h"

#include "fxcodec/jbig2/jbig2_generic.h"

namespace {

// The eight bytes a file-organised stream must open with; DecodeFileHeader compares them against
// the stream before reading anything else.
constexpr uint8_t kFileId[8] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};
// Segment number, flags, referred-to count, page association and data length at their smallest.
constexpr uint32_t kMinSegmentHeader = 11;

// Frees a segment result according to the type recorded with it, so each bitmap, dictionary or
// table runs its own destructor; any other type goes straight back to the allocator.
void DeleteResult(CFX_Jbig2Allocator* allocator, int type, void* result) {
  switch (type) {
    case JBIG2_IMAGE_POINTER:
      CFX_Jbig2Object::Delete(static_cast<CFX_Jbig2Bitmap*>(result));
      break;
    case JBIG2_SYMBOL_DICT_POINTER:
      CFX_Jbig2Object::Delete(static_cast<CFX_Jbig2SymbolDict*>(result));
      break;
    case JBIG2_PATTERN_DICT_POINTER:
      CFX_Jbig2Object::Delete(static_cast<CFX_Jbig2PatternDict*>(result));
      break;
    case JBIG2_HUFFMAN_TABLE_POINTER:
      CFX_Jbig2Object::Delete(static_cast<CFX_Jbig2HuffmanTable*>(result));
      break;
    default:
      allocator->Free(result);
      break;
  }
}

}  // namespace

// Deletes every one of the SDNUMEXSYMS exported bitmaps before the array holding them; the
// arithmetic contexts are freed here only when m_bContextRetained marks them as kept with the
// dictionary.
CFX_Jbig2SymbolDict::~CFX_Jbig2SymbolDict() {
  for (uint32_t i = 0; i < SDNUMEXSYMS; ++i) Delete(SDEXSYMS[i]);
  m_pAllocator->Free(SDEXSYMS);
  if (m_bContextRetained) {
    m_pAllocator->Free(m_gbContext);
    m_pAllocator->Free(m_grContext);
  }
}

CFX_Jbig2PatternDict::~CFX_Jbig2PatternDict() {
  for (uint32_t i = 0; i < NUMPATS; ++i) Delete(HDPATS[i]);
  m_pAllocator->Free(HDPATS);
}

// Releases a stored result through DeleteResult using m_nResultType, so that type must match what
// m_pResult actually points at.
CFX_Jbig2Segment::~CFX_Jbig2Segment() {
  m_pAllocator->Free(m_pReferredNumbers);
  if (m_pResult) DeleteResult(m_pAllocator, m_nResultType, m_pResult);
}

// Returns null, after destroying everything built so far, if the decoder, its stream or either
// list cannot be made. Global data gets its own decoder in embedded mode with no pause query;
// DecodeSequentialGlobals decodes it later.
CFX_Jbig2Decoder* CFX_Jbig2Decoder::Create(CFX_Jbig2Allocator* allocator,
                                           const uint8_t* globalData, uint32_t globalSize,
                                           const uint8_t* data, uint32_t size, int organisation,
                                           IFX_PauseQuery* pause) {
  CFX_Jbig2Decoder* decoder =
      New<CFX_Jbig2Decoder>(allocator, data, size, organisation, pause);
  if (!decoder) return nullptr;
  if (!decoder->m_pStream || !decoder->m_pSegmentList || !decoder->m_pPageInfoList) {
    Destroy(decoder);
    return nullptr;
  }
  if (globalData && globalSize) {
    decoder->m_pGlobalDecoder = New<CFX_Jbig2Decoder>(allocator, globalData, globalSize,
                                                      (int)JBIG2_EMBED_STREAM, nullptr);
    CFX_Jbig2Decoder* global = decoder->m_pGlobalDecoder;
    if (!global || !global->m_pStream || !global->m_pSegmentList || !global->m_pPageInfoList) {
      // Destroy also removes a partly built global decoder, since the destructor deletes
      // m_pGlobalDecoder.
      Destroy(decoder);
      return nullptr;
    }
  }
  return decoder;
}

void CFX_Jbig2Decoder::Destroy(CFX_Jbig2Decoder* decoder) { Delete(decoder); }

// The allocations are not checked here; Create tests each for null before the decoder is used. The
// segment list starts with room for 8 entries and the page list with room for 1.
CFX_Jbig2Decoder::CFX_Jbig2Decoder(CFX_Jbig2Allocator* allocator, const uint8_t* data,
                                   uint32_t size, int organisation, IFX_PauseQuery* pause)
    : CFX_Jbig2Object(allocator), m_nMode(organisation), m_pPause(pause) {
  m_pStream = New<CFX_Jbig2Stream>(allocator, data, size);
  m_pSegmentList = New<CFX_Jbig2PtrList>(allocator, 8u);
  m_pPageInfoList = New<CFX_Jbig2PtrList>(allocator, 1u);
}

// Frees the generic region state first, then the globals, the page infos, the page, the stream,
// any half-parsed segment and finally every stored segment together with its result.
CFX_Jbig2Decoder::~CFX_Jbig2Decoder() {
  ReleaseGenericRegionState();
  Delete(m_pGlobalDecoder);
  if (m_pPageInfoList) {
    for (uint32_t i = 0; i < m_pPageInfoList->GetCount(); ++i)
      m_pAllocator->Free(m_pPageInfoList->Get(i));
    Delete(m_pPageInfoList);
  }
  // A page image made here and never handed to a caller is ours to free.
  if (m_bBufSpecified || !m_bPageHandedOut) Delete(m_pPage);
  Delete(m_pStream);
  Delete(m_pCurSegment);
  if (m_pSegmentList) {
    for (uint32_t i = 0; i < m_pSegmentList->GetCount(); ++i)
      Delete(static_cast<CFX_Jbig2Segment*>(m_pSegmentList->Get(i)));
    Delete(m_pSegmentList);
  }
}

// Nulls each pointer after freeing it, so a later call or the destructor never frees it twice. The
// next ParseGenericRegion call sees m_pGRD null and starts by reading a fresh region header.
void CFX_Jbig2Decoder::ReleaseGenericRegionState() {
  Delete(m_pArithDecoder);
  m_pArithDecoder = nullptr;
  Delete(m_pGRD);
  m_pGRD = nullptr;
  m_pAllocator->Free(m_gbContext);
  m_gbContext = nullptr;
}

// A failure in the globals marks this decoder as errored too, and the code is passed back
// unchanged.
int CFX_Jbig2Decoder::DecodeSequentialGlobals() {
  if (!m_pGlobalDecoder) return JBIG2_SUCCESS;
  int result = m_pGlobalDecoder->DecodeSequential(nullptr);
  if (result != JBIG2_SUCCESS) m_Status = JBIG2_STATUS_ERROR;
  return result;
}

// Decodes into the caller's buffer: m_pPage is built over it, and m_bBufSpecified stops
// ParsePageInfo from replacing it and ComposeRegion from growing it.
int CFX_Jbig2Decoder::DecodeEmbeddedPage(uint8_t* buffer, int width, int height, int stride,
                                         IFX_PauseQuery* pause) {
  int result = DecodeSequentialGlobals();
  if (result != JBIG2_SUCCESS) return result;
  m_bFirstPage = true;
  m_ProcessingStep = 0;
  Delete(m_pPage);
  m_pPage = nullptr;
  // The caller's pitch must hold a row; a page image over a shorter one would write past it.
  if (!buffer || width <= 0 || height <= 0 || stride < ((width + 7) >> 3)) {
    // For example, a width of 17 needs (17 + 7) >> 3 = 3 bytes per row, so a stride of 2 ends
    // here.
    m_Status = JBIG2_STATUS_ERROR;
    return JBIG2_ERROR_FAILED;
  }
  m_pPage = New<CFX_Jbig2Bitmap>(m_pAllocator, width, height, stride, buffer);
  if (!m_pPage) {
    m_Status = JBIG2_STATUS_ERROR;
    return JBIG2_ERROR_FAILED;
  }
  m_bBufSpecified = true;
  // Pausing before any segment is read sets step 1, which Continue handles like step 0 by
  // dispatching on the stream mode.
  if (pause && pause->ShouldPause()) {
    m_ProcessingStep = 1;
    m_Status = JBIG2_STATUS_TOBECONTINUE;
    return JBIG2_SUCCESS;
  }
  return Continue(pause);
}

// Decodes into a page the decoder allocates itself. *image receives the page pointer whatever the
// result, and once a page is handed out the destructor no longer deletes it.
int CFX_Jbig2Decoder::DecodeFile(CFX_Jbig2Bitmap** image, IFX_PauseQuery* pause) {
  m_bFirstPage = true;
  m_ProcessingStep = 0;
  int result = DecodeSequentialGlobals();
  if (result != JBIG2_SUCCESS) return result;
  m_bBufSpecified = false;
  result = Continue(pause);
  *image = m_pPage;
  if (m_pPage) m_bPageHandedOut = true;
  return result;
}

// Steps 0 and 1 start by stream mode; 2 to 4 resume the sequential, random-header or random-data
// reader that paused; 5 means finished; a negative step means an earlier failure.
int CFX_Jbig2Decoder::Continue(IFX_PauseQuery* pause) {
  if (m_ProcessingStep < 0) {
    m_Status = JBIG2_STATUS_ERROR;
    return JBIG2_ERROR_FAILED;
  }
  m_Status = JBIG2_STATUS_RUNNING;
  int result;
  if (m_ProcessingStep <= 1) {
    switch (m_nMode) {
      case JBIG2_FILE_STREAM:
        result = DecodeFileHeader(pause);
        break;
      case JBIG2_SQUENTIAL_STREAM:
      case JBIG2_EMBED_STREAM:
        result = DecodeSequential(pause);
        break;
      case JBIG2_RANDOM_STREAM:
        // In random mode the headers are read only for the first page; later calls go straight to
        // the data parts.
        result = m_bFirstPage ? DecodeRandomHeaders(pause) : DecodeRandomData(pause);
        break;
      default:
        m_Status = JBIG2_STATUS_ERROR;
        return JBIG2_ERROR_MODE;
    }
  } else if (m_ProcessingStep == 2) {
    result = DecodeSequential(pause);
  } else if (m_ProcessingStep == 3) {
    result = DecodeRandomHeaders(pause);
  } else if (m_ProcessingStep == 4) {
    result = DecodeRandomData(pause);
  } else if (m_ProcessingStep == 5) {
    m_Status = JBIG2_STATUS_FINISHED;
    return JBIG2_SUCCESS;
  } else {
    // Not started, or already failed: nothing to resume.
    m_Status = JBIG2_STATUS_ERROR;
    return JBIG2_ERROR_FAILED;
  }
  // A reader that paused has already stored its own resume step, so that step must not be
  // overwritten here.
  if (m_Status == JBIG2_STATUS_TOBECONTINUE) return result;
  // Any other outcome is final: success moves to step 5, so later calls report finished, and
  // failure moves to -1, so later calls fail at once.
  m_ProcessingStep = result == JBIG2_SUCCESS ? 5 : -1;
  m_Status = result == JBIG2_SUCCESS ? JBIG2_STATUS_FINISHED : JBIG2_STATUS_ERROR;
  return result;
}

// Checks the identifier and reads the flags byte, plus a four-byte page count when bit 0x02 is
// clear. It then sets m_nMode from bit 0x01 and carries on in that reader, so a resumed Continue
// goes to the reader directly.
int CFX_Jbig2Decoder::DecodeFileHeader(IFX_PauseQuery* pause) {
  if (m_pStream->GetByteLeft() < 8) {
    m_pAllocator->Error("file header too short.");
    return JBIG2_ERROR_TOO_SHORT;
  }
  if (memcmp(m_pStream->GetData() + m_pStream->GetByteIdx(), kFileId, 8) != 0) {
    m_pAllocator->Error("not jbig2 file");
    return JBIG2_ERROR_FILE_FORMAT;
  }
  m_pStream->Offset(8);
  uint8_t flags;
  if (m_pStream->ReadByte(&flags) != 0) {
    m_pAllocator->Error("file header too short.");
    return JBIG2_ERROR_TOO_SHORT;
  }
  if (!(flags & 0x02)) {
    uint32_t pages;
    if (m_pStream->ReadInteger(&pages) != 0) {
      m_pAllocator->Error("file header too short.");
      return JBIG2_ERROR_TOO_SHORT;
    }
    if (pages) {
      // Only the first page is decoded: a huge announced count reserves no more than a few.
      uint32_t capacity =
          pages < jbig2_limits::kMaxPagesPrealloc ? pages : jbig2_limits::kMaxPagesPrealloc;
      CFX_Jbig2PtrList* list = New<CFX_Jbig2PtrList>(m_pAllocator, capacity);
      if (!list) return JBIG2_ERROR_FAILED;
      // The new list replaces the old one only after it was made, so a failed allocation leaves
      // m_pPageInfoList intact; the old entries are freed one by one before the old list is
      // deleted.
      for (uint32_t i = 0; i < m_pPageInfoList->GetCount(); ++i)
        m_pAllocator->Free(m_pPageInfoList->Get(i));
      Delete(m_pPageInfoList);
      m_pPageInfoList = list;
    }
  }
  if (flags & 0x01) {
    m_nMode = JBIG2_SQUENTIAL_STREAM;
    return DecodeSequential(pause);
  }
  m_nMode = JBIG2_RANDOM_STREAM;
  return DecodeRandomHeaders(pause);
}

// Reads one header at the stream position. On success the stream stands at the first data byte,
// which is recorded in m_dwDataOffset, and the segment's state becomes 1. On failure the position
// is left wherever reading stopped.
int CFX_Jbig2Decoder::ParseSegmentHeader(CFX_Jbig2Segment* segment) {
  auto tooShort = [this]() {
    m_pAllocator->Error("header too short.");
    return JBIG2_ERROR_TOO_SHORT;
  };
  if (m_pStream->ReadInteger(&segment->m_dwNumber) != 0 ||
      m_pStream->ReadByte(&segment->m_cFlags) != 0)
    return tooShort();
  // Peeks without consuming: the top three bits of the next byte choose between the one-byte form
  // and the four-byte form of the referred-to count.
  uint8_t first = m_pStream->IsEnd() ? 0 : m_pStream->GetData()[m_pStream->GetByteIdx()];
  if ((first >> 5) == 7) {
    uint32_t count;
    if (m_pStream->ReadInteger(&count) != 0) return tooShort();
    // In the long form those three bits only mark the form, so the low 29 bits hold the count.
    count &= 0x1FFFFFFF;
    if (count > jbig2_limits::kMaxReferredSegments) {
      m_pAllocator->Error("Too many referred segments.");
      return JBIG2_ERROR_LIMIT;
    }
    segment->m_nReferredCount = count;
    // Skips count + 1 flag bits rounded up to whole bytes: a count of 3 takes (3 + 1 + 7) / 8 = 1
    // byte, and a count of 20 takes 3.
    uint32_t retainBytes = (count + 1 + 7) / 8;
    if (m_pStream->GetByteLeft() < retainBytes) return tooShort();
    m_pStream->Offset(retainBytes);
  } else {
    // Short form: the byte is consumed and its top three bits, 0 to 6 here, are the count.
    if (m_pStream->ReadByte(&first) != 0) return tooShort();
    segment->m_nReferredCount = first >> 5;
  }
  // The width of each referred number follows this segment's own number: segment 200 uses 1 byte,
  // 300 uses 2 and 70000 uses 4. Numbers 256 and 65536 still use the smaller size.
  uint32_t numberSize =
      segment->m_dwNumber > 65536 ? 4 : segment->m_dwNumber > 256 ? 2 : 1;
  if (segment->m_nReferredCount) {
    segment->m_pReferredNumbers =
        Jbig2AllocArray<uint32_t>(m_pAllocator, segment->m_nReferredCount);
    if (!segment->m_pReferredNumbers) return JBIG2_ERROR_FAILED;
    for (uint32_t i = 0; i < segment->m_nReferredCount; ++i) {
      uint32_t number;
      int rc;
      if (numberSize == 1) {
        uint8_t v = 0;
        rc = m_pStream->ReadByte(&v);
        number = v;
      } else if (numberSize == 2) {
        uint16_t v = 0;
        rc = m_pStream->ReadShortInteger(&v);
        number = v;
      } else {
        rc = m_pStream->ReadInteger(&number);
      }
      if (rc != 0) return tooShort();
      // A segment may refer only to lower numbers, which also rules out referring to itself.
      if (number >= segment->m_dwNumber) {
        m_pAllocator->Error("The referred segment number is greater than this segment number.");
        return tooShort();
      }
      segment->m_pReferredNumbers[i] = number;
    }
  }
  if (segment->m_cFlags & 0x40) {
    if (m_pStream->ReadInteger(&segment->m_dwPageAssociation) != 0) return tooShort();
  } else {
    uint8_t page;
    if (m_pStream->ReadByte(&page) != 0) return tooShort();
    segment->m_dwPageAssociation = page;
  }
  if (m_pStream->ReadInteger(&segment->m_dwDataLength) != 0) return tooShort();
  segment->m_dwDataOffset = m_pStream->GetByteIdx();
  segment->m_State = 1;
  return JBIG2_SUCCESS;
}

// Keeps a segment whose header is parsed in m_pCurSegment, with its data start in m_dwOffset,
// until its data is decoded or fails. Each finished segment is added to m_pSegmentList, which then
// owns it.
int CFX_Jbig2Decoder::DecodeSequential(IFX_PauseQuery* pause) {
  if (m_pStream->GetByteLeft() == 0) return JBIG2_END_OF_FILE;
  // Fewer bytes than the smallest header, with no segment in progress, count as a clean end rather
  // than a short header.
  if (m_pStream->GetByteLeft() < kMinSegmentHeader && !m_pCurSegment) return JBIG2_SUCCESS;
  while (true) {
    if (!m_pCurSegment) {
      m_pCurSegment = New<CFX_Jbig2Segment>(m_pAllocator);
      if (!m_pCurSegment) return JBIG2_ERROR_FAILED;
      int result = ParseSegmentHeader(m_pCurSegment);
      if (result != JBIG2_SUCCESS) {
        Delete(m_pCurSegment);
        m_pCurSegment = nullptr;
        return result;
      }
      m_dwOffset = m_pStream->GetByteIdx();
    }
    int result = DecodeSegmentData(m_pCurSegment, pause);
    // End of page or end of file stops the loop with success, and the segment that signalled it is
    // not kept.
    if (result == JBIG2_END_OF_PAGE || result == JBIG2_END_OF_FILE) {
      Delete(m_pCurSegment);
      m_pCurSegment = nullptr;
      return JBIG2_SUCCESS;
    }
    if (result != JBIG2_SUCCESS) {
      Delete(m_pCurSegment);
      m_pCurSegment = nullptr;
      return result;
    }
    if (m_pCurSegment->m_dwDataLength == 0xFFFFFFFF) {
      // Data of unknown length ends with a row count, which is skipped.
      m_pStream->Offset(4);
    } else {
      // Otherwise the next header starts at the declared length from the data start, however much
      // the handler read: data at 100 with length 40 resumes at 140, and a length running past the
      // end stops at the end.
      uint64_t end = (uint64_t)m_dwOffset + m_pCurSegment->m_dwDataLength;
      m_pStream->SetByteIdx(end > m_pStream->GetLength() ? m_pStream->GetLength()
                                                         : (uint32_t)end);
    }
    if (!m_pSegmentList->Add(m_pCurSegment)) {
      Delete(m_pCurSegment);
      m_pCurSegment = nullptr;
      return JBIG2_ERROR_FAILED;
    }
    m_pCurSegment = nullptr;
    // Pausing is offered only between segments, once a page exists and bytes remain; step 2
    // resumes this loop at the next header.
    if (m_pStream->GetByteLeft() > 0 && m_pPage && pause && pause->ShouldPause()) {
      m_Status = JBIG2_STATUS_TOBECONTINUE;
      m_ProcessingStep = 2;
      return JBIG2_SUCCESS;
    }
    if (m_pStream->GetByteLeft() < kMinSegmentHeader) return JBIG2_SUCCESS;
  }
}

// In random-access order all headers come first. Each is parsed and stored until an end-of-file
// header, which is dropped, or until no more than the smallest header size remains. The data parts
// then start at the current position.
int CFX_Jbig2Decoder::DecodeRandomHeaders(IFX_PauseQuery* pause) {
  while (m_pStream->GetByteLeft() > kMinSegmentHeader) {
    CFX_Jbig2Segment* segment = New<CFX_Jbig2Segment>(m_pAllocator);
    if (!segment) return JBIG2_ERROR_FAILED;
    int result = ParseSegmentHeader(segment);
    if (result != JBIG2_SUCCESS) {
      Delete(segment);
      return result;
    }
    if (segment->Type() == 51) {
      Delete(segment);
      break;
    }
    if (!m_pSegmentList->Add(segment)) {
      Delete(segment);
      return JBIG2_ERROR_FAILED;
    }
    // Both the decoder's own pause query and the argument must be set for a pause here; step 3
    // resumes by parsing the next header.
    if (m_pPause && pause && pause->ShouldPause()) {
      m_ProcessingStep = 3;
      m_Status = JBIG2_STATUS_TOBECONTINUE;
      return JBIG2_SUCCESS;
    }
  }
  m_nSegmentIndex = 0;
  m_dwNextDataPos = m_pStream->GetByteIdx();
  return DecodeRandomData(pause);
}

// Works through the stored segments from m_nSegmentIndex, so a resumed call picks up at the first
// segment not yet decoded.
int CFX_Jbig2Decoder::DecodeRandomData(IFX_PauseQuery* pause) {
  while (m_nSegmentIndex < m_pSegmentList->GetCount()) {
    CFX_Jbig2Segment* segment =
        static_cast<CFX_Jbig2Segment*>(m_pSegmentList->Get(m_nSegmentIndex));
    // The data parts follow the headers in segment order: each one starts where the previous
    // one's declared length ends, whatever its handler consumed.
    m_pStream->SetByteIdx(m_dwNextDataPos);
    uint32_t start = m_pStream->GetByteIdx();
    int result = DecodeSegmentData(segment, pause);
    if (result == JBIG2_END_OF_PAGE || result == JBIG2_END_OF_FILE) return JBIG2_SUCCESS;
    if (result != JBIG2_SUCCESS) return result;
    // Data of unknown length ends where its handler stopped, plus the four trailing bytes.
    if (segment->m_dwDataLength == 0xFFFFFFFF) {
      m_pStream->Offset(4);
      m_dwNextDataPos = m_pStream->GetByteIdx();
    } else {
      // For example, a part starting at 500 with declared length 12 puts the next start at 512,
      // even if its handler read fewer bytes.
      uint64_t end = (uint64_t)start + segment->m_dwDataLength;
      m_dwNextDataPos =
          end > m_pStream->GetLength() ? m_pStream->GetLength() : (uint32_t)end;
    }
    ++m_nSegmentIndex;
    if (pause && m_pPage && pause->ShouldPause()) {
      m_ProcessingStep = 4;
      m_Status = JBIG2_STATUS_TOBECONTINUE;
      return JBIG2_SUCCESS;
    }
  }
  return JBIG2_SUCCESS;
}

int CFX_Jbig2Decoder::DecodeSegmentData(CFX_Jbig2Segment* segment, IFX_PauseQuery* pause) {
  // A generic region that paused after a row goes on at once: pauses reach the caller only
  // between segments. Each round decodes at least one row, so this ends.
  int result;
  do {
    result = DispatchSegment(segment, pause);
  } while (result == JBIG2_SUCCESS && m_Status == JBIG2_STATUS_TOBECONTINUE && m_pGRD);
  // A pause inside a region is absorbed here, so callers only see pauses that the readers request
  // between segments.
  if (m_Status == JBIG2_STATUS_TOBECONTINUE) m_Status = JBIG2_STATUS_RUNNING;
  return result;
}

// Region types need a page begun by page information, otherwise they are a syntax error. Unknown
// types read nothing, and the callers skip their data by its declared length.
int CFX_Jbig2Decoder::DispatchSegment(CFX_Jbig2Segment* segment, IFX_PauseQuery* pause) {
  int type = segment->Type();
  auto syntaxError = [this]() {
    m_pAllocator->Error("segment syntax error.");
    return JBIG2_ERROR_FATAL;
  };
  switch (type) {
    case 0:
      return ParseSymbolDict(segment, pause);
    case 4:
    case 6:
    case 7:
      if (!m_bInPage) return syntaxError();
      return ParseTextRegion(segment);
    case 16:
      return ParsePatternDict(segment, pause);
    case 20:
    case 22:
    case 23:
      if (!m_bInPage) return syntaxError();
      return ParseHalftoneRegion(segment, pause);
    case 36:
    case 38:
    case 39:
      if (!m_bInPage) return syntaxError();
      return ParseGenericRegion(segment, pause);
    case 40:
    case 42:
    case 43:
      if (!m_bInPage) return syntaxError();
      return ParseRefinementRegion(segment);
    case 48:
      // One page is decoded: a second page's information ends the first page.
      if (m_bInPage) return JBIG2_END_OF_PAGE;
      return ParsePageInfo(segment);
    case 49:
      // Clearing m_bInPage makes later regions fail until a new page information segment arrives.
      m_bInPage = false;
      return JBIG2_END_OF_PAGE;
    case 50:
    case 52:
    case 62:
      m_pStream->Offset(segment->m_dwDataLength);
      return JBIG2_SUCCESS;
    case 51:
      return JBIG2_END_OF_FILE;
    case 53:
      return ParseTable(segment);
    default:
      return JBIG2_SUCCESS;
  }
}

// Stores the page information as the last entry of m_pPageInfoList, which ComposeRegion and
// ParseGenericRegion consult. Unless the caller gave a buffer, the page bitmap is made anew;
// either way it is filled with the default pixel from flag bit 0x04.
int CFX_Jbig2Decoder::ParsePageInfo(CFX_Jbig2Segment* segment) {
  CFX_Jbig2PageInfo* info = Jbig2AllocArray<CFX_Jbig2PageInfo>(m_pAllocator, 1);
  if (!info) return JBIG2_ERROR_FAILED;
  uint16_t striping;
  if (m_pStream->ReadInteger(&info->m_dwWidth) != 0 ||
      m_pStream->ReadInteger(&info->m_dwHeight) != 0 ||
      m_pStream->ReadInteger(&info->m_dwResolutionX) != 0 ||
      m_pStream->ReadInteger(&info->m_dwResolutionY) != 0 ||
      m_pStream->ReadByte(&info->m_cFlags) != 0 || m_pStream->ReadShortInteger(&striping) != 0) {
    m_pAllocator->Free(info);
    m_pAllocator->Error("segment data too short.");
    return JBIG2_ERROR_TOO_SHORT;
  }
  // The top bit marks striping and the low 15 bits give the largest stripe: 0x8040 means striped,
  // with stripes of up to 64 rows.
  info->m_bIsStriped = (striping & 0x8000) != 0;
  info->m_wMaxStripeSize = striping & 0x7FFF;
  bool unknownHeight = info->m_dwHeight == 0xFFFFFFFF;
  if (unknownHeight && !info->m_bIsStriped) {
    m_pAllocator->Warning("page height = 0xffffffff buf stripe field is 0");
    info->m_bIsStriped = true;
  }
  int defaultPixel = (info->m_cFlags >> 2) & 1;
  if (!m_bBufSpecified) {
    Delete(m_pPage);
    m_pPage = nullptr;
    // A page of unknown height starts one stripe tall and grows in ComposeRegion as regions land
    // below it.
    uint32_t height = unknownHeight ? info->m_wMaxStripeSize : info->m_dwHeight;
    // A page too large for the image limit is a failure, not an empty success.
    if (info->m_dwWidth == 0 || info->m_dwWidth > 0x7fffffff || height > 0x7fffffff ||
        (height && !CFX_Jbig2Bitmap::SizeAllowed((int)info->m_dwWidth, (int)height))) {
      m_pAllocator->Free(info);
      m_pAllocator->Error("page size beyond the image limit.");
      return JBIG2_ERROR_LIMIT;
    }
    m_pPage = New<CFX_Jbig2Bitmap>(m_pAllocator, (int)info->m_dwWidth, (int)height);
    // A height of 0 gives a bitmap with no rows, which is accepted; any other height must have
    // received its pixel data.
    if (!m_pPage || (height && !m_pPage->HasData())) {
      m_pAllocator->Free(info);
      return JBIG2_ERROR_FAILED;
    }
  }
  m_pPage->Fill(defaultPixel);
  if (!m_pPageInfoList->Add(info)) {
    m_pAllocator->Free(info);
    return JBIG2_ERROR_FAILED;
  }
  m_bInPage = true;
  return JBIG2_SUCCESS;
}

// The table reads its own data from the stream in its constructor. On failure the result type goes
// back to void, so the segment never claims a table it does not hold.
int CFX_Jbig2Decoder::ParseTable(CFX_Jbig2Segment* segment) {
  segment->m_nResultType = JBIG2_HUFFMAN_TABLE_POINTER;
  CFX_Jbig2HuffmanTable* table = New<CFX_Jbig2HuffmanTable>(m_pAllocator, m_pStream);
  if (!table) return JBIG2_ERROR_FAILED;
  if (!table->IsOK()) {
    Delete(table);
    segment->m_nResultType = JBIG2_VOID_POINTER;
    return JBIG2_ERROR_FATAL;
  }
  segment->m_pResult = table;
  m_pStream->AlignByte();
  return JBIG2_SUCCESS;
}

int CFX_Jbig2Decoder::ParseRegionInfo(CFX_Jbig2RegionInfo* info) {
  if (m_pStream->ReadInteger(&info->width) != 0 || m_pStream->ReadInteger(&info->height) != 0 ||
      m_pStream->ReadInteger(&info->x) != 0 || m_pStream->ReadInteger(&info->y) != 0 ||
      m_pStream->ReadByte(&info->flags) != 0)
    return JBIG2_ERROR_TOO_SHORT;
  return JBIG2_SUCCESS;
}

// Searches the global decoder first, so a global segment wins over a local one with the same
// number; within a list the first match is returned, or null when none matches.
CFX_Jbig2Segment* CFX_Jbig2Decoder::FindSegment(uint32_t number) const {
  if (m_pGlobalDecoder) {
    if (CFX_Jbig2Segment* segment = m_pGlobalDecoder->FindSegment(number)) return segment;
  }
  for (uint32_t i = 0; i < m_pSegmentList->GetCount(); ++i) {
    CFX_Jbig2Segment* segment = static_cast<CFX_Jbig2Segment*>(m_pSegmentList->Get(i));
    if (segment->m_dwNumber == number) return segment;
  }
  return nullptr;
}

// Returns the n-th match, counting from 0 in referral order, among the referred segments of the
// given type; with n = 1 the second match is returned. Numbers that resolve to no segment are
// passed over.
CFX_Jbig2Segment* CFX_Jbig2Decoder::FindReferredSegment(const CFX_Jbig2Segment* segment,
                                                        int type, uint32_t n) const {
  uint32_t found = 0;
  for (uint32_t i = 0; i < segment->m_nReferredCount; ++i) {
    CFX_Jbig2Segment* referred = FindSegment(segment->m_pReferredNumbers[i]);
    if (referred && referred->Type() == type) {
      if (found == n) return referred;
      ++found;
    }
  }
  return nullptr;
}

// Draws the region at its position with the operator from the flags' low three bits; rows, when
// given, limits drawing to the rows just decoded. With no page there is nothing to draw into, and
// the call succeeds.
int CFX_Jbig2Decoder::ComposeRegion(const CFX_Jbig2RegionInfo& info,
                                    const CFX_Jbig2Bitmap* image, const FX_Jbig2Rect* rows) {
  if (!m_pPage) return JBIG2_SUCCESS;
  CFX_Jbig2PageInfo* page = static_cast<CFX_Jbig2PageInfo*>(m_pPageInfoList->Last());
  if (!m_bBufSpecified && page && page->m_bIsStriped) {
    // On a striped page the decoder allocated, the page grows to the region's bottom and new rows
    // take the default pixel: a 64-row page receiving a region at y 60 with height 10 becomes 70
    // rows.
    int64_t bottom = (int64_t)info.y + info.height;
    // A page that cannot grow would lose the region silently: fail instead.
    if (bottom > m_pPage->m_nHeight &&
        (bottom > 0x7fffffff || !m_pPage->Expand((int)bottom, (page->m_cFlags >> 2) & 1))) {
      m_pAllocator->Error("page cannot grow to %d rows.", (int)(bottom > 0x7fffffff ? -1 : bottom));
      return JBIG2_ERROR_LIMIT;
    }
  }
  JBig2ComposeOp op = (JBig2ComposeOp)(info.flags & 0x07);
  if (rows)
    m_pPage->ComposeFromRect(info.x, info.y, image, op, *rows);
  else
    m_pPage->ComposeFrom(info.x, info.y, image, op);
  return JBIG2_SUCCESS;
}

// m_pGRD null means a new region: its header is read into m_ri and the decoding state is built.
// Calls after a pause go straight to ContinueDecode with the kept state.
int CFX_Jbig2Decoder::ParseGenericRegion(CFX_Jbig2Segment* segment, IFX_PauseQuery* pause) {
  if (!m_pGRD) {
    auto tooShort = [this]() {
      m_pAllocator->Error("generic region segment : data header too short.");
      return JBIG2_ERROR_TOO_SHORT;
    };
    uint8_t flags;
    if (ParseRegionInfo(&m_ri) != JBIG2_SUCCESS || m_pStream->ReadByte(&flags) != 0)
      return tooShort();
    if (m_ri.width < 0 || m_ri.height < 0) {
      m_pAllocator->Error("generic region segment : wrong data.");
      return JBIG2_ERROR_FAILED;
    }
    m_pGRD = New<CFX_Jbig2GenericRegionProc>(m_pAllocator);
    if (!m_pGRD) return JBIG2_ERROR_FAILED;
    m_pGRD->MMR = flags & 1;
    m_pGRD->GBTEMPLATE = (flags >> 1) & 3;
    m_pGRD->TPGDON = (flags >> 3) & 1;
    m_pGRD->GBW = (uint32_t)m_ri.width;
    m_pGRD->GBH = (uint32_t)m_ri.height;
    if (m_pGRD->MMR == 0) {
      // Template 0 reads eight signed GBAT bytes and the other templates read two; MMR coding
      // reads none.
      int atBytes = m_pGRD->GBTEMPLATE == 0 ? 8 : 2;
      for (int i = 0; i < atBytes; ++i) {
        uint8_t v;
        if (m_pStream->ReadByte(&v) != 0) {
          ReleaseGenericRegionState();
          return tooShort();
        }
        m_pGRD->GBAT[i] = (int8_t)v;
      }
    }
    m_pGRD->USESKIP = 0;
    // Rows never depend on the rows below them: of a region composed onto a page that cannot
    // grow, the rows below the page need no decoding (a damaged height costs nothing). Data of
    // unknown length is the exception, as its end is found by decoding it all.
    CFX_Jbig2PageInfo* page = static_cast<CFX_Jbig2PageInfo*>(m_pPageInfoList->Last());
    bool growing = !m_bBufSpecified && page && page->m_bIsStriped;
    // For example, on a 100-row page a region at y 80 with height 50 is cut to 20 rows, and one at
    // y 120 is skipped with success and no result.
    if (segment->Type() != 36 && m_pPage && !growing && segment->m_dwDataLength != 0xFFFFFFFF) {
      int64_t visible = (int64_t)m_pPage->m_nHeight - m_ri.y;
      if (visible <= 0) {
        ReleaseGenericRegionState();
        return JBIG2_SUCCESS;
      }
      if (visible < (int64_t)m_pGRD->GBH) m_pGRD->GBH = (uint32_t)visible;
    }
  }
  // The result slot is the segment's own m_pResult, so the segment owns the bitmap until it is
  // composed and deleted; intermediate regions keep it for refinement.
  segment->m_nResultType = JBIG2_IMAGE_POINTER;
  CFX_Jbig2Bitmap** slot = reinterpret_cast<CFX_Jbig2Bitmap**>(&segment->m_pResult);
  bool intermediate = segment->Type() == 36;
  if (m_pGRD->MMR) {
    m_pGRD->StartDecodeMmr(slot, m_pStream, pause);
    if (!*slot) {
      ReleaseGenericRegionState();
      return JBIG2_ERROR_FATAL;
    }
    m_pStream->AlignByte();
  } else {
    if (!m_gbContext) {
      m_gbContext = Jbig2AllocZeroed<CFX_Jbig2ArithContext>(
          m_pAllocator, Jbig2GenericContextCount(m_pGRD->GBTEMPLATE));
      if (!m_gbContext) {
        ReleaseGenericRegionState();
        return JBIG2_ERROR_FAILED;
      }
    }
    if (!m_pArithDecoder) {
      m_pArithDecoder = New<CFX_Jbig2ArithDecoder>(m_pAllocator, m_pStream);
      if (!m_pArithDecoder) {
        ReleaseGenericRegionState();
        return JBIG2_ERROR_FAILED;
      }
      m_Status = m_pGRD->StartDecodeArith(slot, m_pArithDecoder, m_gbContext, pause);
    } else {
      m_Status = m_pGRD->ContinueDecode(pause);
    }
    // Paused mid-region: the rows decoded so far are composed at once, and the kept state lets
    // DecodeSegmentData call again to carry on.
    if (m_Status == JBIG2_STATUS_TOBECONTINUE) {
      int result = intermediate ? JBIG2_SUCCESS : ComposeRegion(m_ri, *slot, &m_pGRD->m_ReplaceRect);
      if (result != JBIG2_SUCCESS) {
        ReleaseGenericRegionState();
        m_Status = JBIG2_STATUS_ERROR;
      }
      return result;
    }
    // The row range is copied because ReleaseGenericRegionState deletes m_pGRD, which holds it.
    FX_Jbig2Rect lastRows = m_pGRD->m_ReplaceRect;
    if (!*slot) {
      ReleaseGenericRegionState();
      m_Status = JBIG2_STATUS_ERROR;
      return JBIG2_ERROR_FATAL;
    }
    m_Status = JBIG2_STATUS_RUNNING;
    // Releasing the state here means the next generic region starts from its header; the stream
    // then moves to the next byte boundary plus two bytes.
    ReleaseGenericRegionState();
    m_pStream->AlignByte();
    m_pStream->Offset(2);
    if (intermediate) return JBIG2_SUCCESS;
    int result = ComposeRegion(m_ri, *slot, &lastRows);
    Delete(*slot);
    *slot = nullptr;
    return result;
  }
  // MMR decoding finishes within one call, so its state is released before composing.
  ReleaseGenericRegionState();
  if (intermediate) return JBIG2_SUCCESS;
  int result = ComposeRegion(m_ri, *slot, nullptr);
  Delete(*slot);
  *slot = nullptr;
  return result;
}

// Decodes in one call against a reference bitmap. The reference is the first intermediate region
// among the referred segments or, when none are referred to, a copy of the page under the region.
int CFX_Jbig2Decoder::ParseRefinementRegion(CFX_Jbig2Segment* segment) {
  CFX_Jbig2RegionInfo ri;
  uint8_t flags;
  auto tooShort = [this]() {
    m_pAllocator->Error("generic refinement region segment : data header too short.");
    return JBIG2_ERROR_TOO_SHORT;
  };
  if (ParseRegionInfo(&ri) != JBIG2_SUCCESS || m_pStream->ReadByte(&flags) != 0)
    return tooShort();
  CFX_Jbig2RefinementRegionProc grd(m_pAllocator);
  grd.GRW = ri.width;
  grd.GRH = ri.height;
  grd.GRTEMPLATE = flags & 1;
  grd.TPGRON = (flags >> 1) & 1;
  if (grd.GRTEMPLATE == 0) {
    for (int i = 0; i < 4; ++i) {
      uint8_t v;
      if (m_pStream->ReadByte(&v) != 0) return tooShort();
      grd.GRAT[i] = (int8_t)v;
    }
  }
  CFX_Jbig2Bitmap* ownReference = nullptr;
  if (segment->m_nReferredCount) {
    const CFX_Jbig2Bitmap* reference = nullptr;
    for (uint32_t i = 0; i < segment->m_nReferredCount; ++i) {
      CFX_Jbig2Segment* referred = FindSegment(segment->m_pReferredNumbers[i]);
      if (!referred) {
        m_pAllocator->Error("generic refinement region segment : can't find refered to segments");
        return JBIG2_ERROR_FATAL;
      }
      // Every referred number must resolve, but only the first intermediate region holding a
      // bitmap becomes the reference.
      if (!reference && IsIntermediateRegion(referred->Type()) &&
          referred->m_nResultType == JBIG2_IMAGE_POINTER && referred->m_pResult)
        reference = static_cast<CFX_Jbig2Bitmap*>(referred->m_pResult);
    }
    if (!reference) {
      m_pAllocator->Error(
          "generic refinement region segment : can't find refered to intermediate region");
      return JBIG2_ERROR_FATAL;
    }
    grd.GRREFERENCE = reference;
  } else {
    // The page area under the region; what lies outside the page reads as 0.
    if (!m_pPage || !CFX_Jbig2Bitmap::SizeAllowed(ri.width, ri.height)) return JBIG2_ERROR_FATAL;
    ownReference = New<CFX_Jbig2Bitmap>(m_pAllocator, ri.width, ri.height);
    if (!ownReference || !ownReference->HasData()) {
      Delete(ownReference);
      return JBIG2_ERROR_FAILED;
    }
    ownReference->Fill(0);
    // Offsets beyond ±0x100000 leave the reference all 0 instead of copying from the page.
    if (ri.x >= -0x100000 && ri.x <= 0x100000 && ri.y >= -0x100000 && ri.y <= 0x100000)
      m_pPage->ComposeTo(ownReference, -ri.x, -ri.y, JBIG2_COMPOSE_REPLACE);
    grd.GRREFERENCE = ownReference;
  }
  // These contexts and this decoder are temporary: both, and any reference built here, are freed
  // whatever Decode returns.
  CFX_Jbig2ArithContext* contexts = Jbig2AllocZeroed<CFX_Jbig2ArithContext>(
      m_pAllocator, Jbig2RefinementContextCount(grd.GRTEMPLATE));
  CFX_Jbig2ArithDecoder* decoder = New<CFX_Jbig2ArithDecoder>(m_pAllocator, m_pStream);
  if (!contexts || !decoder) {
    m_pAllocator->Free(contexts);
    Delete(decoder);
    Delete(ownReference);
    return JBIG2_ERROR_FAILED;
  }
  segment->m_nResultType = JBIG2_IMAGE_POINTER;
  CFX_Jbig2Bitmap* image = grd.Decode(decoder, contexts);
  Delete(decoder);
  m_pAllocator->Free(contexts);
  Delete(ownReference);
  if (!image) return JBIG2_ERROR_FATAL;
  m_pStream->AlignByte();
  m_pStream->Offset(2);
  // Type 40 keeps the refined bitmap as the segment's result for later reference; other types
  // compose it onto the page and delete it.
  if (segment->Type() == 40) {
    segment->m_pResult = image;
    return JBIG2_SUCCESS;
  }
  int result = ComposeRegion(ri, image, nullptr);
  Delete(image);
  return result;
}
