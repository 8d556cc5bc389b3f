// Writing an edited page's objects back into its content.
#include "qndcore/QndCore.h"  // first: see qndcore/QndCore.h
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "QndLock.h"
#include "document/QndPageImpl.h"
#include "edit/QndEditFont.h"
#include "fpdfapi/fpdf_edit/cpdf_contentgenerator.h"
#include "fpdfapi/fpdf_edit/cpdf_contentsplicer.h"
#include "fpdfapi/fpdf_page/cpdf_page.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_streamacc.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "fpdfapi/parser/fpdf_serial.h"

namespace qndcore {

namespace {

// Every name token of content ("/Name"), as written.
void NamesIn(const char* p, size_t n, std::set<std::string>& names) {
  for (size_t i = 0; i < n; ++i) {
    if (p[i] != '/') continue;
    size_t j = i + 1;
    while (j < n && p[j] > ' ' && p[j] != '/' && p[j] != '[' && p[j] != ']' && p[j] != '(' && p[j] != ')' &&
           p[j] != '<' && p[j] != '>')
      ++j;
    // A name is the resource's key with its escapes taken as the bytes they stand for.
    CFX_ByteString name = PDF_NameDecode(CFX_ByteStringView(p + i + 1, static_cast<FX_STRSIZE>(j - i - 1)));
    names.insert(std::string(name.c_str(), static_cast<size_t>(name.GetLength())));
    i = j - 1;
  }
}

// How deep forms drawn through the page's own resources are followed.
constexpr int kMaxFormDepth = 16;

// The names that content drawn through the page's resources uses besides the page's content: a
// form XObject or a Type 3 font takes what its own resources lack from the page (all of them
// where it has none), so what its content names must stay.
void NamesOfBorrowers(CPDF_Dictionary* res, std::set<std::string>& names) {
  std::set<const CPDF_Object*> seen;
  std::vector<std::pair<std::string, int>> work;  // XObject or font names to look at, with depth
  for (const std::string& n : names) work.push_back({n, 0});
  while (!work.empty()) {
    std::string name = work.back().first;
    int depth = work.back().second;
    work.pop_back();
    if (depth > kMaxFormDepth) continue;
    std::vector<CPDF_Stream*> contents;
    CFX_ByteStringView key(name.data(), static_cast<FX_STRSIZE>(name.size()));
    CPDF_Dictionary* xobjects = res->GetDict("XObject");
    CPDF_Object* xobject = xobjects ? xobjects->GetElementValue(key) : nullptr;
    if (xobject && xobject->IsStream() && !seen.count(xobject)) {
      seen.insert(xobject);
      auto* form = static_cast<CPDF_Stream*>(xobject);
      CPDF_Dictionary* dict = form->GetDict();
      if (dict && dict->GetString("Subtype") == "Form") contents.push_back(form);
    }
    CPDF_Dictionary* fonts = res->GetDict("Font");
    CPDF_Dictionary* font = fonts ? fonts->GetDict(key) : nullptr;
    if (font && !seen.count(font) && font->GetString("Subtype") == "Type3") {
      seen.insert(font);
      if (CPDF_Dictionary* procs = font->GetDict("CharProcs")) {
        FX_POSITION pos = procs->GetStartPos();
        while (pos) {
          CFX_ByteString glyph;
          CPDF_Object* proc = procs->GetNextElement(pos, glyph);
          proc = proc ? proc->GetDirect() : nullptr;
          if (proc && proc->IsStream()) contents.push_back(static_cast<CPDF_Stream*>(proc));
        }
      }
    }
    for (CPDF_Stream* stream : contents) {
      CPDF_StreamAccessor data;
      if (!data.LoadAllData(stream)) continue;
      std::set<std::string> inner;
      NamesIn(reinterpret_cast<const char*>(data.GetData()), data.GetSize(), inner);
      for (const std::string& n : inner)
        if (names.insert(n).second) work.push_back({n, depth + 1});
    }
  }
}

// Whether another page of the document uses the resources object.
bool SharedWithOtherPage(CPDF_Document* doc, CPDF_Dictionary* pageDict, FX_DWORD objnum) {
  int count = doc->GetPageCount();
  for (int i = 0; i < count; ++i) {
    CPDF_Dictionary* other = doc->GetPage(i);
    if (!other || other == pageDict) continue;
    CPDF_Object* res = other->GetElement("Resources");
    if (res && res->GetType() == PDFOBJ_REFERENCE && static_cast<CPDF_Reference*>(res)->GetRefObjNum() == objnum)
      return true;
    CPDF_Object* direct = res ? res->GetDirect() : nullptr;
    if (!res) direct = GetInheritedAttr(other, "Resources");
    if (direct && direct->GetObjNum() == objnum) return true;
  }
  return false;
}

}  // namespace

int Page::GenerateContent() {
  CoreGuard guard;
  if (!m_contentDirty) return 1;
  CPDF_Page* page = GetPdfPage();
  if (!page || !page->IsParsed()) return 0;
  // The content is written back in place: what no edit touched keeps its operators and the state
  // around them, byte for byte; only edited objects are written anew.
  CPDF_ContentSplicer splicer(page, EditParseOptions());
  bool spliced = splicer.Prepare();
  // Content the core could not read through is never written anew from what it read: that would
  // drop the rest. The page keeps its content, and the change is refused.
  if (!spliced && !splicer.ReadThrough()) return 0;
  if (spliced && !splicer.Changes()) {
    m_contentDirty = false;
    return 1;
  }
  // The page gets resources of its own before names are added or dropped, so that no other page
  // changes meaning; content that only loses operators names nothing new, and resources it shares
  // are left as they are.
  CPDF_Dictionary* res = page->m_pResources;
  CPDF_Object* own = m_dict->GetElement("Resources");
  bool shared = !own || (own->GetType() == PDFOBJ_REFERENCE && SharedWithOtherPage(m_doc, m_dict, res ? res->GetObjNum() : 0));
  bool adds = !spliced || splicer.WritesObjects();
  if (!res) {
    res = new CPDF_Dictionary;
    m_dict->SetAt("Resources", res);
    shared = false;
  } else if (shared && adds) {
    res = static_cast<CPDF_Dictionary*>(res->Clone());
    m_dict->SetAt("Resources", res);
    shared = false;
  }
  page->m_pResources = res;
  page->m_pPageResources = res;
  // Typed text's fonts get their glyphs before the content names them.
  FlushEditFonts(m_doc);
  std::string written;
  if (spliced && splicer.Write()) {
    written = splicer.Content();
  } else {
    // Written anew only where the core read it all: otherwise the part it did not read is lost.
    if (!splicer.ReadThrough()) return 0;
    CPDF_ContentGenerator generator(page);
    CFX_ByteTextBuffer buf;
    generator.WriteObjects(buf);
    CPDF_Stream* content = m_doc->GetPageContentStream(m_dict);
    if (!content) return 0;
    content->SetData(buf.GetBuffer(), static_cast<FX_DWORD>(buf.GetSize()), FALSE, FALSE);
    if (!content->GetObjNum()) m_doc->AddIndirectObject(content);
    if (m_dict->GetElementValue("Contents") != content) m_dict->SetAtReference("Contents", m_doc, content->GetObjNum());
    written.assign(reinterpret_cast<const char*>(buf.GetBuffer()), static_cast<size_t>(buf.GetSize()));
  }
  // Resources the new content does not name go; others stay as they were.
  if (!shared) {
    std::set<std::string> names;
    NamesIn(written.data(), written.size(), names);
    NamesOfBorrowers(res, names);
    for (const char* kind : {"Font", "XObject", "ExtGState"}) {
      CPDF_Dictionary* list = res->GetDict(kind);
      if (!list || list->GetObjNum()) continue;  // a list shared as an object is left alone
      std::vector<CFX_ByteString> unused;
      FX_POSITION pos = list->GetStartPos();
      while (pos) {
        CFX_ByteString key;
        list->GetNextElement(pos, key);
        if (!names.count(std::string(key.c_str(), static_cast<size_t>(key.GetLength())))) unused.push_back(key);
      }
      for (const CFX_ByteString& key : unused) {
        // A font or state written inline may still back objects that an undo brings back; it stays
        // with the document, which names it again if they return.
        CPDF_Object* value = list->GetElement(key.AsView());
        if (value && !value->GetObjNum() && (value->IsDictionary() || value->IsArray())) m_doc->AddIndirectObject(value);
        list->RemoveAt(key.AsView());
      }
    }
  }
  m_contentDirty = false;
  return 1;
}

}  // namespace qndcore
