// The signature page of the task panel: the saved signatures of the user's signature folder as
// thumbnails from top to bottom, with a "New Signature" button below them. A click hands the
// signature to the place-signature tool and makes the tool current; the context menu removes a
// signature and its file; the button opens the New Signature dialog. At most three signatures
// are kept: the button is disabled while three are listed.
#pragma once
#include "classlib/CArray.h"
#include "classlib/CGdiObject.h"
#include "classlib/CString.h"
#include "classlib/CView.h"
#include "ui/SkinWidget.h"

class IQndCore_Bitmap;
class CQuandorDoc;

struct CSignatureEntry {
  CString path;
  CRect rect;
  IQndCore_Bitmap* thumbnail = nullptr;
};

// The rounded "New Signature" button.
class CSignatureButton : public CSkinWidget {
 public:
  void Draw(Gdiplus::Graphics* pGraphics, CDC* pDC, IQndCore_WindowsDevice* pDevice) override;
  int m_bRounded = 1;
  int m_bSecond = 1;
};

class CQndEdt_PlaceSignView : public CView {
  DECLARE_DYNCREATE(CQndEdt_PlaceSignView)

 public:
  static const int kMaxSignatures = 3;
  CQndEdt_PlaceSignView();
  ~CQndEdt_PlaceSignView() override;

  void SetDocument(CQuandorDoc* document) { m_pDocument = document; }
  void AddSignatureFile(const wchar_t* path, int select);
  int GetEntryCount() const { return m_entries.GetSize(); }
  const CSignatureEntry* GetEntry(int index) const { return m_entries[index]; }
  int GetSelectedIndex() const { return m_nSelected; }
  CSkinWidget* GetNewButton() const;
  // Removes the entry and deletes its file.
  void RemoveEntry(int index);
  void OnDraw(CDC* pDC) override;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnNewSignature();
  DECLARE_MESSAGE_MAP()

 private:
  void Layout();
  void UpdateButton();
  int HitEntry(CPoint point) const;

  int m_nTracking = 0;
  CFont m_font;
  CArray<CSignatureEntry*, CSignatureEntry*> m_entries;
  CSignatureEntry* m_pHovered = nullptr;
  int m_nSelected = -1;
  CQuandorDoc* m_pDocument = nullptr;
  CSkinWidgetGroup* m_pButtons = nullptr;
  CSkinWidget* m_pHoveredWidget = nullptr;
};
