// Links and text markups over a paragraph's words go with them. The analyser reads them once for
// the page, before anything moves, and gives each to the one paragraph whose words it lies over;
// that paragraph places it anew from where it was read whenever its words move (an edit, a push
// from a paragraph above, undo and redo), so that no annotation moves twice. Annotations drawn over
// words are read here too, and placed by QndParagraphDrawn.cpp.
#include "text/QndParagraph.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "QndLock.h"
#include "annot/QndAnnotImpl.h"
#include "document/QndPageImpl.h"
#include "text/QndParagraphMetrics.h"
#include "fpdfapi/fpdf_page/cpdf_pageobject.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/fpdf_objects.h"

namespace qndcore {

namespace {

// Number trees and quadrilateral lists read from a file are taken no further than this.
constexpr int kMaxTreeDepth = 32;
constexpr int kMaxQuadNumbers = 4096;

FX_DWORD RefNum(const CPDF_Object* o) {
  return o && o->IsReference() ? const_cast<CPDF_Object*>(o)->AsReference()->GetRefObjNum() : 0;
}

// Whether the point lies in the quadrilateral of the four corners (x, y pairs). Files give the
// corners in one of two orders; of the outlines the two make, the wrong one lies within the right
// one, so a point in either lies in the quadrilateral.
bool InQuad(const float* q, float x, float y) {
  auto inside = [&](const int* order) {
    bool in = false;
    for (int i = 0, j = 3; i < 4; j = i++) {
      float xi = q[2 * order[i]], yi = q[2 * order[i] + 1], xj = q[2 * order[j]], yj = q[2 * order[j] + 1];
      if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
  };
  static const int kAcross[4] = {0, 1, 3, 2}, kAround[4] = {0, 1, 2, 3};
  return inside(kAcross) || inside(kAround);
}

// --- the structure tree: a place for a link's copy -----------------------------------------------

// The value under key in a number tree (the structure tree's parent tree), or null.
CPDF_Object* NumberTreeValue(CPDF_Dictionary* node, int key, int depth = 0) {
  if (!node || depth > kMaxTreeDepth) return nullptr;
  if (CPDF_Array* nums = node->GetArray("Nums"))
    for (int i = 0; i + 1 < nums->GetCount(); i += 2)
      if (nums->GetIntegerAt(i) == key) return nums->GetElementValue(i + 1);
  CPDF_Array* kids = node->GetArray("Kids");
  for (int i = 0; kids && i < kids->GetCount(); ++i) {
    CPDF_Dictionary* kid = kids->GetDictAt(i);
    CPDF_Array* limits = kid ? kid->GetArray("Limits") : nullptr;
    if (limits && limits->GetCount() >= 2 && (key < limits->GetIntegerAt(0) || key > limits->GetIntegerAt(1))) continue;
    if (CPDF_Object* found = NumberTreeValue(kid, key, depth + 1)) return found;
  }
  return nullptr;
}

// The largest key along the tree's last branch, where a tree kept in order has its largest (-1:
// none).
int NumberTreeLastKey(CPDF_Dictionary* node, int depth = 0) {
  if (!node || depth > kMaxTreeDepth) return -1;
  int last = -1;
  if (CPDF_Array* nums = node->GetArray("Nums"))
    for (int i = 0; i + 1 < nums->GetCount(); i += 2) last = std::max(last, nums->GetIntegerAt(i));
  CPDF_Array* kids = node->GetArray("Kids");
  if (kids && kids->GetCount() > 0) last = std::max(last, NumberTreeLastKey(kids->GetDictAt(kids->GetCount() - 1), depth + 1));
  return last;
}

// Adds a key above every key of the tree, with a reference to the object, on its last branch
// (whose limits then reach the key).
bool NumberTreeAppend(CPDF_Document* doc, CPDF_Dictionary* node, int key, FX_DWORD value, int depth = 0) {
  if (!node || depth > kMaxTreeDepth) return false;
  CPDF_Array* kids = node->GetArray("Kids");
  if (kids && kids->GetCount() > 0) {
    CPDF_Dictionary* last = kids->GetDictAt(kids->GetCount() - 1);
    if (!NumberTreeAppend(doc, last, key, value, depth + 1)) return false;
    CPDF_Array* limits = last->GetArray("Limits");
    if (limits && limits->GetCount() >= 2) limits->SetAt(1, new CPDF_Number(key));
    return true;
  }
  CPDF_Array* nums = node->GetArray("Nums");
  if (!nums) {
    nums = CPDF_Array::Create();
    node->SetAt("Nums", nums);
  }
  nums->AddInteger(key);
  nums->AddReference(doc, value);
  return true;
}

// Whether an entry of a structure element's kids refers to the annotation.
bool RefersTo(CPDF_Object* kid, FX_DWORD annot) {
  CPDF_Object* direct = kid ? kid->GetDirect() : nullptr;
  CPDF_Dictionary* d = direct ? direct->AsDictionary() : nullptr;
  return d && d->GetString("Type") == "OBJR" && RefNum(d->GetElement("Obj")) == annot;
}

// A copy of an annotation that the structure tree holds gets a place of its own there: a key of
// the parent tree for the original's element (the element it is found in). Without the tree or
// the element it takes none. The element's object number, or 0.
FX_DWORD GiveStructPlace(CPDF_Document* doc, CPDF_Dictionary* copy) {
  int key = copy->GetInteger("StructParent", -1);
  copy->RemoveAt("StructParent");  // never the original's
  CPDF_Dictionary* root = doc->GetRoot() ? doc->GetRoot()->GetDict("StructTreeRoot") : nullptr;
  CPDF_Dictionary* tree = root ? root->GetDict("ParentTree") : nullptr;
  CPDF_Object* value = tree && key >= 0 ? NumberTreeValue(tree, key) : nullptr;
  CPDF_Dictionary* element = value ? value->AsDictionary() : nullptr;
  if (!element || element->GetObjNum() == 0) return 0;
  int next = std::max(root->GetInteger("ParentTreeNextKey", 0), NumberTreeLastKey(tree) + 1);
  if (next < 0 || !NumberTreeAppend(doc, tree, next, element->GetObjNum())) return 0;
  root->SetAtInteger("ParentTreeNextKey", next + 1);
  copy->SetAtInteger("StructParent", next);
  return element->GetObjNum();
}

// Puts a reference to the copy among the element's kids, right after the original's (while the
// copy is on the page), or takes it out.
void ListInStructure(CPDF_Document* doc, FX_DWORD element, FX_DWORD copy, FX_DWORD original, FX_DWORD page,
                     bool listed) {
  CPDF_Object* object = element ? doc->GetIndirectObject(element) : nullptr;
  CPDF_Dictionary* e = object ? object->AsDictionary() : nullptr;
  if (!e) return;
  CPDF_Object* kids = e->GetElementValue("K");
  CPDF_Array* list = kids ? kids->AsArray() : nullptr;
  if (!list) {
    if (!listed) return;
    list = CPDF_Array::Create();
    if (CPDF_Object* one = e->GetElement("K")) list->Add(one->Clone());
    e->SetAt("K", list);
  }
  int at = -1, after = list->GetCount();
  for (int i = 0; i < list->GetCount(); ++i) {
    if (RefersTo(list->GetElement(i), copy)) at = i;
    if (RefersTo(list->GetElement(i), original)) after = i + 1;
  }
  if (!listed) {
    if (at >= 0) list->RemoveAt(at);
    return;
  }
  if (at >= 0) return;
  CPDF_Dictionary* reference = CPDF_Dictionary::Create();
  reference->SetAtName("Type", "OBJR");
  reference->SetAtReference("Obj", doc, copy);
  if (page) reference->SetAtReference("Pg", doc, page);
  list->InsertAt(after, reference);
}

}  // namespace

// --- reading ---------------------------------------------------------------------------------

void Paragraph::SourceMiddles(ParaMiddles& out) const {
  // The middle of each glyph along its line and a third of its size up from its baseline, of
  // those a reader sees: an annotation over words nobody sees marks what the page shows there.
  CFX_FloatRect& extent = out.extent;
  extent = CFX_FloatRect(1e30f, 1e30f, -1e30f, -1e30f);
  for (const ParaChar& c : m_chars) {
    if (c.source < 0 || !c.drawn || c.hidden || !c.shown) continue;
    PtF m = OnSourcePage(c.sourceX + c.width / 2, c.sourceY + 0.3 * c.size);
    extent.left = std::min(extent.left, m.x - c.size);
    extent.right = std::max(extent.right, m.x + c.size);
    extent.bottom = std::min(extent.bottom, m.y - c.size);
    extent.top = std::max(extent.top, m.y + c.size);
    if (!IsSpaceChar(c.unicode)) out.middles.push_back({m, c.source, c.size});
  }
}

void Paragraph::ReadWordAnnots() { m_analyser->ReadWordAnnots(); }

void StructAnalyser::ReadWordAnnots() {
  if (m_wordAnnotsRead || !m_page) return;
  m_wordAnnotsRead = true;
  CPDF_Dictionary* pageDict = m_page->GetPageDict();
  CPDF_Array* annots = pageDict ? pageDict->GetArray("Annots") : nullptr;
  CPDF_Document* doc = m_page->GetDocument();
  if (!annots || !doc) return;
  std::vector<ParaMiddles> reaches;
  for (Paragraph* p : m_list) {
    ParaMiddles r;
    r.paragraph = p;
    p->SourceMiddles(r);
    if (!r.middles.empty()) reaches.push_back(std::move(r));
  }
  for (int i = 0; i < annots->GetCount(); ++i) {
    CPDF_Object* entry = annots->GetElement(i);
    if (!entry) continue;
    if (entry->IsDictionary()) {
      // Written in place: made an object of its own, as the annotation list makes it, so that it
      // can be found again.
      annots->SetAt(i, CPDF_Reference::Create(doc, doc->AddIndirectObject(entry->Clone())));
      entry = annots->GetElement(i);
      if (AnnotStore* store = StoreOf(doc)) store->Bump();
    }
    if (!entry || !entry->IsReference() || reaches.empty()) continue;
    CPDF_Object* target = entry->GetDirect();
    CPDF_Dictionary* dict = target ? target->AsDictionary() : nullptr;
    if (!dict) continue;
    CFX_ByteString subtype = dict->GetString("Subtype");
    bool link = subtype == "Link";
    if (!link && subtype != "Highlight" && subtype != "Underline" && subtype != "StrikeOut" && subtype != "Squiggly") {
      if (std::shared_ptr<DrawnAnnot> drawn = ReadDrawnAnnot(dict, entry->AsReference()->GetRefObjNum(), reaches)) {
        for (const DrawnAnnot::Under& u : drawn->under) u.paragraph->AddDrawnAnnot(drawn);
        m_heldAnnots.insert(drawn->num);
      }
      continue;
    }
    WordAnnot a;
    a.num = entry->AsReference()->GetRefObjNum();
    a.link = link;
    a.rectAsRead = dict->GetRect("Rect");
    a.rect = a.rectAsRead;
    a.rect.Normalize();
    if (CPDF_Array* quads = dict->GetArray("QuadPoints")) {
      int count = std::min(quads->GetCount(), kMaxQuadNumbers);
      for (int k = 0; k < count - count % 8; ++k) a.quads.push_back(quads->GetNumberAt(k));
    }
    // What it lies over: a markup over its quadrilaterals (some producers write its box turned, or
    // anywhere), a link over its box, which readers take a click from.
    bool byQuads = !link && !a.quads.empty();
    CFX_FloatRect area = a.rect;
    if (byQuads) {
      area = CFX_FloatRect(1e30f, 1e30f, -1e30f, -1e30f);
      for (size_t k = 0; k + 1 < a.quads.size(); k += 2) {
        area.left = std::min(area.left, a.quads[k]);
        area.right = std::max(area.right, a.quads[k]);
        area.bottom = std::min(area.bottom, a.quads[k + 1]);
        area.top = std::max(area.top, a.quads[k + 1]);
      }
    }
    auto covers = [&](PtF m) {
      if (!byQuads) return m.x >= a.rect.left && m.x <= a.rect.right && m.y >= a.rect.bottom && m.y <= a.rect.top;
      for (size_t k = 0; k + 8 <= a.quads.size(); k += 8)
        if (InQuad(&a.quads[k], m.x, m.y)) return true;
      return false;
    };
    // It goes with the paragraph that has most of the characters it covers, and of two with as
    // many, with the one that holds its middle.
    float mx = (area.left + area.right) / 2, my = (area.bottom + area.top) / 2;
    std::vector<std::vector<SourceMiddle>> under;  // by paragraph met: the characters covered
    size_t best = 0;
    Paragraph* holder = nullptr;
    bool bestHolds = false;
    for (const ParaMiddles& r : reaches) {
      if (r.extent.left > area.right || r.extent.right < area.left || r.extent.bottom > area.top ||
          r.extent.top < area.bottom)
        continue;
      std::vector<SourceMiddle> mine;
      for (const SourceMiddle& m : r.middles)
        if (covers(m.at)) mine.push_back(m);
      if (mine.empty()) continue;
      bool holds = mx >= r.extent.left && mx <= r.extent.right && my >= r.extent.bottom && my <= r.extent.top;
      under.push_back(std::move(mine));
      size_t k = under.size() - 1;
      if (k == 0 || under[k].size() > under[best].size() || (under[k].size() == under[best].size() && holds && !bestHolds)) {
        best = k;
        bestHolds = holds;
        holder = r.paragraph;
      }
    }
    if (!holder) continue;
    for (const SourceMiddle& m : under[best]) a.sources.push_back(m.source);
    // A quadrilateral stays behind only while it lies over another paragraph's words alone.
    a.ownQuads.assign(a.quads.size() / 8, 1);
    auto holds = [&](size_t quad, const std::vector<SourceMiddle>& chars) {
      for (const SourceMiddle& m : chars)
        if (InQuad(&a.quads[8 * quad], m.at.x, m.at.y)) return true;
      return false;
    };
    if (byQuads && under.size() > 1)
      for (size_t k = 0; k < a.ownQuads.size(); ++k) {
        bool others = false;
        for (size_t u = 0; u < under.size() && !others; ++u) others = u != best && holds(k, under[u]);
        a.ownQuads[k] = others && !holds(k, under[best]) ? 0 : 1;
      }
    if (CPDF_Object* ap = dict->GetElement("AP")) {
      a.appearance.reset(ap->Clone(), [](CPDF_Object* o) {
        CoreGuard guard;
        o->Release();
      });
    }
    m_heldAnnots.insert(a.num);
    holder->AddWordAnnot(std::move(a));
  }
}

// --- placing -----------------------------------------------------------------------------------

std::vector<float> Paragraph::MarkupQuads(const WordAnnot& a, const std::vector<const ParaChar*>& chars) const {
  // The markup's quadrilaterals over the paragraph (else its box) in the paragraph's space as read.
  struct Extent {
    double x0, x1, y0, y1;
  };
  CFX_Matrix toSource;
  toSource.SetReverse(m_sourceFrame);
  std::vector<Extent> boxes;
  auto add = [&](const float* q) {
    Extent e{1e30, -1e30, 1e30, -1e30};
    for (int i = 0; i < 4; ++i) {
      float x = q[2 * i], y = q[2 * i + 1];
      toSource.TransformPoint(x, y);
      e.x0 = std::min<double>(e.x0, x);
      e.x1 = std::max<double>(e.x1, x);
      e.y0 = std::min<double>(e.y0, y);
      e.y1 = std::max<double>(e.y1, y);
    }
    boxes.push_back(e);
  };
  for (size_t k = 0; k + 8 <= a.quads.size(); k += 8)
    if (a.ownQuads[k / 8]) add(&a.quads[k]);
  if (boxes.empty()) {
    const CFX_FloatRect& r = a.rect;
    float q[8] = {r.left, r.top, r.right, r.top, r.left, r.bottom, r.right, r.bottom};
    add(q);
  }
  auto boxOf = [&](const ParaChar& c) -> const Extent& {
    double x = c.sourceX + c.width / 2, y = c.sourceY + 0.3 * c.size;
    for (const Extent& e : boxes)
      if (x >= e.x0 && x <= e.x1 && y >= e.y0 && y <= e.y1) return e;
    return boxes.front();
  };
  // How far about its first and last characters it reached along their line, and across it from
  // the first one's baseline.
  const ParaChar& first = *chars.front();
  const ParaChar& last = *chars.back();
  const Extent &head = boxOf(first), &tail = boxOf(last);
  double base = static_cast<size_t>(first.sourceLine) < m_sourceLines.size()
                    ? m_sourceLines[static_cast<size_t>(first.sourceLine)].baseline
                    : first.sourceY;
  double before = std::max(0.0, std::min<double>(first.size, first.sourceX - head.x0));
  double after = std::max(0.0, std::min<double>(last.size, tail.x1 - (last.sourceX + last.width)));
  double below = head.y0 - base, above = head.y1 - base;
  if (!(above > below)) {
    below = -0.25 * first.size;
    above = first.size;
  }
  std::map<int, std::pair<double, double>> lines;  // by line: from, to
  for (const ParaChar* c : chars) {
    auto it = lines.emplace(c->line, std::make_pair(c->x, c->x + c->width)).first;
    it->second.first = std::min(it->second.first, c->x);
    it->second.second = std::max(it->second.second, c->x + c->width);
  }
  std::vector<float> quads;
  for (const auto& l : lines) {
    double y = static_cast<size_t>(l.first) < m_lines.size() ? m_lines[static_cast<size_t>(l.first)].baseline : 0;
    double x0 = l.second.first - before, x1 = l.second.second + after;
    // Upper left, upper right, lower left, lower right, as readers take them.
    for (PtF p : {ToPage(x0, y + above), ToPage(x1, y + above), ToPage(x0, y + below), ToPage(x1, y + below)}) {
      quads.push_back(p.x);
      quads.push_back(p.y);
    }
  }
  return quads;
}

void Paragraph::RedrawMarkup(WordAnnot& a, CPDF_Dictionary* annot, const std::vector<float>& quads) const {
  CPDF_Array* list = CPDF_Array::Create();
  for (float v : quads) list->AddNumber(v);
  annot->SetAt("QuadPoints", list);
  CPDF_Document* doc = Doc();
  // Drawn into the appearance drawn for it before, never over the one it was read with (which undo
  // gives back).
  CPDF_Object* drawn = a.drawn && doc ? doc->GetIndirectObject(a.drawn) : nullptr;
  if (drawn && drawn->IsStream()) {
    CPDF_Dictionary* ap = CPDF_Dictionary::Create();
    ap->SetAtReference("N", doc, a.drawn);
    annot->SetAt("AP", ap);
  } else {
    annot->RemoveAt("AP");
  }
  a.redrawn = true;
  AnnotStore* store = StoreOf(doc);
  if (Annot* wrapper = store ? store->Wrap(annot) : nullptr) {
    // Its box about the quadrilaterals and what its appearance draws beyond them.
    wrapper->Changed(true);
    CPDF_Dictionary* ap = annot->GetDict("AP");
    if (FX_DWORD n = RefNum(ap ? ap->GetElement("N") : nullptr)) a.drawn = n;
    return;
  }
  CFX_FloatRect box(1e30f, 1e30f, -1e30f, -1e30f);
  for (size_t k = 0; k + 1 < quads.size(); k += 2) {
    box.left = std::min(box.left, quads[k]);
    box.right = std::max(box.right, quads[k]);
    box.bottom = std::min(box.bottom, quads[k + 1]);
    box.top = std::max(box.top, quads[k + 1]);
  }
  if (!quads.empty()) annot->SetAtRect("Rect", box);
}

void Paragraph::MapSources() {
  m_bySource.clear();
  for (size_t k = 0; k < m_chars.size(); ++k)
    if (m_chars[k].source >= 0) m_bySource[m_chars[k].source] = k;
  m_bySourceMade = true;
}

Paragraph::SourcesMoved Paragraph::MoveOfSources(const std::vector<int>& sources, SourcesMove* move) {
  // Asked in the midst of a change, the map may be old: the paragraph places its annotations again
  // once the change is done, and then the map is new.
  if (!m_bySourceMade) MapSources();
  std::vector<size_t> at;  // where they are among the characters now
  for (int source : sources) {
    auto it = m_bySource.find(source);
    if (it == m_bySource.end() || it->second >= m_chars.size() || m_chars[it->second].source != source) continue;
    const ParaChar& c = m_chars[it->second];
    if (c.drawn && !c.hidden) at.push_back(it->second);
  }
  if (at.empty()) return SourcesMoved::kGone;
  auto moveOf = [&](const ParaChar& c) {
    PtF was = OnSourcePage(c.sourceX, c.sourceY), now = ToPage(c.x, c.y);
    return PtF{now.x - was.x, now.y - was.y};
  };
  PtF first = moveOf(m_chars[at.front()]), sum{0, 0};
  bool together = true;
  for (size_t k : at) {
    PtF m = moveOf(m_chars[k]);
    together = together && std::fabs(m.x - first.x) < 0.01f && std::fabs(m.y - first.y) < 0.01f;
    sum.x += m.x;
    sum.y += m.y;
  }
  if (together) {
    move->move = first;
    return SourcesMoved::kTogether;
  }
  std::sort(at.begin(), at.end());
  const ParaChar &a = m_chars[at.front()], &b = m_chars[at.back()];
  for (size_t k = at.front(); k <= at.back(); ++k) {
    const ParaChar& c = m_chars[k];
    if (c.line != a.line || c.sourceLine != a.sourceLine || c.source != a.source + static_cast<int>(k - at.front()))
      return SourcesMoved::kApart;
  }
  move->move = PtF{sum.x / static_cast<float>(at.size()), sum.y / static_cast<float>(at.size())};
  move->from[0] = OnSourcePage(a.sourceX, a.sourceY);
  move->to[0] = ToPage(a.x, a.y);
  move->from[1] = OnSourcePage(b.sourceX + b.width, b.sourceY);
  move->to[1] = ToPage(b.x + b.width, b.y);
  return SourcesMoved::kAlong;
}

void Paragraph::PlaceWordAnnots() {
  ReadWordAnnots();
  if (m_wordAnnots.empty() && m_drawnAnnots.empty()) return;
  ++m_placings;
  MapSources();
  const std::unordered_map<int, size_t>& bySource = m_bySource;
  CFX_Matrix toSource;
  toSource.SetReverse(m_sourceFrame);
  Page* page = GetPage();
  CPDF_Document* doc = page ? page->GetDocument() : nullptr;
  CPDF_Dictionary* pageDict = page ? page->GetPageDict() : nullptr;
  CPDF_Array* annots = pageDict ? pageDict->GetArray("Annots") : nullptr;
  // Takes a link's part out of the page's annotations (and its place in the structure tree), or
  // puts it in.
  auto listPart = [&](const WordAnnot& a, FX_DWORD num, bool listed) {
    if (!annots) return;
    int at = -1;
    for (int i = 0; i < annots->GetCount() && at < 0; ++i)
      if (RefNum(annots->GetElement(i)) == num) at = i;
    if (listed == (at >= 0)) return;
    if (listed) annots->AddReference(doc, num);
    else annots->RemoveAt(at);
    if (a.element) ListInStructure(doc, a.element, num, a.num, pageDict->GetObjNum(), listed);
    // Lists of the page's annotations handed out read them again.
    if (AnnotStore* store = StoreOf(doc)) store->Bump();
  };
  for (WordAnnot& a : m_wordAnnots) {
    for (FX_DWORD num : a.parts) listPart(a, num, false);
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
    bool still = std::fabs(move.x) < 0.01f && std::fabs(move.y) < 0.01f;
    bool foreign = std::find(a.ownQuads.begin(), a.ownQuads.end(), 0) != a.ownQuads.end();
    if (together && (!foreign || still)) {
      // As it was read, moved: its box (turned or reversed as some producers write it, normalised
      // once it moves), its quadrilaterals, and the appearance it was read with, which readers fit
      // to its box.
      annot->SetAtRect("Rect", still ? a.rectAsRead
                                     : CFX_FloatRect(a.rect.left + move.x, a.rect.bottom + move.y,
                                                     a.rect.right + move.x, a.rect.top + move.y));
      if (!a.quads.empty()) {
        CPDF_Array* quads = CPDF_Array::Create();
        for (size_t k = 0; k < a.quads.size(); ++k) quads->AddNumber(a.quads[k] + (k % 2 ? move.y : move.x));
        annot->SetAt("QuadPoints", quads);
      } else if (!a.link) {
        annot->RemoveAt("QuadPoints");
      }
      if (a.redrawn) {
        if (a.appearance) annot->SetAt("AP", a.appearance->Clone());
        else annot->RemoveAt("AP");
        a.redrawn = false;
      }
      continue;
    }
    if (!a.link) {
      // A markup takes a quadrilateral on each line its words now stand on (the part over another
      // paragraph's words staying as it was), its box about them and an appearance drawn for them.
      std::vector<float> quads;
      if (together) {
        for (size_t k = 0; k + 8 <= a.quads.size(); k += 8)
          if (a.ownQuads[k / 8])
            for (size_t j = k; j < k + 8; ++j) quads.push_back(a.quads[j] + (j % 2 ? move.y : move.x));
      } else {
        quads = MarkupQuads(a, chars);
      }
      for (size_t k = 0; k + 8 <= a.quads.size(); k += 8)
        if (!a.ownQuads[k / 8]) quads.insert(quads.end(), a.quads.begin() + static_cast<std::ptrdiff_t>(k),
                                              a.quads.begin() + static_cast<std::ptrdiff_t>(k + 8));
      RedrawMarkup(a, annot, quads);
      continue;
    }
    // A link laid out anew (its words on lines of their own, its spaces stretched) takes a box
    // about its words on each line they stand on, as far about them as its box was, the lines after
    // the first each in a copy of it (readers draw a link's border about its box, and a box about
    // two lines would cross the words between).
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
          // A place of its own in the structure tree, beside the link's.
          if (copy->KeyExist("StructParent"))
            if (FX_DWORD element = GiveStructPlace(doc, copy)) a.element = element;
          a.parts.push_back(doc->AddIndirectObject(copy));
          m_analyser->Hold(a.parts.back());
        }
        FX_DWORD num = a.parts[part - 1];
        CPDF_Object* copy = doc->GetIndirectObject(num);
        dict = copy ? copy->AsDictionary() : nullptr;
        if (!dict) break;
        listPart(a, num, true);
      }
      dict->SetAtRect("Rect", box);
      dict->RemoveAt("QuadPoints");
      ++part;
    }
  }
  for (const std::shared_ptr<DrawnAnnot>& drawn : m_drawnAnnots) PlaceDrawnAnnot(doc, *drawn);
}

}  // namespace qndcore
