// The application's events: listener removal and the synchronous broadcasts. Every broadcast
// walks its list in registration order; it walks a copy taken at its start, so a listener that
// joins or leaves during the walk cannot make it read past the list's end.
#include "annotations/IQndEdt_DocEventListener.h"
#include "app/IQndEdt_EventListeners.h"
#include "app/QuandorApp.h"
#include "editcontent/IQndEdt_TextFormatSink.h"

namespace {
// Calls call once for each entry in a copy of list. A listener removed during the walk is still
// called in this broadcast, and one added during it is first called in the next.
template <typename L, typename F>
void Broadcast(const CPtrArray& list, F call) {
  CPtrArray snapshot;
  snapshot.Copy(list);
  for (int i = 0; i < snapshot.GetSize(); ++i) {
    // Null entries in the list are skipped.
    if (L* listener = static_cast<L*>(snapshot[i])) call(listener);
  }
}
}  // namespace

// Removes only the first matching entry. A listener added twice needs two removals, and an entry
// that is not in the list leaves it unchanged.
void CQuandorApp::RemoveFirst(CPtrArray& list, void* entry) {
  for (int i = 0; i < list.GetSize(); ++i) {
    if (list[i] == entry) {
      list.RemoveAt(i);
      return;
    }
  }
}

// Each removal works on its own list; removing a listener from the wrong list does nothing.
void CQuandorApp::RemovePageEventListener(IQndEdt_PageEventListener* l) { RemoveFirst(m_lists[kPageListeners], l); }
void CQuandorApp::RemoveViewEventListener(IQndEdt_ViewEventListener* l) { RemoveFirst(m_lists[kViewListeners], l); }
void CQuandorApp::RemoveDocEventListener(IQndEdt_DocEventListener* l) { RemoveFirst(m_lists[kDocListeners], l); }

// Sends the new current page to each view listener.
void CQuandorApp::NotifyCurrentPageChanged(int page) {
  Broadcast<IQndEdt_ViewEventListener>(m_lists[kViewListeners], [&](IQndEdt_ViewEventListener* l) {
    l->OnCurrentPageChanged(page);
  });
}

// The same pages array, passed by reference, goes to every view listener. A listener that changes
// it changes what the listeners after it see.
void CQuandorApp::NotifyPagesContentChanged(IQndEdt_Document* doc, CArray<int, int>& pages) {
  Broadcast<IQndEdt_ViewEventListener>(m_lists[kViewListeners], [&](IQndEdt_ViewEventListener* l) {
    l->OnPagesContentChanged(doc, pages);
  });
}

// Defines one CQuandorApp::Notify method with the parameter list PARAMS, which calls On with ARGS
// on each page listener. PARAMS and ARGS are given in parentheses and must match by name.
#define QND_PAGE_BROADCAST(Notify, On, PARAMS, ARGS)                                               \
  void CQuandorApp::Notify PARAMS {                                                               \
    Broadcast<IQndEdt_PageEventListener>(m_lists[kPageListeners],                                 \
                                         [&](IQndEdt_PageEventListener* l) { l->On ARGS; });      \
  }

// Most notices come in pairs: the Before one is sent ahead of the change and the plain one after
// it.
QND_PAGE_BROADCAST(NotifyBeforePagesInserted, OnBeforePagesInserted, (IQndEdt_Document* d, int i, int n), (d, i, n))
QND_PAGE_BROADCAST(NotifyPagesInserted, OnPagesInserted, (IQndEdt_Document* d, int i, int n), (d, i, n))
QND_PAGE_BROADCAST(NotifyBeforePagesDeleted, OnBeforePagesDeleted, (IQndEdt_Document* d, int i, int n), (d, i, n))
QND_PAGE_BROADCAST(NotifyPagesDeleted, OnPagesDeleted, (IQndEdt_Document* d, int i, int n), (d, i, n))
QND_PAGE_BROADCAST(NotifyBeforePagesReplaced, OnBeforePagesReplaced,
                   (IQndEdt_Document* d, int i, IQndCore_Document* s, CArray<int, int>& p), (d, i, s, p))
QND_PAGE_BROADCAST(NotifyPagesReplaced, OnPagesReplaced,
                   (IQndEdt_Document* d, int i, IQndCore_Document* s, CArray<int, int>& p), (d, i, s, p))
QND_PAGE_BROADCAST(NotifyBeforePagePairEdited, OnBeforePagePairEdited, (IQndEdt_Document* d, int a, int b), (d, a, b))
QND_PAGE_BROADCAST(NotifyPagePairEdited, OnPagePairEdited, (IQndEdt_Document* d, int a, int b), (d, a, b))
QND_PAGE_BROADCAST(NotifyBeforePageRotated, OnBeforePageRotated, (IQndEdt_Document* d, int p, int q), (d, p, q))
QND_PAGE_BROADCAST(NotifyPageRotated, OnPageRotated, (IQndEdt_Document* d, int p, int q), (d, p, q))
QND_PAGE_BROADCAST(NotifyBeforePageBoxesChanged, OnBeforePageBoxesChanged,
                   (IQndEdt_Document* d, int p, const CFloatRect* a, const CFloatRect* b), (d, p, a, b))
QND_PAGE_BROADCAST(NotifyPageBoxesChanged, OnPageBoxesChanged,
                   (IQndEdt_Document* d, int p, const CFloatRect* a, const CFloatRect* b), (d, p, a, b))
QND_PAGE_BROADCAST(NotifyBeforePagesExtracted, OnBeforePagesExtracted,
                   (IQndEdt_Document* d, CArray<int, int>& p, IQndCore_Document* t), (d, p, t))
QND_PAGE_BROADCAST(NotifyPagesExtracted, OnPagesExtracted,
                   (IQndEdt_Document* d, CArray<int, int>& p, IQndCore_Document* t), (d, p, t))
QND_PAGE_BROADCAST(NotifyBeforeContentChanged, OnBeforeContentChanged, (IQndEdt_Document* d, int a, int b), (d, a, b))
QND_PAGE_BROADCAST(NotifyContentChanged, OnContentChanged, (IQndEdt_Document* d, int a, int b), (d, a, b))
QND_PAGE_BROADCAST(NotifyBeforePagesMoved, OnBeforePagesMoved, (IQndEdt_Document* d, int t, CArray<int, int>& p),
                   (d, t, p))
QND_PAGE_BROADCAST(NotifyPagesMoved, OnPagesMoved, (IQndEdt_Document* d, int t, CArray<int, int>& p), (d, t, p))
QND_PAGE_BROADCAST(NotifyPageNotice, OnPageNotice, (IQndEdt_Document* d, int a, int b, int c, int e), (d, a, b, c, e))

#undef QND_PAGE_BROADCAST

#define QND_DOC_BROADCAST(Notify, On)                                                              \
  void CQuandorApp::Notify(IQndEdt_Document* doc) {                                               \
    Broadcast<IQndEdt_DocEventListener>(m_lists[kDocListeners],                                   \
                                        [&](IQndEdt_DocEventListener* l) { l->On(doc); });        \
  }

QND_DOC_BROADCAST(NotifyDocActivated, OnDocActivated)
QND_DOC_BROADCAST(NotifyDocDeactivated, OnDocDeactivated)
QND_DOC_BROADCAST(NotifyDocClosing, OnDocClosing)
QND_DOC_BROADCAST(NotifyBeforeSave, OnBeforeSave)
QND_DOC_BROADCAST(NotifyAfterSave, OnAfterSave)

#undef QND_DOC_BROADCAST

#define QND_FORMAT_BROADCAST(Notify, Set, Type)                                                    \
  void CQuandorApp::Notify(Type value) {                                                          \
    Broadcast<IQndEdt_TextFormatSink>(m_lists[kTextFormatSinks],                                  \
                                      [&](IQndEdt_TextFormatSink* s) { s->Set(value); });         \
  }

QND_FORMAT_BROADCAST(NotifyFontFace, SetFontFace, int)
QND_FORMAT_BROADCAST(NotifyFontSize, SetFontSize, float)
QND_FORMAT_BROADCAST(NotifyTextAlign, SetTextAlign, int)
QND_FORMAT_BROADCAST(NotifyItalic, SetItalic, int)
QND_FORMAT_BROADCAST(NotifyBold, SetBold, int)
QND_FORMAT_BROADCAST(NotifyUnderline, SetUnderline, int)
QND_FORMAT_BROADCAST(NotifyStrikeout, SetStrikeout, int)
QND_FORMAT_BROADCAST(NotifyTextColor, SetTextColor, unsigned int)
QND_FORMAT_BROADCAST(NotifyTextScript, SetTextScript, int)

#undef QND_FORMAT_BROADCAST
