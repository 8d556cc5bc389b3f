// The toolbar customisation dialog, a modeless window owned by its frame that deletes itself when
// closed. Its Commands page lists the commands of the menus it is given, by category (the menus'
// pop-up names, and "All Commands"), with the frame's description of the chosen one
// (CFrameWnd::GetMessageString). Its Toolbars page lists the frame's bars (its panes, by their
// window texts) with their "Show text labels" choice, which none of the bars this library has
// offers. Its Options page sets how the program's pop-up menus open (animation and shadows,
// CMFCPopupMenu). The flags say which of these options it offers and whether it has a Help
// button. The commands list and the description draw each text in the dialog's font, or where that
// lacks some of its characters (language names in their own scripts, say), in an installed font
// that has them.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "classlib/CDialog.h"
#include "classlib/CString.h"

#define AFX_CUSTOMIZE_MENU_SHADOWS 0x0001
#define AFX_CUSTOMIZE_TEXT_LABELS 0x0002
#define AFX_CUSTOMIZE_MENU_ANIMATIONS 0x0004
#define AFX_CUSTOMIZE_NOHELP 0x0008

class CDialogTemplate;
class CFrameWnd;

class CMFCToolBarsCustomizeDialog : public CDialog {
  DECLARE_DYNAMIC(CMFCToolBarsCustomizeDialog)

 public:
  // Control ids of the dialog.
  enum {
    kTabs = 1000,
    kCategories = 1001,
    kCommands = 1002,
    kDescription = 1003,
    kToolbars = 1011,
    kTextLabels = 1012,
    kMenuShadows = 1021,
    kAnimations = 1022,
  };

  // bAutoSetFromMenus: the frame's own menu (when it has one) fills the Commands page too.
  explicit CMFCToolBarsCustomizeDialog(CFrameWnd* pWndParentFrame, BOOL bAutoSetFromMenus = FALSE,
                                       UINT uiFlags = AFX_CUSTOMIZE_MENU_SHADOWS | AFX_CUSTOMIZE_TEXT_LABELS |
                                                      AFX_CUSTOMIZE_MENU_ANIMATIONS | AFX_CUSTOMIZE_NOHELP);
  ~CMFCToolBarsCustomizeDialog() override;

  // Adds the commands of a menu resource, or of a menu (the caller keeps it), by category.
  BOOL AddMenu(UINT uiMenuResId);
  BOOL AddMenu(HMENU hMenu);
  // Opens the dialog as a modeless window owned by the frame.
  virtual BOOL Create();

  struct Command {
    UINT id;
    CString text;
  };
  struct Category {
    CString name;
    std::vector<Command> commands;
  };
  const std::vector<Category>& GetCategories() const { return m_categories; }

  BOOL OnInitDialog() override;

  // The dialog of the frame that is open, or null.
  static CMFCToolBarsCustomizeDialog* FindOpen(CFrameWnd* pFrame);
  // The font a text is drawn in: the dialog's when it has every character, else the installed face
  // with the fewest missing (the dialog keeps the font).
  HFONT FontForText(const CString& text);

 protected:
  void OnCancel() override;
  void PostNcDestroy() override;
  afx_msg void OnTabChanged(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnCategoryChanged();
  afx_msg void OnCommandChanged();
  afx_msg void OnMenuShadows();
  afx_msg void OnAnimationChanged();
  afx_msg LRESULT OnDrawItem(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 private:
  void AddCommands(Category& category, HMENU menu);
  void FillToolbars();
  void ShowPage(int page);
  const std::vector<Command>* CommandsOfCategory(int index) const;

  CFrameWnd* m_pFrame;
  UINT m_uiFlags;
  std::vector<Category> m_categories;
  std::vector<Command> m_all;
  std::vector<int> m_pages;  // the page of each tab: 0 commands, 1 toolbars, 2 options
  std::unique_ptr<CDialogTemplate> m_template;
  std::vector<std::wstring> m_faces;         // installed faces, enumerated on first need
  std::map<std::wstring, HFONT> m_fonts;     // owned, by face
};
