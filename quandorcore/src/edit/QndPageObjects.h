// The core's page objects over the PDF core's: one wrapper per object of a page, kept by the page
// for as long as it lives, and wrappers of copies that no page holds yet.
#pragma once

// First: Windows names that are macros must mean the same in every declaration that follows.
#include "qndcore/QndCore.h"

#include <memory>
#include <unordered_map>
#include <vector>

#include "fpdfapi/fpdf_page/cpdf_pageobject.h"

class CPDF_Document;
class CPDF_PageObjectHolder;
class CPDF_Parser;

namespace qndcore {

class Page;

// What every wrapper holds. An object on a page belongs to the page's holder; a removed object or
// a copy belongs to its wrapper (owned). A wrapper holds its document's parser, so that a copy
// outlives the page and the document it came from with the fonts and images it names.
class PageObjectBase {
 public:
  virtual ~PageObjectBase();
  virtual IQndCore_PageObject* Iface() = 0;

  std::shared_ptr<CPDF_Parser> m_parser;
  CPDF_PageObject* m_obj = nullptr;
  CPDF_Document* m_doc = nullptr;
  Page* m_page = nullptr;  // the page whose table keeps the wrapper; null for a free copy
  bool m_owned = false;    // the wrapper owns m_obj (not on a page's list)
  int m_id = 0;
};

// The wrapper of an interface object, or null when it is none of the core's.
PageObjectBase* ObjectBaseOf(IQndCore_PageObject* object);
// A new wrapper of the right kind for the object of the parser's document (not registered
// anywhere).
PageObjectBase* NewObjectWrapper(CPDF_PageObject* obj, CPDF_Document* doc, std::shared_ptr<CPDF_Parser> parser);
// A detached copy of a PDF-core object (states, payload and content marks), or null.
CPDF_PageObject* ClonePdfObject(const CPDF_PageObject* src);

// The object list of one page as the core hands it out: wrappers by object, and the list in
// order (rebuilt after each change).
class ObjectTable {
 public:
  explicit ObjectTable(Page* page) : m_page(page) {}
  ~ObjectTable();

  CPDF_PageObjectHolder* Holder();
  int Count();
  CPDF_PageObject* At(int index);
  int IndexOf(const CPDF_PageObject* obj);
  IQndCore_PageObject* Wrap(CPDF_PageObject* obj);
  // Puts obj (owned by nobody) before index; false when it cannot.
  bool InsertRaw(int index, CPDF_PageObject* obj);
  // Takes obj off the list; true when it was there. The caller owns it then.
  bool RemoveRaw(CPDF_PageObject* obj);
  // Takes obj off the list and frees it, unless a wrapper was handed out for it, which then keeps
  // it (so a caller's handle stays valid).
  void Drop(CPDF_PageObject* obj);
  // Wrapper bookkeeping for InsertObject / RemoveObject of the interface.
  bool InsertWrapped(int index, PageObjectBase* base);
  bool RemoveWrapped(PageObjectBase* base);
  // The holder's objects were destroyed (the page was loaded anew): every wrapper loses its object.
  void Forget();

 private:
  void Invalidate() { m_orderValid = false; }
  void BuildOrder();

  Page* m_page;
  std::unordered_map<const CPDF_PageObject*, std::unique_ptr<PageObjectBase>> m_wrappers;
  std::vector<std::unique_ptr<PageObjectBase>> m_parked;  // removed objects whose wrappers live on
  std::vector<CPDF_PageObject*> m_order;
  bool m_orderValid = false;
};

}  // namespace qndcore
