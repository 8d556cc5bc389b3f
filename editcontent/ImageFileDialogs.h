// The file dialogs of the content editor and the image panel: choosing a picture to place or to
// replace an image with, choosing where to export one, and showing an exported file in Explorer.
// Tests put their own chooser in place of the dialogs (the dialogs are the system's).
#pragma once
#include "classlib/CString.h"

namespace editcontent {

// The open dialog's filter of the image commands' own texts (text 34088).
CString PlaceImageFilter();
// The filter of the export and replace dialogs.
extern const wchar_t kExportFilter[];

// An open-file dialog (default extension "jpg", no file name, the filter); the chosen path, empty
// when cancelled.
CString AskOpenImageFile(const CString& filter);
// The save dialog of the export: file name "ExportImg.jpg", overwrite prompt.
CString AskExportImageFile();
// Explorer opens the file's folder with the file selected (through the shared shell launch, which
// quotes the path), when the path's last "." follows its first character.
void RevealInExplorer(const CString& path);

// Replaces the dialogs (open = 1 for an open dialog, 0 for the save dialog); null puts them back.
using FileChooser = CString (*)(int open, const CString& filter);
void SetFileChooserForTests(FileChooser chooser);

}  // namespace editcontent

class IQndCore_PageObject;
class IQndEdt_Document;
class IQndEdt_ViewPage;

namespace editcontent {
// Tells the user that the picture file could not be read and that nothing was placed.
void ShowImageNotRead(const CString& path);
// Writes the image object's picture to the path (its format by the extension) and shows the file
// in Explorer; a failed write (a file already there stays as it was) is said instead.
void ExportAndReveal(IQndCore_PageObject* object, const CString& path);
// Whether the document may be changed: with the modify right, or once its owner password was
// given on request; otherwise the user is told it is protected.
bool MayModify(IQndEdt_Document* doc);
// Tells the user why an edit of a paragraph's text does nothing: the language service's text of the
// string (one of the content editor's IDS_TEXT_FIXED, IDS_TEXT_RIGHT_TO_LEFT, IDS_TYPED_RIGHT_TO_LEFT,
// IDS_TEXT_NOT_READ).
void ShowTextRefused(UINT id);
// Writes the page's changed objects into its content (IQndCore_Page::GenerateContent); where the
// core refuses, since a part of the content it cannot read would be lost, the user is told that
// the page keeps its content. False then.
bool WriteContentBack(IQndEdt_ViewPage* page);
}  // namespace editcontent
