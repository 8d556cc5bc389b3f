// The JBIG2 decoding context: file header, sequential, random-access and embedded organisations,
// segment headers, dispatch of segment data to the region procedures, the page image and the
// composition of regions onto it, and the points where a long decoding pauses.
#pragma once

#include "fxcodec/jbig2/jbig2_arith.h"
#include "fxcodec/jbig2/jbig2_bitmap.h"
#include "fxcodec/jbig2/jbig2_huffman.h"

class CFX_Jbig2GenericRegionProc;

enum JBig2ResultType {
  JBIG2_VOID_POINTER = 0,
  JBIG2_IMAGE_POINTER = 1,
  JBIG2_SYMBOL_DICT_POINTER = 2,
  JBIG2_PATTERN_DICT_POINTER = 3,
  JBIG2_HUFFMAN_TABLE_POINTER = 4,
};

enum JBig2Organisation {
  JBIG2_FILE_STREAM = 0,
  JBIG2_SQUENTIAL_STREAM = 1,
  JBIG2_RANDOM_STREAM = 2,
  JBIG2_EMBED_STREAM = 3,
};

class CFX_Jbig2SymbolDict : public CFX_Jbig2Object {
 public:
  explicit CFX_Jbig2SymbolDict(CFX_Jbig2Allocator* allocator) : CFX_Jbig2Object(allocator) {}
  ~CFX_Jbig2SymbolDict();

  uint32_t SDNUMEXSYMS = 0;
  CFX_Jbig2Bitmap** SDEXSYMS = nullptr;  // entries may be null (empty symbols)
  bool m_bContextRetained = false;
  CFX_Jbig2ArithContext* m_gbContext = nullptr;
  CFX_Jbig2ArithContext* m_grContext = nullptr;
  // Sizes of the retained arrays, to copy them for a later dictionary.
  uint32_t m_nGbContexts = 0;
  uint32_t m_nGrContexts = 0;
};

class CFX_Jbig2PatternDict : public CFX_Jbig2Object {
 public:
  explicit CFX_Jbig2PatternDict(CFX_Jbig2Allocator* allocator) : CFX_Jbig2Object(allocator) {}
  ~CFX_Jbig2PatternDict();

  uint32_t NUMPATS = 0;
  CFX_Jbig2Bitmap** HDPATS = nullptr;
};

class CFX_Jbig2Segment : public CFX_Jbig2Object {
 public:
  explicit CFX_Jbig2Segment(CFX_Jbig2Allocator* allocator) : CFX_Jbig2Object(allocator) {}
  ~CFX_Jbig2Segment();

  int Type() const { return m_cFlags & 0x3F; }

  uint32_t m_dwNumber = 0;
  uint8_t m_cFlags = 0;
  uint32_t m_nReferredCount = 0;
  uint32_t* m_pReferredNumbers = nullptr;
  uint32_t m_dwPageAssociation = 0;
  uint32_t m_dwDataLength = 0;
  uint32_t m_dwDataOffset = 0;
  int m_State = 0;
  int m_nResultType = JBIG2_VOID_POINTER;
  void* m_pResult = nullptr;
};

struct CFX_Jbig2PageInfo {
  uint32_t m_dwWidth;
  uint32_t m_dwHeight;
  uint32_t m_dwResolutionX;
  uint32_t m_dwResolutionY;
  uint8_t m_cFlags;
  bool m_bIsStriped;
  uint16_t m_wMaxStripeSize;
};

struct CFX_Jbig2RegionInfo {
  int32_t width;
  int32_t height;
  int32_t x;
  int32_t y;
  uint8_t flags;
};

class CFX_Jbig2Decoder : public CFX_Jbig2Object {
 public:
  // Null when memory runs short.
  static CFX_Jbig2Decoder* Create(CFX_Jbig2Allocator* allocator, const uint8_t* globalData,
                                  uint32_t globalSize, const uint8_t* data, uint32_t size,
                                  int organisation, IFX_PauseQuery* pause);
  static void Destroy(CFX_Jbig2Decoder* decoder);

  CFX_Jbig2Decoder(CFX_Jbig2Allocator* allocator, const uint8_t* data, uint32_t size,
                   int organisation, IFX_PauseQuery* pause);
  ~CFX_Jbig2Decoder();

  // Entry points; each returns a result code and leaves the status 3 (paused), 4 or -1.
  int DecodeEmbeddedPage(uint8_t* buffer, int width, int height, int stride,
                         IFX_PauseQuery* pause);
  // On return (paused or finished) *image is the page image, which the caller then owns.
  int DecodeFile(CFX_Jbig2Bitmap** image, IFX_PauseQuery* pause);
  int Continue(IFX_PauseQuery* pause);

  int GetStatus() const { return m_Status; }
  CFX_Jbig2Bitmap* GetPage() const { return m_pPage; }

  // Organisations and segment handling.
  int DecodeFileHeader(IFX_PauseQuery* pause);
  int DecodeSequential(IFX_PauseQuery* pause);
  int DecodeRandomHeaders(IFX_PauseQuery* pause);
  int DecodeRandomData(IFX_PauseQuery* pause);
  int ParseSegmentHeader(CFX_Jbig2Segment* segment);
  int DecodeSegmentData(CFX_Jbig2Segment* segment, IFX_PauseQuery* pause);
  int DispatchSegment(CFX_Jbig2Segment* segment, IFX_PauseQuery* pause);
  int ParseRegionInfo(CFX_Jbig2RegionInfo* info);
  CFX_Jbig2Segment* FindSegment(uint32_t number) const;
  CFX_Jbig2Segment* FindReferredSegment(const CFX_Jbig2Segment* segment, int type,
                                        uint32_t n) const;

  // Segment handlers.
  int ParsePageInfo(CFX_Jbig2Segment* segment);
  int ParseTable(CFX_Jbig2Segment* segment);
  int ParseSymbolDict(CFX_Jbig2Segment* segment, IFX_PauseQuery* pause);
  int ParseTextRegion(CFX_Jbig2Segment* segment);
  int ParsePatternDict(CFX_Jbig2Segment* segment, IFX_PauseQuery* pause);
  int ParseHalftoneRegion(CFX_Jbig2Segment* segment, IFX_PauseQuery* pause);
  int ParseGenericRegion(CFX_Jbig2Segment* segment, IFX_PauseQuery* pause);
  int ParseRefinementRegion(CFX_Jbig2Segment* segment);

  // Region composition shared by the handlers: grows a striped page when the region reaches
  // below it, then combines the image (or only the given rows of it) onto the page.
  // A result code: a striped page that cannot grow to hold the region fails.
  int ComposeRegion(const CFX_Jbig2RegionInfo& info, const CFX_Jbig2Bitmap* image,
                    const FX_Jbig2Rect* rows);
  static bool IsIntermediateRegion(int type) {
    return type == 4 || type == 20 || type == 36 || type == 40;
  }

  CFX_Jbig2Decoder* m_pGlobalDecoder = nullptr;
  int m_nMode;
  CFX_Jbig2Stream* m_pStream = nullptr;
  CFX_Jbig2PtrList* m_pSegmentList = nullptr;
  CFX_Jbig2PtrList* m_pPageInfoList = nullptr;
  CFX_Jbig2Bitmap* m_pPage = nullptr;
  bool m_bBufSpecified = false;
  IFX_PauseQuery* m_pPause;
  int m_ProcessingStep = 10;
  int m_Status = JBIG2_STATUS_READY;
  bool m_bFirstPage = false;
  bool m_bInPage = false;
  // The page image was given to the caller of DecodeFile: never free it here.
  bool m_bPageHandedOut = false;
  uint32_t m_nSegmentIndex = 0;
  // Random-access data: where the next segment's data starts.
  uint32_t m_dwNextDataPos = 0;

  // A generic region decoded progressively, kept across pauses.
  CFX_Jbig2ArithDecoder* m_pArithDecoder = nullptr;
  CFX_Jbig2GenericRegionProc* m_pGRD = nullptr;
  CFX_Jbig2ArithContext* m_gbContext = nullptr;
  CFX_Jbig2RegionInfo m_ri = {};

  CFX_Jbig2Segment* m_pCurSegment = nullptr;
  uint32_t m_dwOffset = 0;

 private:
  void ReleaseGenericRegionState();
  int DecodeSequentialGlobals();
};
