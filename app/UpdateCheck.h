// The update check the main frame runs at most once a week: asks the maker's update manifest
// whether a newer version exists. Nonzero when one does, with the installer's URL, its MD5 text,
// the version and the size filled in.
#pragma once
#include "classlib/CString.h"

int CheckForUpdate(CString& url, CString& md5, CString& version, CString& size);
