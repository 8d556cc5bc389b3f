// A page of a core document, as the editor sees it: size, boxes, rotation, parsing, the bracket
// around rendering, its text and its annotations.
#pragma once

#ifndef QNDCORE_API
#error "include qndcore/QndCore.h, which includes this header"
#endif

// Pages come from their document (IQndCore_Document::GetPage). A caller that took a page releases
// it when done; the page stays valid until every taker has released it, also after its document
// was closed or freed: it holds the document's content it reads (a print session's cached pages
// draw after the view closed the document). What the page hands out (annotation lists, text pages,
// objects and their copies) does the same.
//
// Sizes are in points (1/72 inch), as displayed: the crop box with the page's own rotation
// applied, so a page turned by a quarter reports its height as width.
//
// Rotation is counted in quarter turns clockwise, 0 to 3 (a page with /Rotate 90 answers 1).
// Callers that think in degrees multiply by 90; every caller reads quarter turns: the crop
// preview and the print layout (which adds it to a placement's quarter turns) alike.
class IQndCore_SignatureObject;

class IQndCore_Page {
 public:
  virtual void Release() = 0;

  // Parses the page's content into objects. Damaged content keeps what parsed before the damage.
  // Nonzero when the page is parsed afterwards; parsing a parsed page does nothing.
  virtual int Parse() = 0;
  virtual int IsParsed() = 0;

  virtual float GetWidth() = 0;
  virtual float GetHeight() = 0;
  virtual int GetRotation() = 0;
  // The page's user unit: the length of one page unit in points (1.0 unless the page says
  // otherwise).
  virtual float GetUnitFactor() = 0;
  // The boxes as the file gives them (inherited values included), normalised. GetMediaBox always
  // gives a box (the letter-size default when the file has none or a degenerate one) and answers
  // nonzero. GetCropBox gives the crop box and answers nonzero when the page has one, else an
  // empty rectangle (all zero) and 0.
  virtual int GetMediaBox(QndCore_FloatRect* rect) = 0;
  virtual int GetCropBox(QndCore_FloatRect* rect) = 0;

  // Fills matrix with the page-to-device transform that shows the page's visible area in the
  // device rectangle (x, y, width, height) (pixels, y downwards), after the page's own rotation
  // and then rotate further quarter turns clockwise. The page is stretched to the rectangle.
  virtual void GetDisplayMatrix(IQndCore_Matrix* matrix, int x, int y, int width, int height, int rotate) = 0;

  // Nonzero when drawing the page needs transparency: a transparency group, constant alpha below
  // one, a soft mask or a blend mode other than Normal, in the page, its forms, patterns or
  // annotation appearances.
  virtual int HasTransparency() = 0;

  // A bracket around one or more renders: PrepareRender parses the page when needed and keeps
  // what renders share (decoded images, glyph outlines) until the matching FinishRender. Pairs
  // may nest. Rendering without the bracket works too; it only shares less.
  virtual int PrepareRender() = 0;
  virtual void FinishRender() = 0;

  // The page's identity in its document (IQndCore_PageHandler, qndcore/QndDocument.h): equal for
  // every IQndCore_Page of the same page.
  virtual IQndCore_PageHandler* GetHandler() = 0;
  // A new text page of this page (qndcore/QndTextPage.h), to Load before use; the caller releases
  // it. Null when the core cannot read the page's text.
  virtual IQndCore_TextPage* GetTextPage() = 0;
  // A new list of the page's annotations (qndcore/QndAnnot.h) the caller releases; null when the
  // page has no document.
  virtual IQndCore_AnnotList* GetAnnotList() = 0;

  // The page's content objects (qndcore/QndPageObject.h) in painting order, index 0 the lowest.
  // The page is parsed when needed. Objects handed out stay the page's (see IQndCore_PageObject).
  virtual int GetObjectCount() = 0;
  virtual IQndCore_PageObject* GetObject(int index) = 0;
  // The object's index, -1 when it is not on the page.
  virtual int GetObjectIndex(IQndCore_PageObject* object) = 0;
  // The topmost object whose box holds the page point, or null.
  virtual IQndCore_PageObject* GetObjectAt(float x, float y) = 0;
  // Puts an object that is on no page (a copy, or one removed from this page) before the object at
  // index (index = count, or beyond, puts it on top); the page holds it from then on. Nonzero on
  // success; an object of another document or already on a page is refused.
  virtual int InsertObject(int index, IQndCore_PageObject* object) = 0;
  // Takes the object off the page; it stays valid (owned by the page) so that it can go back.
  virtual int RemoveObject(IQndCore_PageObject* object) = 0;
  // Moves the object to index in the list (clamped to the list).
  virtual int MoveObjectTo(IQndCore_PageObject* object, int index) = 0;
  virtual int BringToFront(IQndCore_PageObject* object) = 0;
  virtual int SendToBack(IQndCore_PageObject* object) = 0;
  // A new image object on top of the page from a picture file (BMP, PNG, JPEG, TIFF, GIF), drawn
  // into the rectangle (x, y, width, height) in points with the opacity (0 to 255); the picture's
  // transparency becomes a soft mask. Null when the file cannot be read. (The editor's document
  // view calls this InsertImage.)
  virtual IQndCore_PageObject* AddImageObject(const wchar_t* path, float x, float y, float width, float height,
                                              float opacity) = 0;
  // Replaces the picture of an image object with a picture file, keeping its place, size, clip and
  // index: the old object leaves the page and a new one takes its place. The new object, or null
  // (nothing changed) when the file cannot be read or the object is no image of this page.
  virtual IQndCore_PageObject* ReplaceImage(IQndCore_PageObject* object, const wchar_t* path) = 0;
  // Writes the page's objects back into its content when they were changed through the object list,
  // a paragraph or an object since the content was last written; a page nobody changed is left as
  // it is. Resources the new content no longer names are dropped from the page's own resources;
  // the fonts made for typed text are embedded as subsets of the glyphs used. Nonzero on success.
  virtual int GenerateContent() = 0;

  // Placed signatures (IQndCore_Signer::PlaceSignature, qndcore/QndSigner.h): the topmost one
  // whose box holds the point, or null; and its removal from the page's content (nonzero when it
  // was on this page).
  virtual IQndCore_SignatureObject* GetSignatureAt(float x, float y) = 0;
  virtual int RemoveSignature(IQndCore_SignatureObject* signature) = 0;

 protected:
  ~IQndCore_Page() = default;  // freed through Release only
};
