// Undo actions of page operations: deleting, inserting, moving, replacing, rotating and cropping
// pages. Page content is kept in page-handler clones of the core (DERIR_ClonePageHandler), which
// outlive the pages. Every undo and redo is announced to the page-event listeners with the same
// before and after broadcasts as the operation it reverts or repeats.
#pragma once
#include "document/UndoManager.h"

class IQndCore_PageHandlerClone;

// Also the base of the insert, move, replace and crop actions: a range of pages (first, count) of
// a document, and clones of their content made by Capture.
class CPagesDeleteUndoAction : public IQndEdt_UndoAction {
 public:
  CPagesDeleteUndoAction(IQndEdt_Document* document, int first, int count);

  void Release() override { delete this; }
  CString& GetName(CString& name) override;
  void Undo() override { RestoreRange(); }
  void Redo() override { RemoveRange(); }
  void OnDocumentEvent() override {}
  // Clones the content of the range's pages (dropping what was captured before).
  virtual void Capture();

  int GetCloneCount() const { return m_clones.GetSize(); }

 protected:
  ~CPagesDeleteUndoAction() override;
  // Clones of the listed pages (a page that cannot be got is skipped) into the array.
  void CaptureInto(CArray<IQndCore_PageHandlerClone*, IQndCore_PageHandlerClone*>& clones,
                   const CArray<int, int>& pages);
  static void DestroyClones(CArray<IQndCore_PageHandlerClone*, IQndCore_PageHandlerClone*>& clones);
  // Gives each listed page the clone of the same position; the pages written are added to written.
  void WriteClones(const CArray<IQndCore_PageHandlerClone*, IQndCore_PageHandlerClone*>& clones,
                   const CArray<int, int>& pages, CArray<int, int>& written);
  void RemoveRange();
  void RestoreRange();
  CArray<int, int> RangeList() const;

  CString m_strCaption;
  int m_nFirst;
  int m_nCount;
  IQndEdt_Document* m_pDocument;
  CArray<IQndCore_PageHandlerClone*, IQndCore_PageHandlerClone*> m_clones;
};

class CPagesInsertUndoAction final : public CPagesDeleteUndoAction {
 public:
  using CPagesDeleteUndoAction::CPagesDeleteUndoAction;
  void Undo() override { RemoveRange(); }
  void Redo() override { RestoreRange(); }
};

// A move of pages to the place before the page that had index target. Undo puts every moved page
// back where it was, whatever the list; redo moves the list again in one core call.
class CPagesMoveUndoAction final : public CPagesDeleteUndoAction {
 public:
  // The range first .. first + count - 1 is the moved list unless SetMovedPages gives it.
  CPagesMoveUndoAction(IQndEdt_Document* document, int target, int firstListed, int count);
  void SetMovedPages(const CArray<int, int>& pages) { m_moved.Copy(pages); }
  void Undo() override;
  void Redo() override;
  void Capture() override {}

 private:
  int m_nTarget;
  CArray<int, int> m_moved;
};

class CPagesReplaceUndoAction final : public CPagesDeleteUndoAction {
 public:
  using CPagesDeleteUndoAction::CPagesDeleteUndoAction;
  void Undo() override { WriteBack(m_clones); }
  void Redo() override { WriteBack(m_clonesAfter); }
  // The content after the replacement.
  void CaptureAfter();

 private:
  ~CPagesReplaceUndoAction() override;
  void WriteBack(const CArray<IQndCore_PageHandlerClone*, IQndCore_PageHandlerClone*>& clones);

  CArray<IQndCore_PageHandlerClone*, IQndCore_PageHandlerClone*> m_clonesAfter;
};

class CPageCropUndoAction final : public CPagesDeleteUndoAction {
 public:
  CPageCropUndoAction(IQndEdt_Document* document, const CArray<int, int>& pages);
  void Undo() override { WriteBack(m_clones); }
  void Redo() override { WriteBack(m_clonesAfter); }
  void Capture() override;
  void CaptureAfter();

 private:
  ~CPageCropUndoAction() override;
  void WriteBack(const CArray<IQndCore_PageHandlerClone*, IQndCore_PageHandlerClone*>& clones);

  CArray<int, int> m_pages;
  CArray<IQndCore_PageHandlerClone*, IQndCore_PageHandlerClone*> m_clonesAfter;
};

class CPageRotateUndoAction final : public IQndEdt_UndoAction {
 public:
  CPageRotateUndoAction(IQndEdt_Document* document, int page, int newRotation)
      : m_nNewRotation(newRotation), m_nPage(page), m_pDocument(document) {}

  void Release() override { delete this; }
  CString& GetName(CString& name) override;
  void Undo() override { Apply(m_nOldRotation); }
  void Redo() override { Apply(m_nNewRotation); }
  void OnDocumentEvent() override {}
  void SetOldRotation(int rotation) { m_nOldRotation = rotation; }
  int GetOldRotation() const { return m_nOldRotation; }

 private:
  ~CPageRotateUndoAction() override = default;
  void Apply(int rotation);

  int m_nNewRotation;
  int m_nOldRotation = 0;
  CString m_strCaption;
  int m_nPage;
  IQndEdt_Document* m_pDocument;
};
