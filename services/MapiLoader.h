// Finding the user's mail client and loading a Simple MAPI library: the mail clients registered
// under "SOFTWARE\Clients\Mail", Outlook's version and bitness from Windows Installer, and the
// process-wide record of the Simple MAPI library in use with the entry points of its two send
// functions. Every failure here is silent: no handle, false, an empty text or 0; the send entry
// points answer 0x80004005 when no library or function is there.
#pragma once
#include <windows.h>
#include <mapi.h>

#include <vector>

#include "classlib/CString.h"

// The wide records of Simple MAPI ("MAPISendMailW"): the layout of the 8-bit ones with wide texts.
struct MapiFileDescW {
  ULONG ulReserved;
  ULONG flFlags;
  ULONG nPosition;
  PWSTR lpszPathName;
  PWSTR lpszFileName;
  PVOID lpFileType;
};

struct MapiRecipDescW {
  ULONG ulReserved;
  ULONG ulRecipClass;
  PWSTR lpszName;
  PWSTR lpszAddress;
  ULONG ulEIDSize;
  PVOID lpEntryID;
};

struct MapiMessageW {
  ULONG ulReserved;
  PWSTR lpszSubject;
  PWSTR lpszNoteText;
  PWSTR lpszMessageType;
  PWSTR lpszDateReceived;
  PWSTR lpszConversationID;
  FLAGS flFlags;
  MapiRecipDescW* lpOriginator;
  ULONG nRecipCount;
  MapiRecipDescW* lpRecips;
  ULONG nFileCount;
  MapiFileDescW* lpFiles;
};

// What the send entry points answer when no library or no send function can be found.
const ULONG kMapiNoLibrary = 0x80004005;

// ---- mail clients ------------------------------------------------------------------------------------

// The clients registered with a library ("DllPath", "DllPathEx" or "MSIComponentID" not empty),
// in the registry's order.
std::vector<CString> ListMailClients();
bool IsKnownMailClient(const CString& name);
// The user's choice when it names a registered client, else the machine's default; may be empty.
CString DefaultMailClientName();
// Whether the client's library (or the system's "mapi32.dll") exports "MAPISendMailW".
bool ClientOffersUnicodeMapi(const CString& name);
bool SystemMapiOffersUnicode();
// Loads the client's library and makes it the library in use, releasing the one before.
HMODULE ActivateMailClient(const CString& name);

// ---- Outlook ----------------------------------------------------------------------------------------

// Outlook's program path for one Windows Installer component category; is64 tells whether the
// 64-bit program answered.
CString OutlookInstallPath(const wchar_t* component, bool* is64);
// The version of the last Outlook component that yields one; empty when none.
CString OutlookFileVersion();
// The part of a version text before its first ".", when it has at most two digits; else 0.
int MajorVersionOf(const CString& version);
int OutlookMajorVersion();
bool OutlookIs64Bit();
// "Microsoft Outlook" on 64-bit Windows whose bitness differs from this process's.
bool OutlookBitnessDiffers(const CString& clientName);

// ---- the Simple MAPI library in use -------------------------------------------------------------------

HMODULE MapiModuleHandle();
// With a handle: it becomes the library in use unless one already is (then the new one is
// unloaded). With none: the library in use is taken out and unloaded. Either way the cached send
// functions are looked up again at their next call.
void MapiInstallModule(HMODULE module);
void MapiReleaseModule();
// The library in use; when there is none, an Outlook MAPI library already loaded, else the
// default client's, else the system's, installed first.
HMODULE MapiAcquireModule();
HMODULE MapiLoadDefault();
HMODULE MapiLoadSystemMapi32();
HMODULE MapiLoadSystemStub();
// The library registered for the client (null: the machine's default client).
HMODULE MapiLoadClient(const wchar_t* name);
HMODULE MapiLoadClientFromComponent(HKEY client);
HMODULE MapiLoadClientFromDllPath(HKEY client);
// The path in a registry value (expanded when expandable) into buffer (260 characters); 0, or an
// error code (122 when the expansion does not fit).
LONG MapiReadPathValue(HKEY key, const wchar_t* value, wchar_t* buffer);
BOOL MapiComponentPath(LPCSTR component, LPCSTR qualifier, LPSTR buffer, DWORD size, BOOL install);

ULONG MapiSendMailAnsi(LHANDLE session, ULONG_PTR parent, MapiMessage* message, FLAGS flags, ULONG reserved);
ULONG MapiSendMailWide(LHANDLE session, ULONG_PTR parent, MapiMessageW* message, FLAGS flags, ULONG reserved);
