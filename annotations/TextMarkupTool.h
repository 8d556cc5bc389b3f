// The text-markup creation tools ("Highlight", "Underline", "Squiggly", "StrikeOut", "Caret"): a
// drag selects text through the "SelectText" tool, and the release turns the selection into one
// markup annotation with one quadrilateral per line.
#pragma once
#include "annotations/IQndEdt_DocEventListener.h"
#include "annotations/IQndEdt_Tool.h"

class IQndCore_Annot;

class CTextMarkupTool : public IQndEdt_Tool, public IQndEdt_DocEventListener {
 public:
  CTextMarkupTool();
  virtual ~CTextMarkupTool();

  void SetHost(IQndEdt_AppServices* host) override { m_pHost = host; }
  const char* GetName() override { return "Highlight"; }
  int Activate(int param) override;
  void Deactivate(IQndEdt_Tool* next) override;
  int OnLButtonDown(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnLButtonUp(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnLButtonDblClk(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnMouseMove(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnRButtonDown(IQndEdt_ViewPage*, UINT, const POINT*) override { return 0; }
  int OnRButtonUp(IQndEdt_ViewPage*, UINT, const POINT*) override { return 0; }
  int OnMouseWheel(IQndEdt_ViewPage*, UINT, short, const POINT*) override { return 0; }
  int OnDraw(IQndEdt_ViewPage*, CDC*) override { return 0; }
  // A press reaches the page handlers first (a click on an annotation selects it); once a drag
  // has begun, its moves and its release are the tool's, also over an annotation.
  int IsCapturingInput() override { return m_bSelecting; }
  IQndEdt_PageHandler* GetPageHandler() override;

  int GetTypeCode() const { return m_nType; }

 protected:
  int m_nType = -1;

 private:
  IQndEdt_Tool* SelectTextTool();
  // Forwards a mouse operation to "SelectText" without its own cursor, showing the markup cursor.
  template <class Op>
  int Forward(Op op, IQndEdt_ViewPage* page, UINT flags, const POINT* point);
  // Turns the page's text selection into a markup annotation.
  int Commit(IQndEdt_ViewPage* page);

  IQndEdt_AppServices* m_pHost = nullptr;
  int m_bSelecting = 0;
  IQndEdt_ViewPage* m_pPressPage = nullptr;
  int m_nParam = 0;
  POINT m_ptPress = {0, 0};
};

class CHighlightTool final : public CTextMarkupTool {
 public:
  CHighlightTool() { m_nType = 10; }
  const char* GetName() override { return "Highlight"; }
};

class CUnderlineTool final : public CTextMarkupTool {
 public:
  CUnderlineTool() { m_nType = 11; }
  const char* GetName() override { return "Underline"; }
};

class CSquigglyTool final : public CTextMarkupTool {
 public:
  CSquigglyTool() { m_nType = 12; }
  const char* GetName() override { return "Squiggly"; }
};

class CStrikeOutTool final : public CTextMarkupTool {
 public:
  CStrikeOutTool() { m_nType = 13; }
  const char* GetName() override { return "StrikeOut"; }
};

class CCaretTool final : public CTextMarkupTool {
 public:
  CCaretTool() { m_nType = 14; }
  const char* GetName() override { return "Caret"; }
};

// Makes a markup annotation of the type over the page's selected text (one quadrilateral per
// line, the creation defaults, a pop-up, an undo record when the page is pressPage and the
// document's current page), selects it under "Annot_Comment" and clears the text selection.
// Null when nothing was made (no selection, no text, no right to annotate).
IQndCore_Annot* CreateMarkupFromSelection(IQndEdt_AppServices* host, IQndEdt_ViewPage* page,
                                          IQndEdt_ViewPage* pressPage, int type);
