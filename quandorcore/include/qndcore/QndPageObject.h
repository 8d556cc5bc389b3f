// Objects of a page's content (text, paths, images, shadings, forms) as the content editor sees
// them: type, box, identity, geometry changes, copies and their XML form for the clipboard.
#pragma once

#ifndef QNDCORE_API
#error "include qndcore/QndCore.h, which includes this header"
#endif

class IQndCore_Image;
class IQndCore_ImageObject;
class IQndCore_PathObject;
class IQndCore_Page;
class IQndCore_XmlElement;

// Type codes of GetType.
#define QNDCORE_PAGEOBJ_TEXT 1
#define QNDCORE_PAGEOBJ_PATH 2
#define QNDCORE_PAGEOBJ_IMAGE 3
#define QNDCORE_PAGEOBJ_SHADING 4
#define QNDCORE_PAGEOBJ_FORM 5

// An object on a page (handed out by the page's object list, IQndCore_Page::GetObject and the
// others) belongs to the page and stays valid as long as the page (which its document holds until
// it closes): also after it was removed from the list, so that an undo step can put it back. A
// copy made by Clone or by DERIR_NewPageObjectFromXML is the caller's until it is inserted into a
// page (IQndCore_Page::InsertObject hands it over); one never inserted is freed by Destroy. A copy
// holds what it shows (fonts, images), so that it may be kept past its page and its document's
// close (the clipboard's copy).
//
// Coordinates are page space (points, y upwards). Other names the editor uses for these
// operations: GetTag is GetId, SetTag is SetId, IsImage is AsImage() != null.
class IQndCore_PageObject {
 public:
  // Does nothing: objects belong to their page (see Destroy for copies).
  virtual void Release() = 0;
  virtual int GetType() = 0;
  // The object's box in page space.
  virtual void GetBBox(QndCore_FloatRect* box) = 0;
  // An identifier the editor gives the object (0 until one is set); copies keep it.
  virtual int GetId() = 0;
  virtual void SetId(int id) = 0;
  // Moves the object by (dx, dy) points.
  virtual void Translate(float dx, float dy) = 0;
  // Applies the matrix (a, b, c, d, e, f as IQndCore_Matrix holds them) after the object's own
  // placement; a null matrix changes nothing.
  virtual void Transform(IQndCore_Matrix* matrix) = 0;
  // Turns the object about the centre of its box; positive degrees turn counter-clockwise.
  virtual void Rotate(float degrees) = 0;
  // A copy the caller owns (see above); null when it cannot be made.
  virtual IQndCore_PageObject* Clone() = 0;
  // Takes the content and placement of another object of the same type (a copy made by Clone);
  // nonzero on success, 0 and nothing changed for another type.
  virtual int CopyFrom(IQndCore_PageObject* other) = 0;
  // Frees a copy that no page holds; does nothing for an object of a page.
  virtual void Destroy() = 0;
  // The object as an XML element ("PageObject") the caller releases, or null for objects that have
  // no XML form (forms and shadings). Images carry their pixels inside the element; the temporary
  // path the editor hands over is not used, so nothing outside the element is needed to read it.
  virtual IQndCore_XmlElement* ExportXml(const wchar_t* tempPath) = 0;
  // Nonzero for objects that rectangle selection and "select all" leave out: the page-design
  // stamps (marked content of type Artifact with a pagination subtype).
  virtual int IsSelectionExcluded() = 0;
  virtual IQndCore_ImageObject* AsImage() = 0;
  virtual IQndCore_PathObject* AsPath() = 0;
  // The picture of an image object (owned by the object, valid as long as it), null for others.
  virtual IQndCore_Image* GetImage() = 0;

 protected:
  ~IQndCore_PageObject() = default;
};

// The picture an image object shows.
class IQndCore_Image {
 public:
  // Does nothing: the picture belongs to its object.
  virtual void Release() = 0;
  // The picture's own size in pixels (0 when it cannot be decoded).
  virtual int GetWidth() = 0;
  virtual int GetHeight() = 0;
  // The picture (with its mask as alpha) resampled to width x height, a format 2 bitmap the caller
  // releases; null when it cannot be decoded or the size is below 1.
  virtual IQndCore_Bitmap* GetBitmap(int width, int height) = 0;

 protected:
  ~IQndCore_Image() = default;
};

// An image object. Its interface is the object itself (AsImage returns the same object).
class IQndCore_ImageObject : public IQndCore_PageObject {
 public:
  // Clips the image to the rectangle (page space), replacing an earlier clip of the object.
  virtual void SetClipRect(float left, float bottom, float right, float top) = 0;
  // Writes the image's pixels at their own resolution to the file; the extension picks the format:
  // ".png" (with transparency), ".bmp", ".tif"/".tiff", else JPEG. Nonzero on success; the file
  // appears only when the whole write succeeded.
  virtual int SaveToFile(const wchar_t* path) = 0;

 protected:
  ~IQndCore_ImageObject() = default;
};

// A path object (vector drawing). It has no operations beyond those of every object.
class IQndCore_PathObject : public IQndCore_PageObject {
 protected:
  ~IQndCore_PathObject() = default;
};

extern "C" {
// A new object from the XML form ExportXml writes, placed with its box's top-left corner at
// (x, y) on the page's document, for the caller to insert; null when the element is not such an
// object, breaks the limits (64 MiB of image data, 100,000 path points or characters), or the core
// is not loaded. The element is untrusted input: nothing it names outside itself is read.
QNDCORE_API IQndCore_PageObject* DERIR_NewPageObjectFromXML(IQndCore_XmlElement* element, IQndCore_Page* page,
                                                            float x, float y);
}
