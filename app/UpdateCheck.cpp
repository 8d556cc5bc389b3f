#include "app/UpdateCheck.h"

// The program has no update service yet: no check finds an update, so no prompt follows.
int CheckForUpdate(CString&, CString&, CString&, CString&) { return 0; }
