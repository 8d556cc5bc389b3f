// Named presets of the page-design dialogs: one XML file per preset in a folder of its own per
// dialog under the user's roaming application data ("Quandor\PageDesign\<word>"), listed in the
// dialog's "Saved:" list (entry 0 "[None specified]", each further entry owning a heap text with its
// file's path), saved under a name from CSaveArtSettingDlg and read back through the core's XML
// element. A preset file is untrusted input: the core parses it with its limits, and the dialogs
// clamp what they read.
#pragma once
#include "classlib/CString.h"

class CComboBox;
class CWnd;
class IQndCore_XmlElement;

// The preset folder of a dialog (not made here); empty when the application data folder is not
// known.
CString PresetFolder(LPCWSTR word);
// Fills the list (entry 0 and the presets found) and selects entry 0; "Delete" is disabled.
void FillPresetList(CComboBox* pList, CWnd* pDeleteButton, LPCWSTR word);
// Frees the path texts of the list's entries.
void FreePresetList(CComboBox* pList);
// The path text of an entry, or null (entry 0, or one whose file was never made).
const CString* PresetPathOf(CComboBox* pList, int index);

// The first part of saving: the name dialog, the replace question, the folder and the file made
// empty. The list's entry of the name is selected and given the file's path. Returns the path to
// write, or an empty text when saving stops.
CString BeginSavePreset(CWnd* pOwner, CComboBox* pList, CWnd* pDeleteButton, LPCWSTR word);
// Writes the element to the preset file (the element stays the caller's).
bool WritePresetFile(const CString& path, IQndCore_XmlElement* element);
// Asks and deletes the selected preset's file and entry; the dialog's settings stay.
void DeleteSelectedPreset(CWnd* pOwner, CComboBox* pList, CWnd* pDeleteButton);
// The selected preset's element (the caller releases it), or null for entry 0 or a file that
// cannot be read or parsed. "Delete" follows the selection.
IQndCore_XmlElement* ReadSelectedPreset(CComboBox* pList, CWnd* pDeleteButton);

// Attributes of a preset element; what is missing, no number or absurdly large (floats beyond a
// million) gives the fallback. Flags are read as written, integers or floats ("1", "1.0").
CString PresetText(IQndCore_XmlElement* e, const char* name);
int PresetInt(IQndCore_XmlElement* e, const char* name, int fallback);
float PresetFloat(IQndCore_XmlElement* e, const char* name, float fallback);
int PresetFlag(IQndCore_XmlElement* e, const char* name, int fallback);

// A secret kept in a preset file: protected for the current user by the system's data protection
// (never in the clear), and back. Unprotect gives an empty text for what it cannot open (another
// user's or another machine's preset).
CString ProtectForPreset(const CStringA& secret);
CStringA UnprotectFromPreset(const CString& stored);
