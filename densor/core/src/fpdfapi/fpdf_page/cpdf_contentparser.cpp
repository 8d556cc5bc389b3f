/*
 * Turns a page's or a form's content into page objects in resumable steps. StartPage or StartForm
 * prepares the work, and Continue then runs three stages. First it gathers the page's content
 * streams and joins them into one buffer. Next it feeds that buffer to a CPDF_StreamContentParser
 * a bounded number of objects at a time. Last it numbers the objects, hands back Type 3 glyph
 * metrics and pending clips, and drops rectangle clips that cut nothing. A form starts at the
 * parse stage, because its single stream is loaded in StartForm.
 */
#include "fpdfapi/fpdf_page/cpdf_contentparser.h"

#include <atomic>

#include "fpdfapi/fonts/cpdf_type3font.h"
#include "fpdfapi/fpdf_page/cpdf_contentrecord.h"
#include "fpdfapi/fpdf_page/cpdf_streamcontentparser.h"
#include "fpdfapi/fpdf_page/fpdf_page_limits.h"
#include "fpdfapi/parser/cpdf_streamacc.h"

// Leaves bbox and clipPath unchanged when the form has no BBox. Otherwise the clip is the BBox
// rectangle mapped by the form matrix and then by the parent matrix, in that order. bbox becomes
// the bounding box of that rectangle after both transforms, so a rotated form gives an
// axis-aligned box larger than the clip.
void PDF_FormBBoxClip(CPDF_Dictionary* pFormDict, const CFX_Matrix& formMatrix, const CFX_Matrix* pParentMatrix,
                      CFX_FloatRect& bbox, CPDF_Path& clipPath) {
  CPDF_Array* pBBox = pFormDict->GetArray("BBox");
  if (!pBBox)
    return;
  bbox = pBBox->GetRect();
  if (CFX_PathPoints* pPoints = clipPath.New()) {
    pPoints->AppendRect(bbox.left, bbox.bottom, bbox.right, bbox.top);
    pPoints->Transform(&formMatrix);
    if (pParentMatrix)
      pPoints->Transform(pParentMatrix);
  }
  formMatrix.TransformRect(bbox);
  if (pParentMatrix)
    pParentMatrix->TransformRect(bbox);
}

namespace {

// A parse step ends once it has added this many objects, so that a caller with a pause object
// regains control regularly.
constexpr FX_DWORD kParseStepLimit = 100;

// Numbers the parses of pages, so that an object tells which parse made it.
std::atomic<FX_DWORD> g_NextContentGen{1};

// FNV-1a over the content as parsed.
FX_UINT64 ContentHash(FX_LPCBYTE pData, FX_DWORD size) {
  // Each byte is XORed in before the multiply, which is the 1a order; empty content returns the
  // starting value.
  FX_UINT64 hash = 14695981039346656037ull;
  for (FX_DWORD i = 0; i < size; ++i) {
    hash ^= pData[i];
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace

CPDF_ContentParser::CPDF_ContentParser()
    : m_Status(Ready),
      m_pObjectHolder(nullptr),
      m_bForm(FALSE),
      m_pType3Char(nullptr),
      m_InternalStage(STAGE_GETCONTENT),
      m_pSingleStream(nullptr),
      m_pStreamArray(nullptr),
      m_nStreams(0),
      m_pData(nullptr),
      m_Size(0),
      m_bOwnData(FALSE),
      m_pParser(nullptr),
      m_CurrentOffset(0) {}

// The per-stream accessors remain only when Continue has not yet joined them. m_pData is freed
// only when it is the joined buffer; for a single stream it points into that stream's accessor,
// which is deleted here.
CPDF_ContentParser::~CPDF_ContentParser() {
  delete m_pParser;
  FX_Delete(m_pSingleStream);
  if (m_pStreamArray) {
    for (FX_DWORD i = 0; i < m_nStreams; i++)
      FX_Delete(m_pStreamArray[i]);
    FX_Free(m_pStreamArray);
  }
  if (m_bOwnData)
    FX_Free(m_pData);
}

// Only a parser still in Ready takes a page, and every failure ends in Done with nothing parsed. A
// single stream is loaded at once. For an array, only zeroed slots are made here, and Continue
// loads one stream per pass, so the destructor can free a partly filled array.
void CPDF_ContentParser::StartPage(CPDF_Page* pPage, CPDF_ParseOptions* pOptions) {
  if (m_Status != Ready || !pPage || !pPage->GetDocument() || !pPage->GetFormDict()) {
    m_Status = Done;
    return;
  }
  m_pObjectHolder = pPage;
  m_bForm = FALSE;
  if (pOptions)
    m_Options = *pOptions;
  m_Status = ToBeContinued;
  m_InternalStage = STAGE_GETCONTENT;
  m_CurrentOffset = 0;
  CPDF_Object* pContent = pPage->GetFormDict()->GetElementValue("Contents");
  if (!pContent) {
    m_Status = Done;
    return;
  }
  if (CPDF_Stream* pStream = pContent->AsStream()) {
    m_nStreams = 0;
    m_pSingleStream = FX_New<CPDF_StreamAccessor>();
    if (!m_pSingleStream) {
      m_Status = Done;
      return;
    }
    m_pSingleStream->LoadAllData(pStream, FALSE);
  } else if (CPDF_Array* pArray = pContent->AsArray()) {
    m_nStreams = static_cast<FX_DWORD>(pArray->GetCount());
    if (m_nStreams == 0) {
      m_Status = Done;
      return;
    }
    m_pStreamArray = FX_AllocN<CPDF_StreamAccessor*>(m_nStreams);
    if (!m_pStreamArray) {
      m_nStreams = 0;
      m_Status = Done;
      return;
    }
    FXSYS_memset(m_pStreamArray, 0, sizeof(CPDF_StreamAccessor*) * m_nStreams);
  } else {
    m_Status = Done;
  }
}

// Unlike StartPage, this does not check for Ready. The form's Matrix is combined with the caller's
// CTM, the BBox clip goes into the new parser's state, and the stage jumps straight to parsing.
void CPDF_ContentParser::StartForm(CPDF_Form* pForm, CPDF_ParserState* pGraphicStates,
                                   const CFX_Matrix* pParentMatrix, CPDF_Type3Char* pType3Char,
                                   CPDF_ParseOptions* pOptions, int level) {
  m_pType3Char = pType3Char;
  m_pObjectHolder = pForm;
  m_bForm = TRUE;
  if (!pForm || !pForm->GetFormDict() || !pForm->GetFormStream()) {
    m_Status = Done;
    return;
  }
  CPDF_Dictionary* pFormDict = pForm->GetFormDict();
  CFX_Matrix form_matrix = pFormDict->GetMatrix("Matrix");
  if (pGraphicStates)
    form_matrix.Concat(pGraphicStates->m_CTM);
  CFX_FloatRect form_bbox;
  CPDF_Path ClipPath;
  PDF_FormBBoxClip(pFormDict, form_matrix, pParentMatrix, form_bbox, ClipPath);
  CPDF_Dictionary* pResources = pFormDict->GetDict("Resources");
  if (pOptions)
    m_Options = *pOptions;
  // Only the page's own content is recorded; the places where joined streams begin are this
  // form's alone, not its forms'.
  m_Options.m_pRecord = nullptr;
  // These are taken out of m_Options before it is passed on, so only this parser sees them and any
  // form it opens gets none.
  const FX_DWORD* joinedStarts = m_Options.m_pJoinedStarts;
  int nJoinedStarts = m_Options.m_nJoinedStarts;
  m_Options.m_pJoinedStarts = nullptr;
  m_Options.m_nJoinedStarts = 0;
  m_pParser = new CPDF_StreamContentParser(pForm->GetDocument(), pForm->GetPageResources(), pForm->GetResources(),
                                           pParentMatrix, pForm, pResources, &form_bbox, &m_Options,
                                           pGraphicStates, level);
  if (!m_pParser) {
    m_Status = Done;
    return;
  }
  if (joinedStarts)
    m_pParser->SetStreamEnds(joinedStarts, nJoinedStarts);
  m_pParser->SetOuterResources(pForm->m_OuterResources);
  m_pParser->SetPendingClip(pForm->m_PendingClipIn);
  // The CTM and the parent matrix both start as the combined form matrix, so the form's operators
  // draw in the caller's space.
  CPDF_ParserState* pState = m_pParser->GetCurState();
  pState->m_CTM = form_matrix;
  CPDF_ParserState::SetD(pState->m_CTMD, form_matrix);
  pState->m_ParentMatrix = form_matrix;
  if (ClipPath.NotNull())
    pState->m_ClipPath.AppendPath(ClipPath, FXFILL_WINDING, TRUE);
  if (pForm->m_Transparency & PDFTRANS_GROUP) {
    if (CPDF_ExtStateData* pData = pState->m_GeneralState.GetPrivateCopy()) {
      pData->m_BlendType = FXDIB_BLEND_NORMAL;
      pData->m_StrokeAlpha = 1.0f;
      pData->m_FillAlpha = 1.0f;
      pData->m_pSoftMask = nullptr;
    }
  }
  m_nStreams = 0;
  m_pSingleStream = FX_New<CPDF_StreamAccessor>();
  if (!m_pSingleStream) {
    m_Status = Done;
    return;
  }
  m_pSingleStream->LoadAllData(pForm->GetFormStream(), FALSE);
  m_pData = const_cast<FX_LPBYTE>(m_pSingleStream->GetData());
  m_Size = m_pSingleStream->GetSize();
  m_Status = ToBeContinued;
  m_InternalStage = STAGE_PARSE;
  m_CurrentOffset = 0;
}

void CPDF_ContentParser::Continue(IFX_Pause* pPause) {
  // Each pass does one stream load or one parse step. The pause is asked only at the end of a
  // pass, so a call without a pause object runs on to Done.
  while (m_Status == ToBeContinued) {
    if (m_InternalStage == STAGE_GETCONTENT) {
      if (m_CurrentOffset == m_nStreams) {
        if (m_pStreamArray) {
          // The streams are joined with nothing between them: a string or a comment left open at
          // the end of one goes on in the next, as in other readers. A number, name or keyword
          // still ends there (the scanner is told where).
          FX_DWORD total = 0;
          // Sizes are summed in 32 bits, and a wrap shows as next dropping below total. At least
          // one byte is allocated, so streams that are all empty still give a buffer.
          bool bOverflow = false;
          for (FX_DWORD i = 0; i < m_nStreams; i++) {
            FX_DWORD next = total + m_pStreamArray[i]->GetSize();
            if (next < total) {
              bOverflow = true;
              break;
            }
            total = next;
          }
          m_pData = bOverflow ? nullptr : FX_AllocN<FX_BYTE>(total ? total : 1);
          if (!m_pData) {
            m_Status = Done;
            return;
          }
          m_bOwnData = TRUE;
          // n streams have n - 1 joins, and entry i - 1 is the offset where stream i begins. For
          // sizes 10, 0 and 5 the ends are 10 and 10, and m_Size becomes 15.
          if (!m_StreamEnds.SetSize(static_cast<int>(m_nStreams - 1))) {
            m_Status = Done;
            return;
          }
          m_Size = 0;
          for (FX_DWORD i = 0; i < m_nStreams; i++) {
            if (i)
              m_StreamEnds[static_cast<int>(i - 1)] = m_Size;
            if (m_pStreamArray[i]->GetSize())
              FXSYS_memcpy(m_pData + m_Size, m_pStreamArray[i]->GetData(), m_pStreamArray[i]->GetSize());
            if (m_Options.m_pRecord)
              m_Options.m_pRecord->m_Streams.push_back({m_Size, m_pStreamArray[i]->GetSize()});
            m_Size += m_pStreamArray[i]->GetSize();
            // Each accessor is freed once its bytes are copied. The array is then cleared and
            // m_nStreams reset, so the destructor does not free them again.
            FX_Delete(m_pStreamArray[i]);
          }
          FX_Free(m_pStreamArray);
          m_pStreamArray = nullptr;
          m_nStreams = 0;
        } else {
          m_pData = const_cast<FX_LPBYTE>(m_pSingleStream->GetData());
          m_Size = m_pSingleStream->GetSize();
          if (m_Options.m_pRecord)
            m_Options.m_pRecord->m_Streams.push_back({0, m_Size});
        }
        // Generation, size and hash identify this parse of this content. The counter is atomic, so
        // concurrent parses get distinct numbers.
        m_pObjectHolder->m_ContentGen = g_NextContentGen++;
        m_pObjectHolder->m_ContentSize = m_Size;
        m_pObjectHolder->m_ContentHash = ContentHash(m_pData, m_Size);
        if (m_Options.m_pRecord) {
          m_Options.m_pRecord->m_Size = m_Size;
          if (m_Size)
            m_Options.m_pRecord->m_Data.assign(reinterpret_cast<const char*>(m_pData), m_Size);
        }
        m_InternalStage = STAGE_PARSE;
        m_CurrentOffset = 0;
      } else {
        CPDF_Array* pContent = m_pObjectHolder->GetFormDict()->GetArray("Contents");
        m_pStreamArray[m_CurrentOffset] = FX_New<CPDF_StreamAccessor>();
        if (!m_pStreamArray[m_CurrentOffset]) {
          m_Status = Done;
          return;
        }
        CPDF_Stream* pStreamObj = pContent ? pContent->GetStreamAt(static_cast<int>(m_CurrentOffset)) : nullptr;
        if (pStreamObj)
          m_pStreamArray[m_CurrentOffset]->LoadAllData(pStreamObj, FALSE);
        m_CurrentOffset++;
      }
    }
    if (m_InternalStage == STAGE_PARSE) {
      // A page's parser is made on the first parse pass, with the stream ends so that words stop
      // at joins, a default colour state and recording started. A form's parser already exists
      // from StartForm.
      if (!m_pParser) {
        m_pParser = new CPDF_StreamContentParser(m_pObjectHolder->GetDocument(), m_pObjectHolder->GetPageResources(),
                                                 nullptr, nullptr, m_pObjectHolder, m_pObjectHolder->GetResources(),
                                                 &m_pObjectHolder->m_BBox, &m_Options, nullptr, 0);
        if (!m_pParser) {
          m_Status = Done;
          return;
        }
        m_pParser->SetStreamEnds(m_StreamEnds.GetData(), m_StreamEnds.GetSize());
        m_pParser->GetCurState()->m_ColorState.New();
        if (CPDF_ColorStateData* pColor = m_pParser->GetCurState()->m_ColorState.GetPrivateCopy())
          pColor->Default();
        m_pParser->StartRecord(m_Options.m_pRecord, m_pData);
      }
      if (m_CurrentOffset >= m_Size) {
        m_InternalStage = STAGE_CHECKCLIP;
      } else {
        // Past the form nesting limit the rest of the data is skipped. Otherwise Parse reads at
        // most kParseStepLimit objects and returns the bytes it used, which advance the offset.
        if (m_pParser->GetLevel() > fpdf_page_limits::kMaxFormLevel)
          m_CurrentOffset = m_Size;
        else
          m_CurrentOffset +=
              m_pParser->Parse(m_pData + m_CurrentOffset, m_Size - m_CurrentOffset, kParseStepLimit, m_CurrentOffset);
        if (m_pParser->IsAborted())
          m_InternalStage = STAGE_CHECKCLIP;
      }
    }
    if (m_InternalStage == STAGE_CHECKCLIP) {
      if (!m_bForm) {
        if (m_pParser)
          m_pParser->EndRecord(m_Size);
        // Each object learns which parse made it and its place among what it made.
        int index = 0;
        FX_POSITION numbered = m_pObjectHolder->GetFirstObjectPosition();
        while (numbered) {
          CPDF_PageObject* pObj = m_pObjectHolder->GetNextObject(numbered);
          if (!pObj)
            continue;
          pObj->m_ContentGen = m_pObjectHolder->m_ContentGen;
          pObj->m_ContentIndex = index++;
        }
      }
      if (m_bForm && m_pParser)
        static_cast<CPDF_Form*>(m_pObjectHolder)->m_PendingClipOut = m_pParser->GetPendingClip();
      // m_pType3Char is non-null only after StartForm. Element 0 of the data gives the width and
      // elements 2 to 5 the box, each times 1000 and rounded, so a width of 0.5 becomes 500.
      if (m_pType3Char) {
        const FX_FLOAT* data = m_pParser ? m_pParser->GetType3Data() : nullptr;
        if (data) {
          m_pType3Char->m_bColored = m_pParser->IsColored();
          m_pType3Char->m_Width = FX_Round(data[0] * 1000);
          m_pType3Char->m_BBox.left = FX_Round(data[2] * 1000);
          m_pType3Char->m_BBox.bottom = FX_Round(data[3] * 1000);
          m_pType3Char->m_BBox.right = FX_Round(data[4] * 1000);
          m_pType3Char->m_BBox.top = FX_Round(data[5] * 1000);
        }
      }
      // Unless m_bKeepContainingClips is set, an object whose clip is one rectangle path, with no
      // text clip and not a shading, loses that clip when the rectangle contains the object's
      // bounds. Points 0 and 2 are taken as opposite corners.
      FX_POSITION pos = m_Options.m_bKeepContainingClips ? nullptr : m_pObjectHolder->GetFirstObjectPosition();
      while (pos) {
        CPDF_PageObject* pObj = m_pObjectHolder->GetNextObject(pos);
        if (!pObj || pObj->m_ClipPath.IsNull())
          continue;
        if (pObj->m_ClipPath.GetPathCount() != 1 || pObj->m_ClipPath.GetTextCount())
          continue;
        CPDF_Path ClipPath = pObj->m_ClipPath.GetPath(0);
        if (!ClipPath.IsRect() || pObj->m_Type == PDFPAGE_SHADING)
          continue;
        const CFX_PathPoints* pPoints = ClipPath.GetObject();
        CFX_FloatRect old_rect(pPoints->GetPointX(0), pPoints->GetPointY(0), pPoints->GetPointX(2),
                               pPoints->GetPointY(2));
        CFX_FloatRect obj_rect(pObj->m_Left, pObj->m_Bottom, pObj->m_Right, pObj->m_Top);
        if (old_rect.Contains(obj_rect))
          pObj->m_ClipPath.SetNull();
      }
      m_Status = Done;
      return;
    }
    if (pPause && pPause->NeedToPauseNow())
      break;
  }
}
