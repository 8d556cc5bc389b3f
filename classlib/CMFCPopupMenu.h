// How the program's pop-up menus open: the menu animation and menu shadows the user chose in the
// toolbar customisation dialog (CMFCToolBarsCustomizeDialog), kept in the application's profile
// ("Customization" section) and applied to every menu opened through TrackPopupMenu below.
#pragma once
#include <windows.h>

class CMFCPopupMenu {
 public:
  enum ANIMATION_TYPE { NO_ANIMATION = 0, UNFOLD, SLIDE, FADE, SYSTEM_DEFAULT_ANIMATION };

  static ANIMATION_TYPE GetAnimationType();
  static void SetAnimationType(ANIMATION_TYPE type);
  static BOOL AreMenuShadowsEnabled();
  static void EnableMenuShadows(BOOL bEnable);

  // ::TrackPopupMenu with the chosen animation in place of the flags' own animation bits, and the
  // menu window's shadow as chosen.
  static BOOL TrackPopupMenu(HMENU hMenu, UINT nFlags, int x, int y, HWND hWndOwner);
};
