// The document tab bar in the main window's caption: one tab per open document, between the Home
// tab and the settings buttons, with an add button after the last tab. It is not a window: the
// main frame owns it, gives it its area, forwards non-client mouse input to it in window
// coordinates and paints it into the caption. Selecting a tab activates its document's frame, a
// tab's close button closes the document, the add button opens the new-file menu and a right
// click the tab menu.
#pragma once
#include "classlib/CArray.h"
#include "classlib/CRect.h"
#include "classlib/CString.h"

class CChildFrame;
class CDC;
class CFont;
class CSkinWidget;
class CWnd;
class IQndCore_Bitmap;
namespace Gdiplus {
class Graphics;
}

// The white shape of a selected tab (the Home tab's too): straight sides from one pixel below the
// rectangle up to rounded top corners of 8 pixels.
void FillTabShape(Gdiplus::Graphics* pGraphics, const CRect& rect);

class CDocTab {
 public:
  enum State { kNormal = 0, kHover = 1, kSelected = 2 };

  CRect rect;
  CRect closeRect;  // set when the tab is drawn
  int state = kNormal;
  CChildFrame* window = nullptr;
  int closeHover = 0;
  CString text;
  IQndCore_Bitmap* closeIcon = nullptr;  // the bar's
  CFont* font = nullptr;
  int closePending = 0;  // from the frame's WM_CLOSE until its WM_DESTROY
};

class CDocTabBar {
 public:
  CDocTabBar();
  ~CDocTabBar();  // deletes the tabs, the close icon and the add button

  void SetOwner(CWnd* pOwner) { m_pOwner = pOwner; }
  void SetFont(CFont* pFont) { m_pFont = pFont; }
  void SetTabSize(int maxWidth, int height) {
    m_nMaxTabWidth = maxWidth;
    m_nTabHeight = height;
  }
  // Loads the close icon and makes the add button; without "Tab_Close.pdf" neither exists.
  void Init();
  void SetArea(int x, int y, int width, int height);
  CRect GetArea() const { return CRect(m_nAreaX, m_nAreaY, m_nAreaX + m_nAreaWidth, m_nAreaY + m_nAreaHeight); }
  BOOL PtInArea(CPoint point) const { return GetArea().PtInRect(point); }
  CRect GetBounds() const { return m_bounds; }

  // A selected tab for the frame (the Home tab without one), the others normal.
  void AddTab(CChildFrame* pFrame);
  void Layout();
  void Draw(CDC* pDC);

  int GetCount() const { return m_tabs.GetSize(); }
  CDocTab* GetAt(int index) const { return index >= 0 && index < m_tabs.GetSize() ? m_tabs[index] : nullptr; }
  CDocTab* GetSelectedTab() const;
  int FindTab(CChildFrame* pFrame) const;
  void SelectByWindow(CChildFrame* pFrame);
  void ClearSelection();
  BOOL IsOnCloseButton(CPoint point) const;
  // The add button shows, and so takes the pointer, only while there is a tab.
  BOOL IsOnAddButton(CPoint point) const;
  int GetContextTab() const { return m_nContextTab; }
  CSkinWidget* GetAddButton() const { return m_pAddButton; }

  void OnMouseMove(CPoint point);
  void OnMouseLeave();
  void OnLButton(CPoint point, int up);
  void OnRButtonDown(CPoint point);
  // "Close this tab": the tab last right-clicked.
  void CloseContextTab();
  // The selected tab's document closes as by its close button (Ctrl+W).
  void CloseSelectedTab();
  // A frame destroyed outside the bar's own closing: its tab goes; the home page shows when none
  // is left.
  void OnFrameDestroyed(CChildFrame* pFrame);

 private:
  // Sends WM_CLOSE to the tab's frame; false when the close was cancelled (the flag is cleared).
  bool CloseTab(CDocTab* tab);
  // After the tab's frame closed: the tab goes; when it was the shown one (shown), its neighbour
  // is shown and marked.
  void FinishClose(CDocTab* tab, bool shown);
  // The tab before the one at index, else the one after it; null for none.
  CDocTab* Neighbour(int index) const;
  int FindTabIndex(const CDocTab* tab) const;
  void RemoveTab(CDocTab* tab);
  void DrawTab(CDC* pDC, CDocTab* tab);
  void RepaintOwner();
  void ShowFrameOf(CDocTab* tab);

  CArray<CDocTab*, CDocTab*> m_tabs;
  CRect m_bounds;
  int m_nMaxTabWidth = 300;
  int m_nTabHeight = 36;
  int m_nAreaX = 140, m_nAreaY = 1, m_nAreaWidth = 1200, m_nAreaHeight = 33;
  IQndCore_Bitmap* m_pCloseIcon = nullptr;
  CSkinWidget* m_pAddButton = nullptr;
  CWnd* m_pOwner = nullptr;
  CFont* m_pFont = nullptr;
  int m_nContextTab = -1;
  // The tab the bar is closing, while its frame's WM_CLOSE runs.
  CDocTab* m_pClosing = nullptr;
};
