/*
 * Keeps two menu settings, the opening animation and the shadow, as integers in the application's
 * profile, and applies them each time a menu is opened through TrackPopupMenu. The animation
 * choice replaces the animation bits in the flags passed to ::TrackPopupMenu. The shadow cannot be
 * passed that way, so a thread-local hook on window creation edits the menu window class's
 * drop-shadow style just before the system creates the menu window. The hook is installed only for
 * the duration of one ::TrackPopupMenu call and then removed.
 */
#include "classlib/CMFCPopupMenu.h"

#include "classlib/AfxGlobals.h"
#include "classlib/CWinApp.h"

namespace {

const wchar_t kSection[] = L"Customization";

// Without an application object nothing is read and the fallback is returned; WriteSetting then
// writes nothing either.
int ReadSetting(LPCWSTR name, int fallback) {
  CWinApp* app = AfxGetApp();
  return app != nullptr ? static_cast<int>(app->GetProfileInt(kSection, name, fallback)) : fallback;
}

void WriteSetting(LPCWSTR name, int value) {
  if (CWinApp* app = AfxGetApp()) app->WriteProfileInt(kSection, name, value);
}

// The shadow choice reaches the menu window as its class's drop-shadow style, set when the
// system creates the window (the class is the system's "#32768").
thread_local HHOOK g_shadowHook = nullptr;
// Set from the profile before every tracked menu, and read by the hook.
thread_local BOOL g_shadows = TRUE;

// HCBT_CREATEWND arrives before the window is created, so the class style is already in place when
// the menu window is built. Changing a class style affects every window of that class created
// later in the process, not only this one.
LRESULT CALLBACK MenuCreationHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) {
    HWND window = reinterpret_cast<HWND>(wParam);
    // 16 characters are enough for the class name compared below; a longer name will not match.
    wchar_t cls[16] = {};
    if (::GetClassNameW(window, cls, 16) > 0 && wcscmp(cls, L"#32768") == 0) {
      ULONG_PTR style = ::GetClassLongPtrW(window, GCL_STYLE);
      ULONG_PTR wanted = g_shadows ? (style | CS_DROPSHADOW) : (style & ~static_cast<ULONG_PTR>(CS_DROPSHADOW));
      // The class is written only when the bit actually has to change.
      if (wanted != style) ::SetClassLongPtrW(window, GCL_STYLE, static_cast<LONG_PTR>(wanted));
    }
  }
  // Every event, matched or not, is passed on to the next hook.
  return ::CallNextHookEx(g_shadowHook, code, wParam, lParam);
}

}  // namespace

CMFCPopupMenu::ANIMATION_TYPE CMFCPopupMenu::GetAnimationType() {
  // An out-of-range stored value, such as 7, falls back to SYSTEM_DEFAULT_ANIMATION.
  int type = ReadSetting(L"MenuAnimation", SYSTEM_DEFAULT_ANIMATION);
  return type >= NO_ANIMATION && type <= SYSTEM_DEFAULT_ANIMATION ? static_cast<ANIMATION_TYPE>(type)
                                                                   : SYSTEM_DEFAULT_ANIMATION;
}

void CMFCPopupMenu::SetAnimationType(ANIMATION_TYPE type) { WriteSetting(L"MenuAnimation", type); }
BOOL CMFCPopupMenu::AreMenuShadowsEnabled() { return ReadSetting(L"MenuShadows", TRUE) != 0; }
void CMFCPopupMenu::EnableMenuShadows(BOOL bEnable) { WriteSetting(L"MenuShadows", bEnable ? 1 : 0); }

BOOL CMFCPopupMenu::TrackPopupMenu(HMENU hMenu, UINT nFlags, int x, int y, HWND hWndOwner) {
  // The full set of animation bits, cleared before the chosen ones are added, so the caller's own
  // animation bits never mix with the choice.
  const UINT animation = TPM_HORPOSANIMATION | TPM_HORNEGANIMATION | TPM_VERPOSANIMATION | TPM_VERNEGANIMATION |
                         TPM_NOANIMATION;
  switch (GetAnimationType()) {
    case NO_ANIMATION: nFlags = (nFlags & ~animation) | TPM_NOANIMATION; break;
    case UNFOLD: nFlags = (nFlags & ~animation) | TPM_HORPOSANIMATION | TPM_VERPOSANIMATION; break;
    case SLIDE: nFlags = (nFlags & ~animation) | TPM_VERPOSANIMATION; break;
    case FADE: nFlags &= ~animation; break;  // the system's fade, when it fades menus
    case SYSTEM_DEFAULT_ANIMATION: break;
  }
  // Read before the hook is installed; the hook only looks at the flag.
  g_shadows = AreMenuShadowsEnabled();
  // Saved and restored afterwards, so a menu tracked while another is tracking on the same thread
  // hands the outer hook handle back when it returns.
  HHOOK outer = g_shadowHook;
  g_shadowHook = ::SetWindowsHookExW(WH_CBT, &MenuCreationHook, nullptr, ::GetCurrentThreadId());
  BOOL result = ::TrackPopupMenu(hMenu, nFlags, x, y, 0, hWndOwner, nullptr);
  // If the hook could not be installed, the menu still opens, just without the shadow change.
  if (g_shadowHook != nullptr) ::UnhookWindowsHookEx(g_shadowHook);
  g_shadowHook = outer;
  return result;
}
