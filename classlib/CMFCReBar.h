// CBasePane: a control bar that a frame lays out along one of its edges; the frame asks it for its
// size (CalcFixedLayout) instead of taking its window's size. CMFCReBar: a bar that holds bands,
// each a child window stretched across the bar's width, stacked from the top.
#pragma once
#include "classlib/CArray.h"
#include "classlib/CWnd.h"

class CBasePane : public CWnd {
  DECLARE_DYNAMIC(CBasePane)

 public:
  CBasePane();
  ~CBasePane() override;

  // The size the bar wants: its window's size unless a class knows better.
  virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
  // The sides on which the bar may dock (CBRS_ALIGN_*).
  void EnableDocking(DWORD dwAlignment) { m_dwDockAlignment = dwAlignment; }
  DWORD GetEnabledAlignment() const { return m_dwDockAlignment; }

 private:
  DWORD m_dwDockAlignment = 0;
};

class CMFCReBar : public CBasePane {
  DECLARE_DYNAMIC(CMFCReBar)

 public:
  CMFCReBar();
  ~CMFCReBar() override;

  // A child bar of the frame. dwCtrlStyle (RBS_*) is kept for the bands' look and changes nothing
  // here.
  BOOL Create(CWnd* pParentWnd, DWORD dwCtrlStyle = 0x400 /* RBS_BANDBORDERS */,
              DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CBRS_TOP,
              UINT nID = AFX_IDW_REBAR);
  // Adds the window as the next band; text, bitmap and band style (RBBS_*) are kept and change
  // nothing here. The window becomes the bar's child.
  BOOL AddBar(CWnd* pBar, LPCWSTR pszText = nullptr, CBitmap* pbmp = nullptr, DWORD dwStyle = 0);
  int GetBandCount() const { return m_bands.GetSize(); }
  CWnd* GetBand(int index) const { return index >= 0 && index < m_bands.GetSize() ? m_bands[index] : nullptr; }
  // The bands' heights, stacked.
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;

 protected:
  afx_msg void OnSize(UINT nType, int cx, int cy);

 private:
  void LayoutBands(int cx);

  CArray<CWnd*, CWnd*> m_bands;
  DWORD m_dwCtrlStyle = 0;

  DECLARE_MESSAGE_MAP()
};
