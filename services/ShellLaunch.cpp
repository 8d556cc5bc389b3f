#include "services/ShellLaunch.h"

#include <windows.h>
#include <shellapi.h>

namespace {

ExplorerStartHook g_hook = nullptr;

void StartExplorer(const CString& parameters) {
  if (g_hook != nullptr) {
    g_hook(parameters);
    return;
  }
  ::ShellExecuteW(nullptr, L"open", L"Explorer.exe", parameters, nullptr, SW_SHOWNORMAL);
}

// Quoted: Explorer would cut a path with blanks at the first one.
CString Quoted(const CString& path) { return L"\"" + path + L"\""; }

}  // namespace

void ShowFolderInExplorer(const CString& folder) { StartExplorer(Quoted(folder)); }

void ShowFileInExplorer(const CString& path) { StartExplorer(L"/select," + Quoted(path)); }

void SetExplorerStartHook(ExplorerStartHook hook) { g_hook = hook; }
