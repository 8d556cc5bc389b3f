// Small pictures stored as PDF files (skin icons and the like), rendered through the core into
// bitmaps of a requested pixel size that hosts draw with IQndCore_WindowsDevice::DrawBitmap.
#pragma once

class IQndCore_Bitmap;
class IQndCore_Document;

// Page 0 of the file fitted to width x height (the page's aspect ratio is not kept) on white; a new
// bitmap that the caller frees with Release, or null when the file does not load (missing, damaged
// or protected by an open password). The file is opened and parsed on every call.
IQndCore_Bitmap* RenderPdfIconToDib(const wchar_t* path, int width, int height);

// The loaded document of an icon file, or null (the document released) when it does not load.
// The caller closes and releases it with CloseIconDocument.
IQndCore_Document* OpenIconDocument(const wchar_t* path);
void CloseIconDocument(IQndCore_Document* doc);
// One page of an open icon document rendered as RenderPdfIconToDib does; null when the page or
// the bitmap cannot be had.
IQndCore_Bitmap* RenderIconPage(IQndCore_Document* doc, int index, int width, int height);
