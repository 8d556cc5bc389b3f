// Links and text markups over a paragraph's words go with them: read from the page as it was, and
// placed anew from there whenever the paragraph's words move.
#include "text/QndParagraph.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "document/QndPageImpl.h"
#include "text/QndParagraphMetrics.h"
#include "fpdfapi/fpdf_page/cpdf_pageobject.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/fpdf_objects.h"

namespace qndcore {

void Paragraph::ReadWordAnnots() {
  if (m_wordAnnotsRead) return;
  m_wordAnnotsRead = true;
  Page* page = GetPage();
  CPDF_Array* annots = page && page->GetPageDict() ? page->GetPageDict()->GetArray("Annots") : nullptr;
  if (!annots) return;
  // Where the characters' glyphs stood: the middle of each, along its line and a third of its size
  // up from its baseline; and the paragraph's extent as read, a size about them.
  std::vector<std::pair<PtF, int>> middles;
  CFX_FloatRect extent(1e30f, 1e30f, -1e30f, -1e30f);
  for (const ParaChar& c : m_chars) {
    if (c.source < 0 || !c.drawn || c.hidden) continue;
    PtF m = OnSourcePage(c.sourceX + c.width / 2, c.sourceY + 0.3 * c.size);
    extent.left = std::min(extent.left, m.x - c.size);
    extent.right = std::max(extent.right, m.x + c.size);
    extent.bottom = std::min(extent.bottom, m.y - c.size);
    extent.top = std::max(extent.top, m.y + c.size);
    if (!IsSpaceChar(c.unicode)) middles.push_back({m, c.source});
  }
  CPDF_Document* doc = page->GetDocument();
  for (int i = 0; i < annots->GetCount(); ++i) {
    CPDF_Object* entry = annots->GetElement(i);
    if (!entry || !doc) continue;
    if (entry->IsDictionary()) {
      // Written in place: made an object of its own, as the annotation list makes it, so that it
      // can be found again.
      annots->SetAt(i, CPDF_Reference::Create(doc, doc->AddIndirectObject(entry->Clone())));
      entry = annots->GetElement(i);
    }
    if (!entry->IsReference()) continue;
    CPDF_Object* target = entry->GetDirect();
    CPDF_Dictionary* dict = target ? target->AsDictionary() : nullptr;
    if (!dict) continue;
    CFX_ByteString subtype = dict->GetString("Subtype");
    bool link = subtype == "Link";
    if (!link && subtype != "Highlight" && subtype != "Underline" && subtype != "StrikeOut" && subtype != "Squiggly")
      continue;
    WordAnnot a;
    a.num = entry->AsReference()->GetRefObjNum();
    a.link = link;
    a.rect = dict->GetRect("Rect");
    a.rect.Normalize();
    for (const auto& m : middles)
      if (m.first.x >= a.rect.left && m.first.x <= a.rect.right && m.first.y >= a.rect.bottom && m.first.y <= a.rect.top)
        a.sources.push_back(m.second);
    // One over words of more than one paragraph is the one's that holds its middle.
    double mx = (a.rect.left + a.rect.right) / 2, my = (a.rect.bottom + a.rect.top) / 2;
    if (a.sources.empty() || mx < extent.left || mx > extent.right || my < extent.bottom || my > extent.top) continue;
    if (CPDF_Array* quads = dict->GetArray("QuadPoints"))
      for (int k = 0; k < quads->GetCount() && k < 4096; ++k) a.quads.push_back(quads->GetNumberAt(k));
    m_wordAnnots.push_back(std::move(a));
  }
}

void Paragraph::PlaceWordAnnots() {
  ReadWordAnnots();
  if (m_wordAnnots.empty()) return;
  std::unordered_map<int, size_t> bySource;
  for (size_t k = 0; k < m_chars.size(); ++k)
    if (m_chars[k].source >= 0) bySource[m_chars[k].source] = k;
  CFX_Matrix toSource;
  toSource.SetReverse(m_sourceFrame);
  Page* page = GetPage();
  CPDF_Document* doc = page ? page->GetDocument() : nullptr;
  CPDF_Array* annots = page && page->GetPageDict() ? page->GetPageDict()->GetArray("Annots") : nullptr;
  // Takes a part out of the page's annotations, or puts it in.
  auto listPart = [&](FX_DWORD num, bool listed) {
    if (!annots) return;
    int at = -1;
    for (int i = 0; i < annots->GetCount() && at < 0; ++i) {
      CPDF_Object* e = annots->GetElement(i);
      if (e && e->IsReference() && e->AsReference()->GetRefObjNum() == num) at = i;
    }
    if (listed && at < 0) annots->AddReference(doc, num);
    if (!listed && at >= 0) annots->RemoveAt(at);
  };
  for (WordAnnot& a : m_wordAnnots) {
    for (FX_DWORD num : a.parts) listPart(num, false);
    CPDF_Object* object = doc ? doc->GetIndirectObject(a.num) : nullptr;
    CPDF_Dictionary* annot = object ? object->AsDictionary() : nullptr;
    if (!annot) continue;  // deleted since
    // Where its characters went: by one move all, or laid out anew.
    std::vector<const ParaChar*> chars;
    for (int source : a.sources) {
      auto it = bySource.find(source);
      if (it != bySource.end() && m_chars[it->second].drawn && !m_chars[it->second].hidden) chars.push_back(&m_chars[it->second]);
    }
    if (chars.empty()) continue;  // its words were deleted: it stays as it was
    auto moveOf = [&](const ParaChar& c) {
      PtF was = OnSourcePage(c.sourceX, c.sourceY), now = ToPage(c.x, c.y);
      return PtF{now.x - was.x, now.y - was.y};
    };
    PtF move = moveOf(*chars.front());
    bool together = true;
    for (const ParaChar* c : chars) {
      PtF m = moveOf(*c);
      together = together && std::fabs(m.x - move.x) < 0.01f && std::fabs(m.y - move.y) < 0.01f;
    }
    if (together) {
      annot->SetAtRect("Rect", CFX_FloatRect(a.rect.left + move.x, a.rect.bottom + move.y, a.rect.right + move.x,
                                              a.rect.top + move.y));
      if (!a.quads.empty()) {
        CPDF_Array* quads = CPDF_Array::Create();
        for (size_t k = 0; k < a.quads.size(); ++k) quads->AddNumber(a.quads[k] + (k % 2 ? move.y : move.x));
        annot->SetAt("QuadPoints", quads);
      }
      continue;
    }
    // Laid out anew (its words on lines of their own, its spaces stretched): a link takes a box
    // about its words on each line they stand on, as far about them as its box was, the lines after
    // the first each in a copy of it (readers draw a link's border about its box, and a box about
    // two lines would cross the words between); a markup made for the words as they stood stays.
    if (!a.link) continue;
    CFX_FloatRect was = a.rect;
    toSource.TransformRect(was);
    double first = 1e30, last = -1e30;
    for (const ParaChar* c : chars) {
      first = std::min(first, c->sourceX);
      last = std::max(last, c->sourceX + c->width);
    }
    const double before = first - was.left, after = was.right - last;
    const double below = was.bottom - chars.front()->sourceY, above = was.top - chars.front()->sourceY;
    std::map<int, std::pair<double, double>> lines;  // by line: from, to
    for (const ParaChar* c : chars) {
      auto it = lines.emplace(c->line, std::make_pair(c->x, c->x + c->width)).first;
      it->second.first = std::min(it->second.first, c->x);
      it->second.second = std::max(it->second.second, c->x + c->width);
    }
    size_t part = 0;
    for (const auto& l : lines) {
      double base = static_cast<size_t>(l.first) < m_lines.size() ? m_lines[static_cast<size_t>(l.first)].baseline : 0;
      CFX_FloatRect box(1e30f, 1e30f, -1e30f, -1e30f);
      for (PtF p : {ToPage(l.second.first - before, base + below), ToPage(l.second.second + after, base + below),
                    ToPage(l.second.first - before, base + above), ToPage(l.second.second + after, base + above)}) {
        box.left = std::min(box.left, p.x);
        box.right = std::max(box.right, p.x);
        box.bottom = std::min(box.bottom, p.y);
        box.top = std::max(box.top, p.y);
      }
      CPDF_Dictionary* dict = annot;
      if (part > 0) {
        if (!doc || !annots) break;
        if (part > a.parts.size()) {
          CPDF_Dictionary* copy = annot->Clone()->AsDictionary();
          // A name tells one annotation of the page from the others.
          if (copy->KeyExist("NM"))
            copy->SetAtString("NM", copy->GetString("NM") + CFX_ByteString("-") + CFX_ByteString(std::to_string(part + 1).c_str()));
          a.parts.push_back(doc->AddIndirectObject(copy));
        }
        FX_DWORD num = a.parts[part - 1];
        CPDF_Object* object = doc->GetIndirectObject(num);
        dict = object ? object->AsDictionary() : nullptr;
        if (!dict) break;
        listPart(num, true);
      }
      dict->SetAtRect("Rect", box);
      dict->RemoveAt("QuadPoints");
      ++part;
    }
  }
}

}  // namespace qndcore
