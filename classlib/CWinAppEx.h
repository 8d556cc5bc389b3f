// CWinAppEx: the extended application object with its context-menu, keyboard and tooltip managers,
// which frames reach through the application, and the state-loading hook PreLoadState that the
// main frame triggers when it has been created.
#pragma once
#include "classlib/CWinApp.h"
#include "classlib/CWnd.h"

class CFrameWnd;

// Named pop-up menus from the program's resources, shown on request.
class CContextMenuManager {
 public:
  CContextMenuManager();
  ~CContextMenuManager();
  BOOL AddMenu(LPCWSTR lpszName, UINT uiMenuResId);
  // The resource id of the menu registered under the name; 0 when none.
  UINT GetMenuByName(LPCWSTR lpszName) const;
  // Shows pop-up 0 of the registered menu at the screen point; commands go to pWndOwner.
  BOOL ShowPopupMenu(UINT uiMenuResId, int x, int y, CWnd* pWndOwner);

 private:
  CArray<CString, const CString&> m_names;
  CArray<UINT, UINT> m_ids;
};

class CKeyboardManager {
 public:
  CKeyboardManager();
  ~CKeyboardManager();
};

#define AFX_TOOLTIP_TYPE_ALL 0xFFFF

class CMFCToolTipInfo {
 public:
  BOOL m_bBoldLabel = TRUE;
  BOOL m_bDrawDescription = TRUE;
  BOOL m_bDrawIcon = TRUE;
  BOOL m_bRoundedCorners = FALSE;
  BOOL m_bDrawSeparator = FALSE;
  BOOL m_bVislManagerTheme = FALSE;
  int m_nMaxDescrWidth = 200;
  COLORREF m_clrFill = static_cast<COLORREF>(-1);
  COLORREF m_clrFillGradient = static_cast<COLORREF>(-1);
  COLORREF m_clrText = static_cast<COLORREF>(-1);
  COLORREF m_clrBorder = static_cast<COLORREF>(-1);
};

// The class library's tooltip control; CTooltipManager creates tooltips of the registered class.
class CMFCToolTipCtrl : public CWnd {
  DECLARE_DYNCREATE(CMFCToolTipCtrl)

 public:
  CMFCToolTipCtrl();
  ~CMFCToolTipCtrl() override;
};

class CTooltipManager {
 public:
  CTooltipManager();
  ~CTooltipManager();
  // Tooltip class and parameters for the types in nTypes (AFX_TOOLTIP_TYPE_ALL: every type).
  void SetTooltipParams(UINT nTypes, CRuntimeClass* pRTC = nullptr, CMFCToolTipInfo* pParams = nullptr);
  CRuntimeClass* GetTooltipClass(UINT nType) const;
  const CMFCToolTipInfo* GetTooltipParams(UINT nType) const;

 private:
  static const int kTypes = 16;
  CRuntimeClass* m_classes[kTypes] = {};
  CMFCToolTipInfo m_params[kTypes];
  bool m_set[kTypes] = {};
};

class CWinAppEx : public CWinApp {
  DECLARE_DYNAMIC(CWinAppEx)

 public:
  explicit CWinAppEx(BOOL bResourceSmartUpdate = FALSE);
  ~CWinAppEx() override;

  BOOL InitContextMenuManager();
  BOOL InitKeyboardManager();
  BOOL InitTooltipManager();
  CContextMenuManager* GetContextMenuManager() { return m_pContextMenuManager; }
  CKeyboardManager* GetKeyboardManager() { return m_pKeyboardManager; }
  CTooltipManager* GetTooltipManager() { return m_pTooltipManager; }

  void EnableTaskbarInteraction(BOOL bEnable = TRUE) { m_bTaskbarInteraction = bEnable; }
  BOOL IsTaskbarInteractionEnabled() const { return m_bTaskbarInteraction; }
  BOOL IsResourceSmartUpdate() const { return m_bResourceSmartUpdate; }

  // Called once by the main frame after it was created; runs PreLoadState.
  virtual BOOL LoadState(CFrameWnd* pFrame);
  virtual void PreLoadState();

  int ExitInstance() override;

 private:
  BOOL m_bResourceSmartUpdate;
  BOOL m_bTaskbarInteraction = FALSE;
  BOOL m_bStateLoaded = FALSE;
  CContextMenuManager* m_pContextMenuManager = nullptr;
  CKeyboardManager* m_pKeyboardManager = nullptr;
  CTooltipManager* m_pTooltipManager = nullptr;
};
