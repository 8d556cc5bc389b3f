// The undo step of a page-design run (watermark, background, header and footer or Bates numbers
// added or removed): the content of every page the run changed, before and after, kept in
// page-handler clones of the core.
#pragma once
#include "classlib/CArray.h"
#include "classlib/CString.h"
#include "document/UndoManager.h"

class IQndCore_PageHandlerClone;
class IQndEdt_Document;

class CPageDesignUndoAction final : public IQndEdt_UndoAction {
 public:
  CPageDesignUndoAction(IQndEdt_Document* document, const CString& caption);

  void Release() override { delete this; }
  CString& GetName(CString& name) override;
  void Undo() override { WriteBack(m_before); }
  void Redo() override { WriteBack(m_after); }

  // Around the change of one page: its content before, then after.
  void CaptureBefore(int page);
  void CaptureAfter(int page);
  // Forgets the last page captured (it did not change).
  void DropLast();
  int GetPageCount() const { return m_pages.GetSize(); }

 private:
  ~CPageDesignUndoAction() override;
  void WriteBack(const CArray<IQndCore_PageHandlerClone*, IQndCore_PageHandlerClone*>& clones);
  IQndCore_PageHandlerClone* Clone(int page);

  IQndEdt_Document* m_pDocument;
  CString m_strCaption;
  CArray<int, int> m_pages;
  CArray<IQndCore_PageHandlerClone*, IQndCore_PageHandlerClone*> m_before;
  CArray<IQndCore_PageHandlerClone*, IQndCore_PageHandlerClone*> m_after;
};
