// Placed signatures: a saved signature (a one-page PDF document) stamped onto a page as a form
// XObject of the page's content, and the making of such a document from a picture.
#pragma once

#ifndef QNDCORE_API
#error "include qndcore/QndCore.h, which includes this header"
#endif

// A signature placed on a page: a form object of the page's content. It belongs to its page and
// stays valid as long as the page, also after it was removed from the page.
// Coordinates are page space.
class IQndCore_SignatureObject {
 public:
  // The signature's box on the page; nonzero when it has one.
  virtual int GetRect(QndCore_FloatRect* rect) = 0;
  // Applies the matrix after the signature's own placement (a move or a resize).
  virtual void Transform(IQndCore_Matrix* matrix) = 0;
  // The page object that draws the signature: IQndCore_Page::InsertObject puts a removed
  // signature back (undo).
  virtual IQndCore_PageObject* GetPageObject() = 0;

 protected:
  ~IQndCore_SignatureObject() = default;
};

// Made by DERIR_CreateSigner, freed by Release.
class IQndCore_Signer {
 public:
  virtual void Release() = 0;
  // Stamps page 0 of the signature document onto the page, fitted to the rectangle with its
  // lower-left corner at (x, y), width x height points; the page's content is written anew at the
  // next GenerateContent. Null when either document cannot give its page.
  virtual IQndCore_SignatureObject* PlaceSignature(IQndCore_Page* page, float x, float y, int width, int height,
                                                   IQndCore_Document* signature) = 0;
  // Makes the new, empty document a one-page document showing the picture (JPEG, PNG, BMP, TIFF):
  // the page is the picture's size at 96 pixels per inch. Nonzero on success; 0 when the picture
  // does not load or the document is not empty.
  virtual int CreateSignatureDocument(const wchar_t* imagePath, IQndCore_Document* document) = 0;

 protected:
  ~IQndCore_Signer() = default;
};

extern "C" QNDCORE_API IQndCore_Signer* DERIR_CreateSigner(void);
