// Library entry of Densor: it does nothing and reports success. The process-wide state is made
// when the library is loaded (static objects) and by ZQSHRINK_InitEnv.
#ifdef _WIN32
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
#endif
