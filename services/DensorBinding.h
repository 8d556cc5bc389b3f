// The compression library is bound to the program for loading on first use: its functions are
// delay-loaded imports, and the library file is found and loaded when the first one is called.
// The loader takes it from the program's own folder by its full path, never from a search.
#pragma once
#include "classlib/CString.h"

// Loads "Densor.dll" from the program's folder (once per process). False when it cannot be
// loaded: no library function may be called then, since a failed delay load cannot be caught.
bool LoadCompressionLibrary();

// The program's folder as the compression front end names paths in it: the program file's path up
// to and including its last backslash.
CString ProgramFolderPath();
