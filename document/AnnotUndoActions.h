// Undo actions of annotations: creation, deletion, move, geometry, colour, border width and border
// style. Each finds its page again through the document, by the page's handler when its index has
// moved, changes the annotation through the core and repaints the page. The annotations are the
// core's (they outlive their removal from a page), so an action keeps only pointers to them.
#pragma once
#include <vector>

#include "document/UndoManager.h"
#include "qndcore/QndCore.h"

class IQndEdt_ViewPage;

// The strokes of an annotation (an ink annotation's strokes; one for other types).
using AnnotStrokes = std::vector<std::vector<QndCore_FloatPoint>>;
AnnotStrokes ReadAnnotStrokes(IQndCore_Annot* annot);
// Gives an ink annotation the strokes (none leaves it empty).
void WriteAnnotStrokes(IQndCore_Annot* annot, const AnnotStrokes& strokes);

// Creation: undo takes the annotation (and its pop-up) off the page, redo puts it back on top.
// Also the common part of the other actions.
class CAnnotCreateUndoAction : public IQndEdt_UndoAction {
 public:
  CAnnotCreateUndoAction(IQndEdt_Document* document, int pageIndex, IQndCore_PageHandler* pageHandler,
                         IQndCore_Annot* annot, IQndCore_Annot* second);

  void Release() override { delete this; }
  CString& GetName(CString& name) override { return name = m_strCaption; }
  void Undo() override { RemoveAnnot(); }
  void Redo() override { ReinsertAnnot(); }
  void OnDocumentEvent() override {}
  void SetCaption(const CString& caption) { m_strCaption = caption; }

 protected:
  ~CAnnotCreateUndoAction() override;
  // The page that shows the annotation now and its annotation list (which the caller releases);
  // false when either is gone.
  bool FindPage(IQndEdt_ViewPage** page, IQndCore_AnnotList** list);
  // The annotation when its page still holds it (and the page), else null.
  IQndCore_Annot* FindAnnot(IQndEdt_ViewPage** page);
  void Repaint(IQndEdt_ViewPage* page);
  void RemoveAnnot();
  void ReinsertAnnot();

  IQndEdt_Document* m_pDocument;
  IQndCore_PageHandler* m_pPageHandler;
  IQndCore_Annot* m_pAnnot;
  IQndCore_Annot* m_pSecond;
  int m_nPageIndex;
  CString m_strCaption;
};

// Deletion: the reverse of creation.
class CAnnotDeleteUndoAction final : public CAnnotCreateUndoAction {
 public:
  using CAnnotCreateUndoAction::CAnnotCreateUndoAction;
  void Undo() override { ReinsertAnnot(); }
  void Redo() override { RemoveAnnot(); }
};

// A move by (dx, dy) in page space.
class CAnnotMoveUndoAction final : public CAnnotCreateUndoAction {
 public:
  using CAnnotCreateUndoAction::CAnnotCreateUndoAction;
  void Undo() override { Shift(-m_fDx, -m_fDy); }
  void Redo() override { Shift(m_fDx, m_fDy); }
  void SetOffset(float dx, float dy) {
    m_fDx = dx;
    m_fDy = dy;
  }

 private:
  void Shift(float dx, float dy);
  float m_fDx = 0;
  float m_fDy = 0;
};

// New points of a line, polygon, polyline, ellipse, link or rectangle.
class CAnnotGeometryUndoAction final : public CAnnotCreateUndoAction {
 public:
  using CAnnotCreateUndoAction::CAnnotCreateUndoAction;
  void Undo() override { Apply(m_pOld); }
  void Redo() override { Apply(m_pNew); }
  // count x-y pairs each (copied).
  void SetPoints(int count, const float* oldPoints, const float* newPoints);

 private:
  ~CAnnotGeometryUndoAction() override;
  void Apply(const float* points);
  int m_nCount = 0;
  float* m_pOld = nullptr;
  float* m_pNew = nullptr;
};

// A new colour (types 4 to 9).
class CAnnotColorUndoAction : public CAnnotCreateUndoAction {
 public:
  using CAnnotCreateUndoAction::CAnnotCreateUndoAction;
  void Undo() override { Apply(m_nOld); }
  void Redo() override { Apply(m_nNew); }
  void SetValues(int type, int oldValue, int newValue) {
    m_nType = type;
    m_nOld = oldValue;
    m_nNew = newValue;
  }

 protected:
  virtual void Apply(int value);
  int m_nType = 0;
  int m_nOld = 0;
  int m_nNew = 0;
};

// A new border width (types 4 to 9).
class CAnnotBorderWidthUndoAction final : public CAnnotCreateUndoAction {
 public:
  using CAnnotCreateUndoAction::CAnnotCreateUndoAction;
  void Undo() override { Apply(m_fOld); }
  void Redo() override { Apply(m_fNew); }
  void SetValues(int type, float oldWidth, float newWidth) {
    m_nType = type;
    m_fOld = oldWidth;
    m_fNew = newWidth;
  }

 private:
  void Apply(float width);
  int m_nType = 0;
  float m_fOld = 0;
  float m_fNew = 0;
};

// A new border style (types 5 to 7), or the colour that the fill-colour change of text markup
// sets (types 10 to 14).
class CAnnotBorderStyleUndoAction final : public CAnnotColorUndoAction {
 public:
  using CAnnotColorUndoAction::CAnnotColorUndoAction;

 private:
  void Apply(int value) override;
};

// A new interior colour of a rectangle, ellipse or polygon (types 5 to 7); -1 stands for none.
class CAnnotFillColorUndoAction final : public CAnnotColorUndoAction {
 public:
  using CAnnotColorUndoAction::CAnnotColorUndoAction;

 private:
  void Apply(int value) override;
};

// New strokes of an ink annotation (erased or rescaled); undo gives the old strokes back.
class CAnnotStrokesUndoAction final : public CAnnotCreateUndoAction {
 public:
  using CAnnotCreateUndoAction::CAnnotCreateUndoAction;
  void Undo() override { Apply(m_old); }
  void Redo() override { Apply(m_new); }
  void SetStrokes(const AnnotStrokes& oldStrokes, const AnnotStrokes& newStrokes) {
    m_old = oldStrokes;
    m_new = newStrokes;
  }

 private:
  void Apply(const AnnotStrokes& strokes);
  AnnotStrokes m_old;
  AnnotStrokes m_new;
};
