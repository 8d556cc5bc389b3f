// Documents of the core: loading (with passwords), new documents, pages, permissions, the
// information strings; the page editor that inserts, deletes, moves, extracts, replaces, rotates
// and re-boxes pages; the creator that writes a document with or without new security; and the
// page-handler clones by which the editor's undo keeps page content.
#pragma once

#ifndef QNDCORE_API
#error "include qndcore/QndCore.h, which includes this header"
#endif

// A page's handler: the identity of one page of one document, as IQndCore_Page::GetHandler gives
// it. It stays the same for the page as long as the document's content lives (while it is open,
// and after it closed while a page or anything else handed out for it is held), also while the page
// is not in the document's page list (deleted). Opaque.
class IQndCore_PageHandler;
// A copy of a page's content and attributes made by DERIR_ClonePageHandler; it outlives the page
// and its document and is freed by DERIR_DestroyPageHandlerClone. Opaque.
class IQndCore_PageHandlerClone;
class IQndCore_BookmarkTree;
class IQndCore_PageDesign;

// Results of IQndCore_Document::Load.
#define QNDCORE_LOAD_OK 0
#define QNDCORE_LOAD_FILE_ERROR 1      // the file cannot be opened or read
#define QNDCORE_LOAD_FORMAT_ERROR 2    // not a PDF file the core can read
#define QNDCORE_LOAD_PASSWORD 3        // a password is needed, or the one set is wrong
#define QNDCORE_LOAD_HANDLER_ERROR 4   // encrypted with a method the core does not know

// Changes the pages of one document. Made by IQndCore_Document::GetPageEditor and freed by
// Release; once the document was closed or freed every operation answers 0 and changes nothing.
// Page indices are 0-based; lists are arrays of indices.
// Every operation answers nonzero when it changed the document and 0 when its arguments did not
// fit (nothing changes then). Pages handed out before keep their identity (their handler): a
// moved page is the same page at its new index, a deleted one stays valid but leaves the list.
class IQndCore_PageEditor {
 public:
  virtual void Release() = 0;
  // Copies of the source's listed pages (in list order), inserted before the page at index
  // (index = page count appends). The source may be this document.
  virtual int InsertPages(int index, IQndCore_Document* source, const int* pages, int count) = 0;
  virtual int DeletePages(int first, int count) = 0;
  // Moves the listed pages, in list order, to the place before the page that has index target
  // now (target = page count: to the end). So a page moved forward lands at target - 1 when it
  // came from before target, and a page at index 7 moved with target 2 lands at index 2; moving
  // it back is MovePages (8, {2}, 1).
  virtual int MovePages(int target, const int* pages, int count) = 0;
  // Copies of the listed pages appended to the target document.
  virtual int ExtractPages(const int* pages, int count, IQndCore_Document* target) = 0;
  // The count pages from index take the content and attributes of the source's listed pages, in
  // order (they stay the same pages to handlers). Listed pages beyond count are inserted after
  // them; replaced pages beyond the list are deleted.
  virtual int ReplacePages(int index, int count, IQndCore_Document* source, const int* pages, int pageCount) = 0;
  // The page's own rotation in quarter turns clockwise (0 to 3; other values are taken modulo 4).
  virtual int SetPageRotation(int page, int quarterTurns) = 0;
  // Box A is the page's media box, box B its crop box (page space, points; normalised).
  virtual int SetPageBoxA(int page, const QndCore_FloatRect* box) = 0;
  virtual int SetPageBoxB(int page, const QndCore_FloatRect* box) = 0;
  // Exchanges the pages at indices a and b.
  virtual int EditPagePair(int a, int b) = 0;

 protected:
  ~IQndCore_PageEditor() = default;  // freed through Release only
};

// A PDF document. Made by DERIR_NewDocument, closed with Close (0) and freed with
// DERIR_ReleaseDocument only.
//
// The core reads a file whole when it loads it and keeps the document in memory from then on, so
// the file on disk may be replaced while the document is open. Texts handed in and out are UTF-8.
//
// What is handed out for the document or its pages outlives its close (Close (0), a load of another
// file, DERIR_ReleaseDocument): pages, annotation lists, copies of page objects, text pages,
// structure analysers and bookmark trees each hold the content they read, and read it as before
// until they are released; the last of them frees it. Annotations, a page's own objects,
// paragraphs, bookmarks and fonts, which have no Release of their own, live as long as what
// handed them out. Only what names a place in the open document changes: a link or bookmark
// leads to no page of a closed document, which has none.
class IQndCore_Document {
 public:
  // mode 0: loads the file, replacing what the document held; a result QNDCORE_LOAD_*. A file
  //   that needs a password answers QNDCORE_LOAD_PASSWORD until SetPassword gave a right one.
  // mode 1: after this document was saved to path, continues on that file: the document keeps
  //   its objects, pages and handlers (pages handed out stay valid) and takes over the security
  //   the last save wrote. QNDCORE_LOAD_FILE_ERROR (and nothing changes) when the file cannot be
  //   read; a document that holds nothing loads the file as with mode 0.
  virtual int Load(const wchar_t* path, int mode) = 0;
  // The password for the next Load (mode 0); either the open or the permission password.
  virtual void SetPassword(const char* password) = 0;
  // Checks a password of the loaded document without changing anything: with asOwner nonzero,
  // 1 when it is the permission (owner) password, else 0; with asOwner 0, 1 when it opens the
  // document at all. length is in bytes; a negative length reads up to the first zero byte.
  virtual int CheckPassword(const char* password, int length, int asOwner) = 0;
  // mode 0: forgets the document: it holds no pages afterwards, while what was handed out stays
  // valid until released (see above). mode 1: lets go of the file before it is replaced by a save;
  // since the document lives in memory it stays as it is.
  virtual void Close(int mode) = 0;
  // A new document of pageCount (0 or more) empty pages of width x height points, replacing what
  // the document held; nonzero on success (a negative count or a size that is not positive fails).
  virtual int CreateNew(float width, float height, int pageCount) = 0;
  virtual int GetPageCount() = 0;
  // The page at index, or null. The caller releases it (IQndCore_Page::Release).
  virtual IQndCore_Page* GetPage(int index) = 0;
  // Displayed width and height (points) of the first count pages (or of all when fewer).
  virtual void GetPageSizes(int count, float* widths, float* heights) = 0;
  // The PDF permission word "P" of an encrypted document; -4 (everything) for a plain one.
  virtual int GetPermissions() = 0;
  // Nonzero when the document is not encrypted or was opened with its permission password.
  virtual int HasFullAccess() = 0;
  virtual int IsEncrypted() = 0;
  // Entries of the information dictionary as UTF-8, empty when missing; each text is valid until
  // the next of these calls on the document.
  virtual const char* GetTitle() = 0;
  virtual const char* GetAuthor() = 0;
  virtual const char* GetSubject() = 0;
  virtual const char* GetCreationDate() = 0;
  virtual const char* GetModDate() = 0;
  virtual const char* GetProducer() = 0;
  // Sets the modification date ("D:YYYYMMDDHHmmSS"), making an information dictionary when the
  // document has none; nonzero on success.
  virtual int SetModDate(const char* date) = 0;
  // A new page editor, or null without a loaded document.
  virtual IQndCore_PageEditor* GetPageEditor() = 0;
  // A font made in the document (qndcore/QndFont.h) from the installed font the record describes (its face name,
  // character set, weight, italic and pitch; height and width are not read): TrueType, or Type 0
  // for the CJK character sets 128, 129, 134 and 136, not embedded. vertical picks the vertical
  // CMap of a Type 0 font; translateName names a CJK font by its PostScript name instead of its
  // face name. Null without a loaded document or when the face has no outline metrics.
  virtual IQndCore_Font* LoadFont(const LOGFONTW* logFont, int vertical, int translateName) = 0;
  // One of the 14 standard fonts by name (the usual aliases accepted), with the single-byte
  // encoding of that number (1 WinAnsi, 2 MacRoman, 7 PDFDoc; 0, and always for Symbol and
  // ZapfDingbats, the font's own). Null for another name or without a loaded document.
  virtual IQndCore_Font* LoadStandardFont(const char* name, int encoding) = 0;
  // The document's outline (qndcore/QndBookmark.h) as a new tree the caller releases; null
  // without a loaded document. A document without an outline gives an empty tree.
  virtual IQndCore_BookmarkTree* GetBookmarkRoot() = 0;
  // The document's page-design object (qndcore/QndPageDesign.h), one per document, with one more
  // reference that the caller releases.
  virtual IQndCore_PageDesign* GetPageDesign() = 0;

 protected:
  ~IQndCore_Document() = default;  // freed through DERIR_ReleaseDocument only
};

// Writes a document to a file. Made by DERIR_NewCreator, freed by Release. A creator kept past its
// document's close or release writes nothing (SaveAs answers 0).
class IQndCore_Creator {
 public:
  virtual void Release() = 0;
  // Binds the creator to a document; flags 8 writes object streams and a cross-reference stream
  // (other bits are accepted and change nothing). Nonzero when the document holds something.
  virtual int Attach(IQndCore_Document* document, int flags) = 0;
  // The copy is written without encryption (the default keeps the document's own).
  virtual void RemoveSecurity() = 0;
  // The copy is encrypted with the standard handler: permissions as the PDF "P" word, the owner
  // (permission) and user (open) passwords in UTF-8 (null or empty: none; an empty owner password
  // lets the user password give every right), cipher 1 RC4 or 2 AES, keyLength 16 (128 bits) or
  // 32 (AES 256 bits; RC4 stays at 128), encryptMetadata 0 leaves the metadata stream readable
  // (AES only). Replaces an earlier RemoveSecurity or SetSecurity.
  virtual void SetSecurity(int permissions, const char* ownerPassword, const char* userPassword, int cipher,
                           int keyLength, int encryptMetadata) = 0;
  // Writes the attached document to path; nonzero on success. The file appears only when the
  // whole write succeeded: a failed or stopped write leaves what was at path untouched. Between
  // objects the core asks pause whether to yield; when it says so (or without a pause object) it
  // reports the percentage done to progress (range 0 to 100), and a cancel there stops the
  // write. Both objects may be null.
  virtual int SaveAs(const wchar_t* path, IQndCore_Pause* pause, IQndEdt_ProgressCallback* progress) = 0;

 protected:
  ~IQndCore_Creator() = default;  // freed through Release only
};

extern "C" {

// A new empty document, or null when the core is not loaded.
QNDCORE_API IQndCore_Document* DERIR_NewDocument(void);
// Frees a document (closing it first when needed); null is ignored.
QNDCORE_API void DERIR_ReleaseDocument(IQndCore_Document* document);
// A new creator, or null when the core is not loaded.
QNDCORE_API IQndCore_Creator* DERIR_NewCreator(void);

// A copy of the page's content and attributes (inherited ones included), or null for a null
// handler. It refers to the resources of the page's document: it can be copied into a page of that
// document as long as that page's handler is valid, and destroyed at any time.
QNDCORE_API IQndCore_PageHandlerClone* DERIR_ClonePageHandler(IQndCore_PageHandler* handler);
// Gives the page of handler the content and attributes held in clone (its place in the page list
// is unchanged); nonzero on success. A page of another document, or of the file a document loaded
// after the clone was made, takes nothing (0). The clone stays the caller's.
QNDCORE_API int DERIR_CopyPageHandler(IQndCore_PageHandler* handler, IQndCore_PageHandlerClone* clone);
QNDCORE_API void DERIR_DestroyPageHandlerClone(IQndCore_PageHandlerClone* clone);

}  // extern "C"
