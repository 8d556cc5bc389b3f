/*
 * Reads and writes the targets of outline items and link annotations. ReadDestination gets an
 * item's /Dest, or the "D" of its GoTo action, through DestArrayOf, which follows dictionary "D"
 * entries and at most one name-tree lookup. It then maps the array's first element to a page index
 * with PageIndexOf and copies the view kind and its numbers into the destination struct.
 * WriteDestination always writes an explicit XYZ array that references the page object.
 * EncodePdfText turns UTF-8 into PDF text strings.
 */
#include "document/QndDestination.h"

#include <cmath>
#include <limits>

#include "fpdfapi/forms/cpdf_nametree.h"
#include "fpdfapi/parser/fpdf_objects.h"

namespace qndcore {

namespace {

// Named destinations may name other names (a dictionary's "D"); this many are followed.
constexpr int kMaxDestIndirections = 8;

// A missing or non-numeric entry gives NaN, which callers keep as "unspecified"; for example, the
// null left in [p /XYZ null 700 0] reads as NaN.
float NumberOrNaN(CPDF_Array* array, int index) {
  CPDF_Object* value = array->GetElementValue(index);
  return value && value->IsNumber() ? value->GetNumber() : std::numeric_limits<float>::quiet_NaN();
}

// The destination array an item leads to, following its go-to action and named destinations.
CPDF_Array* DestArrayOf(CPDF_Dictionary* item, Document* doc) {
  CPDF_Object* dest = item->GetElementValue("Dest");
  if (!dest) {
    CPDF_Dictionary* action = item->GetDict("A");
    if (action && action->GetString("S") == "GoTo") dest = action->GetElementValue("D");
  }
  CPDF_Document* core = doc->GetCoreDoc();
  // Each dictionary hop uses one of the eight tries, so a chain of more than eight dictionaries
  // yields null. A name ends the loop at once.
  for (int hop = 0; dest && hop < kMaxDestIndirections; ++hop) {
    if (CPDF_Array* array = dest->AsArray()) return array;
    if (CPDF_Dictionary* dict = dest->AsDictionary()) {
      dest = dict->GetElementValue("D");
      continue;
    }
    if (!dest->IsName() && !dest->IsString()) return nullptr;
    CPDF_Dictionary* catalog = core ? core->GetRoot() : nullptr;
    CPDF_Dictionary* names = catalog ? catalog->GetDict("Names") : nullptr;
    CPDF_NameTree tree(names ? names->GetDict("Dests") : nullptr);
    // Whatever the name tree gives back is returned as is and is not followed further.
    return tree.LookupNamedDest(core, dest->GetString().AsView());
  }
  return nullptr;
}

int PageIndexOf(CPDF_Object* target, Document* doc) {
  if (!target) return -1;
  const std::vector<CPDF_Dictionary*>& pages = doc->Pages();
  // A page dictionary is matched by identity against the document's page list. A dictionary that
  // is not one of those pages gives -1 without trying the number case.
  if (CPDF_Dictionary* page = target->GetDict()) {
    for (size_t i = 0; i < pages.size(); ++i)
      if (pages[i] == page) return static_cast<int>(i);
    return -1;
  }
  // Some writers give the page's index.
  if (target->IsNumber()) {
    int index = target->GetInteger();
    return index >= 0 && index < static_cast<int>(pages.size()) ? index : -1;
  }
  return -1;
}

}  // namespace

CFX_ByteString EncodePdfText(const char* utf8) {
  CFX_WideString wide = CFX_WideString::FromUTF8(CFX_ByteStringView(utf8 ? utf8 : ""));
  bool ascii = true;
  // The scan stops at the first unit of 0x80 or above.
  for (int i = 0; i < wide.GetLength() && ascii; ++i) ascii = wide.GetAt(i) < 0x80;
  if (ascii) return wide.UTF8Encode();
  CFX_ByteString out;
  out += static_cast<FX_CHAR>(0xFE);
  out += static_cast<FX_CHAR>(0xFF);
  // Each unit is written high byte first; for example, "é" (U+00E9) becomes FE FF 00 E9.
  for (int i = 0; i < wide.GetLength(); ++i) {
    FX_WCHAR unit = wide.GetAt(i);
    out += static_cast<FX_CHAR>(unit >> 8);
    out += static_cast<FX_CHAR>(unit & 0xFF);
  }
  return out;
}

int ReadDestination(CPDF_Dictionary* item, Document* doc, QndCore_Destination* destination) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  *destination = {-1, 1, nan, nan, 0.0f, 0.0f};
  CPDF_Array* array = doc && doc->GetCoreDoc() && item ? DestArrayOf(item, doc) : nullptr;
  if (!array) return 0;
  destination->page = PageIndexOf(array->GetElementValue(0), doc);
  CFX_ByteString kind = array->GetStringAt(1);
  if (kind == "XYZ") {
    destination->left = NumberOrNaN(array, 2);
    destination->top = NumberOrNaN(array, 3);
    float zoom = NumberOrNaN(array, 4);
    // A null, zero, negative or non-finite zoom becomes 0.
    destination->zoom = std::isfinite(zoom) && zoom > 0 ? zoom : 0.0f;
  } else if (kind == "Fit" || kind == "FitB") {
    destination->kind = 2;
  } else if (kind == "FitH" || kind == "FitBH") {
    destination->kind = 3;
    destination->top = NumberOrNaN(array, 2);
  } else if (kind == "FitV" || kind == "FitBV") {
    destination->kind = 4;
    destination->left = NumberOrNaN(array, 2);
  } else if (kind == "FitR") {
    // The rectangle's top-left corner at the window's top-left, the zoom kept.
    destination->left = NumberOrNaN(array, 2);
    // A FitR array is [page /FitR left bottom right top], so index 5 holds the top.
    destination->top = NumberOrNaN(array, 5);
  }
  // When the array is found but its page is not, the view fields are still filled and 0 is
  // returned.
  return destination->page >= 0 ? 1 : 0;
}

int WriteDestination(CPDF_Dictionary* item, Document* doc, const QndCore_Destination& destination) {
  CPDF_Document* core = doc ? doc->GetCoreDoc() : nullptr;
  if (!core || !item || destination.page < 0 || destination.page >= static_cast<int>(doc->Pages().size())) return 0;
  CPDF_Dictionary* page = doc->Pages()[static_cast<size_t>(destination.page)];
  // A page written directly into a Kids array has no object number to reference, so it is refused.
  if (page->GetObjNum() == 0) return 0;
  CPDF_Array* array = CPDF_Array::Create();
  array->AddReference(core, page->GetObjNum());
  array->AddName("XYZ");
  // Non-finite values are written as null, which in an XYZ destination keeps the viewer's current
  // value.
  for (float value : {destination.left, destination.top}) {
    if (std::isfinite(value)) {
      array->AddNumber(value);
    } else {
      array->Add(CPDF_Null::Create());
    }
  }
  if (std::isfinite(destination.zoom) && destination.zoom > 0) {
    array->AddNumber(destination.zoom);
  } else {
    array->Add(CPDF_Null::Create());
  }
  // The action is removed so that the item carries a single target.
  item->RemoveAt("A");
  item->SetAt("Dest", array);
  return 1;
}

}  // namespace qndcore
