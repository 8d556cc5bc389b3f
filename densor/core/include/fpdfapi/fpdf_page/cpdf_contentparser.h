// The progressive driver of one holder's content: gathers the page's content streams into one
// buffer (joined as they are, with the places where one ends kept for the scanner), interprets
// them in steps of at least 100 new objects (a pause object may take control back between
// steps), and finally drops clip rectangles that cannot change anything.
#pragma once

#include "fpdfapi/fpdf_page/cpdf_page.h"

class CPDF_StreamAccessor;
class CPDF_StreamContentParser;

class CPDF_ContentParser : public CFX_Object {
 public:
  enum ParseStatus { Ready = 0, ToBeContinued = 1, Done = 2 };

  CPDF_ContentParser();
  ~CPDF_ContentParser();
  FX_NONCOPYABLE(CPDF_ContentParser);

  ParseStatus GetStatus() const { return m_Status; }
  void StartPage(CPDF_Page* pPage, CPDF_ParseOptions* pOptions);
  void StartForm(CPDF_Form* pForm, CPDF_ParserState* pGraphicStates, const CFX_Matrix* pParentMatrix,
                 CPDF_Type3Char* pType3Char, CPDF_ParseOptions* pOptions, int level);
  void Continue(IFX_Pause* pPause);

 private:
  enum InternalStage { STAGE_GETCONTENT = 1, STAGE_PARSE, STAGE_CHECKCLIP };

  ParseStatus m_Status;
  CPDF_PageObjectHolder* m_pObjectHolder;
  FX_BOOL m_bForm;
  CPDF_ParseOptions m_Options;
  CPDF_Type3Char* m_pType3Char;
  InternalStage m_InternalStage;
  CPDF_StreamAccessor* m_pSingleStream;
  CPDF_StreamAccessor** m_pStreamArray;
  FX_DWORD m_nStreams;
  FX_LPBYTE m_pData;
  FX_DWORD m_Size;
  FX_BOOL m_bOwnData;
  // Where each content stream after the first begins in the data.
  CFX_DWordArray m_StreamEnds;
  CPDF_StreamContentParser* m_pParser;
  FX_DWORD m_CurrentOffset;
};
