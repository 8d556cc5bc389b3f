// CDocument: the data of one open file, shown by one or more views. It knows its template, title
// and path, keeps the class library's modified flag, asks to save before closing, and deletes
// itself when its last view goes (m_bAutoDelete).
#pragma once
#include "classlib/CCmdTarget.h"
#include "classlib/CPtrList.h"
#include "classlib/CString.h"

class CDocument : public CCmdTarget {
  DECLARE_DYNAMIC(CDocument)

 public:
  CDocument();
  ~CDocument() override;

  const CString& GetTitle() const { return m_strTitle; }
  virtual void SetTitle(LPCWSTR lpszTitle);
  const CString& GetPathName() const { return m_strPathName; }
  // The full path; the title becomes its file name. With bAddToMRU it joins the recent-file list.
  virtual void SetPathName(LPCWSTR lpszPathName, BOOL bAddToMRU = TRUE);
  CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

  virtual BOOL IsModified() { return m_bModified; }
  virtual void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }

  void AddView(CView* pView);
  void RemoveView(CView* pView);
  POSITION GetFirstViewPosition() const { return m_viewList.GetHeadPosition(); }
  CView* GetNextView(POSITION& pos) const { return static_cast<CView*>(m_viewList.GetNext(pos)); }
  void UpdateAllViews(CView* pSender, LPARAM lHint = 0, CObject* pHint = nullptr);
  virtual void UpdateFrameCounts();

  virtual void DeleteContents();
  virtual BOOL OnNewDocument();
  // The class library's open: the file must open for reading (shared against writing).
  virtual BOOL OnOpenDocument(LPCWSTR lpszPathName);
  virtual BOOL OnSaveDocument(LPCWSTR lpszPathName);
  // Destroys every frame showing the document, then the document itself when it auto-deletes.
  virtual void OnCloseDocument();
  // Asks to save a modified document: FALSE when the user cancels or saving failed.
  virtual BOOL SaveModified();
  virtual BOOL CanCloseFrame(CFrameWnd* pFrame);
  virtual void PreCloseFrame(CFrameWnd* pFrame);
  virtual BOOL DoSave(LPCWSTR lpszPathName, BOOL bReplace = TRUE);
  virtual BOOL DoFileSave();
  virtual void OnChangedViewList();

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  BOOL m_bAutoDelete = TRUE;

 protected:
  afx_msg void OnFileClose();
  afx_msg void OnFileSave();
  afx_msg void OnFileSaveAs();

  CString m_strTitle;
  CString m_strPathName;
  CDocTemplate* m_pDocTemplate = nullptr;
  CPtrList m_viewList;
  BOOL m_bModified = FALSE;

 private:
  friend class CDocTemplate;

  DECLARE_MESSAGE_MAP()
};
