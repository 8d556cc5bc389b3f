// Making the program the one that opens PDF files: a programmatic identifier with the program's
// icon and open command, the extension bound to it, and the shell told that associations changed.
// Everything is written under HKEY_CLASSES_ROOT, in exactly three keys: the extension's (its
// default value), "<ProgId>\DefaultIcon" and "<ProgId>\Shell\Open\Command". The program's
// "Unregister" flag removes them again. Rights are not checked: a key that cannot be created is
// skipped.
#pragma once
#include <windows.h>

// 0 when the ProgId or the extension is empty or no file exists at the program path; else the
// keys are written (as far as rights allow) and the result is 1.
int SetDefaultApplication(const wchar_t* progId, const wchar_t* extension, const wchar_t* programPath);
// The three keys, after the same checks; 1 whatever became of the individual writes.
int RegisterProgId(const wchar_t* progId, const wchar_t* extension, const wchar_t* programPath);
// 1 when "CurrentMajorVersionNumber" of the system's version key reads 8 or more, else 0.
int IsMajorVersionAbove7();
// The DWORD value, or 0 with *found 0 when the key or the value cannot be read.
DWORD ReadRegistryDword(HKEY root, const wchar_t* subkey, const wchar_t* valueName, int* found);
