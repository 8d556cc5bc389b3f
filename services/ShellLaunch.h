// Showing files and folders in Explorer, as the program does wherever it wrote something the user
// may want to find (compression, export, conversion, splitting, images): "Explorer.exe" started
// through the shell with the verb "open" in a normal window, the path always quoted. Every path
// handed to Explorer goes through here.
#pragma once
#include "classlib/CString.h"

// Explorer on the folder.
void ShowFolderInExplorer(const CString& folder);
// Explorer on the file's folder with the file selected.
void ShowFileInExplorer(const CString& path);

// A replacement for the start, for tests: it gets Explorer's parameters and nothing is started.
// Null restores the real start.
typedef void (*ExplorerStartHook)(const wchar_t* parameters);
void SetExplorerStartHook(ExplorerStartHook hook);
