// The bookmarks (the outline) of a document: reading the tree, inserting, moving, renaming and
// removing bookmarks, and their destinations.
#pragma once

#ifndef QNDCORE_API
#error "include qndcore/QndCore.h, which includes this header"
#endif

#include <cstdint>

// A place in a document: six 32-bit values in this order. kind is a destination kind of the
// viewer (QNDCORE_DEST_*, qndcore/QndViewer.h); left and top are page points (NaN: keep that
// coordinate), zoom is the viewer's scale (1.0 is 100 %; 0 keeps the zoom).
struct QndCore_Destination {
  int32_t page;  // 0-based index in the document's page list; -1 when it names no page there
  int32_t kind;
  float left;
  float top;
  float zoom;
  float reserved;  // 0
};

// One bookmark. Handed out by IQndCore_BookmarkTree and freed by Release; several bookmarks may
// stand for the same outline item (operations compare items, not bookmarks). A bookmark stays
// valid after its item was removed from the tree, after the tree was released and after the
// document closed: it holds the outline it reads. Texts are UTF-8.
class IQndCore_Bookmark {
 public:
  virtual void Release() = 0;
  // The title, valid until the next GetTitle on this bookmark.
  virtual const char* GetTitle() = 0;
  virtual void SetTitle(const char* title) = 0;
  // Where the bookmark leads in document, from its destination or its go-to action (named
  // destinations looked up); nonzero when it leads to a page of the document.
  virtual int GetDestination(QndCore_Destination* destination, IQndCore_Document* document) = 0;
  // Makes the bookmark lead to the page of document at left, top and zoom (an XYZ destination),
  // replacing its destination and action. Nonzero when the page exists.
  virtual int SetDestination(QndCore_Destination destination, IQndCore_Document* document) = 0;
  // The page index alone; nonzero when the bookmark leads to a page of the document.
  virtual int GetDestPageIndex(int* index, IQndCore_Document* document) = 0;

 protected:
  ~IQndCore_Bookmark() = default;  // freed through Release only
};

// The outline of one document, made by IQndCore_Document::GetBookmarkRoot and freed by Release;
// it holds the document's outline, so it may be used after the document closed. The tree holds
// what of the file's outline is sound: an item met a second time (a cycle, or one shared by two
// parents) ends its list of siblings there, items deeper than QNDCORE_MAX_BOOKMARK_DEPTH levels are
// left out, and at most QNDCORE_MAX_BOOKMARKS items are read. Every change is written into the
// document at once; the document's outline then holds exactly the tree (a damaged outline is
// written sound).
// Parents and siblings are bookmarks of this tree; null stands for the top level (parent) or for
// "first" (previous sibling).
#define QNDCORE_MAX_BOOKMARK_DEPTH 32
#define QNDCORE_MAX_BOOKMARKS 100000
class IQndCore_BookmarkTree {
 public:
  virtual void Release() = 0;
  // The first child of the bookmark (the first top-level bookmark for null), or null; a new
  // bookmark the caller releases.
  virtual IQndCore_Bookmark* GetFirstChild(IQndCore_Bookmark* parent) = 0;
  virtual IQndCore_Bookmark* GetNextSibling(IQndCore_Bookmark* bookmark) = 0;
  // A new bookmark titled title under parent, right after previous (which must be a child of
  // parent) or, without one, as the parent's last child. Null when parent or previous is not in
  // the tree or the tree is full.
  virtual IQndCore_Bookmark* InsertBookmark(const char* title, IQndCore_Bookmark* parent,
                                            IQndCore_Bookmark* previous) = 0;
  // Moves the bookmark with its descendants under parent, right after previous (as the parent's
  // last child without one). Nonzero when moved; a move under the bookmark itself or one of its
  // descendants, or after a bookmark that is not the parent's child, changes nothing.
  virtual int MoveBookmark(IQndCore_Bookmark* bookmark, IQndCore_Bookmark* parent, IQndCore_Bookmark* previous) = 0;
  // Takes the bookmark and its descendants out of the tree; nonzero when it was in it.
  virtual int RemoveBookmark(IQndCore_Bookmark* bookmark) = 0;

 protected:
  ~IQndCore_BookmarkTree() = default;  // freed through Release only
};
