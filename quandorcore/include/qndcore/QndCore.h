// QuandorCore: the PDF core the editor imports. The editor reaches it only through these plain
// functions (loaded with the DLL at start-up) and the interfaces of the objects they return.
//
// Call order and ownership:
// - PDF_LoadSDK once before any other call; PDF_UnLoadSDK once at exit, after which no object of
//   the core is used. Factories called while the core is not loaded return null. The crypto
//   helpers are plain functions and work at any time.
// - The first operation of every interface whose objects a caller frees is Release.
// - Objects handed out by another object (a child element, a page of a document) belong to it;
//   Release on them does nothing.
// - Objects made by a factory (elements, matrices, bitmaps, devices, render contexts, creators,
//   combiners) are freed by their Release, inside the core.
//
// Texts: names are 8-bit (UTF-8); attribute values are UTF-16 on the editor's side and UTF-8 in
// the XML the core writes and reads.
//
// Where callers name one operation two ways, this header keeps one name and lists the other here
// beside it; every caller uses the kept name: IQndCore_Page::AddImageObject (also called
// InsertImage), IQndCore_PageObject::GetId and SetId (GetTag, SetTag), IQndCore_PageObject::AsImage
// (IsImage).
#pragma once

#include <cstdint>

#if defined(_WIN32)
// First, so that the names Windows defines as macros (GetObject among them) stand for the same
// name in every declaration and call that follows.
#include <windows.h>
#endif

#if defined(_WIN32) && !defined(QNDCORE_STATIC)
#if defined(QNDCORE_BUILDING)
#define QNDCORE_API __declspec(dllexport)
#else
#define QNDCORE_API __declspec(dllimport)
#endif
#else
#define QNDCORE_API
#endif

// Objects of the core the editor refers to; their operations arrive with the subsystems that use
// them.
class IQndCore_Document;
class IQndCore_Page;
class IQndCore_PageHandler;
class IQndCore_Annot;
class IQndCore_AnnotList;
class IQndCore_PageObject;
class IQndCore_Font;
class IQndCore_TextPage;
class IQndCore_Viewer;
class IQndCore_Bitmap;
class IQndCore_Matrix;

// An XML element. Elements form trees: a root made by DERIR_NewXmlElement or
// DERIR_ParseXmlFromBuf owns its descendants, and releasing the root frees the whole tree.
// Reading a tree never changes it, so several threads may read one tree at the same time.
class IQndCore_XmlElement {
 public:
  // Frees a root and its tree; does nothing for an element inside a tree.
  virtual void Release() = 0;
  // The element's name (UTF-8), valid as long as the element.
  virtual const char* GetTagName() = 0;
  virtual int CountChildren() = 0;
  // The child at that position (0-based), owned by this element; null out of range.
  virtual IQndCore_XmlElement* GetChild(int index) = 0;
  // Appends a root element as the last child; the child's tree becomes part of this one (the
  // caller no longer releases it). Nonzero on success; an element already inside a tree, a null
  // element or an element added to itself is refused and stays the caller's.
  virtual int AddChild(IQndCore_XmlElement* child) = 0;
  virtual int HasAttr(const char* name) = 0;
  // Copies the value (UTF-16, ending in a zero) into buffer when it has room for the whole value
  // and its zero; returns the characters the value needs including the zero, 0 when the element
  // has no such attribute. A null buffer only asks for the size.
  virtual int GetAttrString(const char* name, wchar_t* buffer, int size) = 0;
  // Nonzero when the attribute exists and reads as a number; value untouched otherwise.
  virtual int GetAttrInt(const char* name, int* value) = 0;
  virtual int GetAttrFloat(const char* name, float* value) = 0;
  // An attribute set twice keeps its first position.
  virtual void SetAttrString(const char* name, const wchar_t* value) = 0;
  virtual void SetAttrInt(const char* name, int value) = 0;
  virtual void SetAttrFloat(const char* name, float value) = 0;
  // The element as an XML document in UTF-8. With a null buffer (or a negative size) returns the
  // number of bytes of the whole text; otherwise copies at most size bytes and returns how many.
  virtual int OutputToBuffer(char* buffer, int size) = 0;

 protected:
  ~IQndCore_XmlElement() = default;  // freed through Release only
};

extern "C" {

// Loads and unloads the core's process state. PDF_LoadSDK returns nonzero when the core is ready.
QNDCORE_API int PDF_LoadSDK(void);
QNDCORE_API void PDF_UnLoadSDK(void);

// A new root element named name; space is the element's name space and is not written. Null when
// the core is not loaded.
QNDCORE_API IQndCore_XmlElement* DERIR_NewXmlElement(const char* space, const char* name);
// The root element of the XML text in the buffer (it need not end in a zero), or null when the
// text does not parse, has a document type declaration (no DTD or entities of its own are taken),
// nests deeper than the core allows, or the core is not loaded.
QNDCORE_API IQndCore_XmlElement* DERIR_ParseXmlFromBuf(const void* data, int length);

// RC4 over the data in place (encrypting and decrypting are the same operation).
QNDCORE_API void DERIR_ArcFourCryptBlock(unsigned char* data, uint32_t length, const unsigned char* key,
                                         uint32_t keyLength);
QNDCORE_API void DERIR_MD5(const unsigned char* data, uint32_t length, unsigned char digest[16]);
QNDCORE_API void DERIR_SHA256(const unsigned char* data, uint32_t length, unsigned char digest[32]);

}  // extern "C"

// The other interfaces, each in its own header (included only from here, in this order).
#include "qndcore/QndMatrix.h"
#include "qndcore/QndPause.h"
#include "qndcore/QndTextPage.h"
#include "qndcore/QndPageObject.h"
#include "qndcore/QndPage.h"
#include "qndcore/QndProgress.h"
#include "qndcore/QndFont.h"
#include "qndcore/QndDocument.h"
#include "qndcore/QndParagraph.h"
#include "qndcore/QndRender.h"
#include "qndcore/QndViewer.h"
#include "qndcore/QndBookmark.h"
#include "qndcore/QndCombiner.h"
#include "qndcore/QndAnnot.h"
#include "qndcore/QndPageDesign.h"
#include "qndcore/QndSigner.h"
