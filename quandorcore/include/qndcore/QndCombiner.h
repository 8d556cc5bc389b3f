// The combiner: PDF files and image files put together, in the order they are added, into one new
// document. Each file is read when it is added and its pages go into the result at once, so
// nothing of it is held afterwards and a file that cannot be read changes nothing.
#pragma once

#ifndef QNDCORE_API
#error "include qndcore/QndCore.h, which includes this header"
#endif

// Made by DERIR_NewPDFCombinner, freed by Release (which also frees a result that was not taken).
class IQndCore_Combiner {
 public:
  virtual void Release() = 0;
  // The resolution (dots per inch, horizontally and vertically) at which images added from now on
  // become pages: a picture of w x h pixels gives a page of w * 72 / x by h * 72 / y points.
  // 96 by 96 until set; values below 1 are ignored.
  virtual void SetImageResolution(int x, int y) = 0;
  // Appends the pages of a PDF file (opened with the password, UTF-8, when one is given), or one
  // page showing an image file (BMP, JPEG, PNG, GIF, TIFF; the first picture of a file with
  // several). name is the title of the file's bookmark (see Combine); it may be null or empty.
  // Nonzero when the pages were added; 0 when the file is missing, damaged, needs another
  // password, or is neither a PDF nor an image the core reads; nothing is added then.
  virtual int AddFile(const wchar_t* path, const wchar_t* name, const char* password) = 0;
  // Finishes the result. With withBookmarks nonzero every added file that has a name gets a
  // top-level bookmark with that title, leading to its first page. Nonzero when the result holds
  // at least one page.
  virtual int Combine(int withBookmarks) = 0;
  // The result after Combine, owned by the combiner (freed with it); null without pages.
  virtual IQndCore_Document* GetDocument() = 0;
  // The result after Combine, handed over: the caller frees it with DERIR_ReleaseDocument. Null
  // without pages (or when it was taken already).
  virtual IQndCore_Document* TakeDocument() = 0;

 protected:
  ~IQndCore_Combiner() = default;  // freed through Release only
};

extern "C" {

// A new combiner with an empty result, or null when the core is not loaded.
QNDCORE_API IQndCore_Combiner* DERIR_NewPDFCombinner(void);

}  // extern "C"
