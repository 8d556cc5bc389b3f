// The program's entry point: hands control to the application object.
#include "classlib/AfxGlobals.h"
#include "classlib/CWinApp.h"

int AfxWinMain(HINSTANCE hInstance, LPWSTR lpCmdLine, int nCmdShow) {
  CWinApp* pApp = AfxGetApp();
  if (pApp == nullptr) return -1;
  pApp->SetCurrentHandles(hInstance, lpCmdLine, nCmdShow);
  if (!pApp->InitApplication()) return pApp->ExitInstance();
  // A failed start-up still runs ExitInstance, so it must tolerate every step that did not happen.
  if (!pApp->InitInstance()) return pApp->ExitInstance();
  return pApp->Run();
}

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR lpCmdLine, int nCmdShow) {
  return AfxWinMain(hInstance, lpCmdLine, nCmdShow);
}
