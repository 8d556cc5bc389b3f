// The lock that makes the core usable from two threads at once: the interface thread, which
// renders, edits and saves, and one reader (the editor's text search), which takes pages, parses
// them and reads their text. Whatever reads or changes a document's objects and pages, or the
// process-wide font, glyph and codec services beneath them (shared by every document), holds it;
// the objects a caller owns alone (a loaded text page and its search, a bitmap, a matrix) need
// it not. It is recursive: an operation that holds it may call others that take it.
#pragma once

#include <mutex>

namespace qndcore {

std::recursive_mutex& CoreMutex();

class CoreGuard {
 public:
  CoreGuard() : m_lock(CoreMutex()) {}

 private:
  std::lock_guard<std::recursive_mutex> m_lock;
};

}  // namespace qndcore
