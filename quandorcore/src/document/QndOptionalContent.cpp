/*
 * Works out which optional content shows under the document's default configuration and answers
 * that for groups, membership dictionaries, page objects and dictionaries carrying an "OC" entry.
 * The constructor fixes every group's state once, from the base state and then the "ON" and "OFF"
 * lists. Membership results are worked out on first request and kept in m_memberships, so each
 * dictionary's expression or policy is evaluated only once. A document with no "OCGs" array leaves
 * m_active false, and every query then answers visible.
 */
#include "document/QndOptionalContent.h"

#include <vector>

#include "fpdfapi/fpdf_page/cpdf_pageobject.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/fpdf_objects.h"

namespace qndcore {

OptionalContent::OptionalContent(CPDF_Document* doc) {
  CPDF_Dictionary* catalog = doc ? doc->GetRoot() : nullptr;
  CPDF_Dictionary* properties = catalog ? catalog->GetDict("OCProperties") : nullptr;
  CPDF_Array* groups = properties ? properties->GetArray("OCGs") : nullptr;
  // Without an "OCGs" array nothing is under optional-content control and m_active stays false.
  if (!groups) return;
  m_active = true;
  CPDF_Dictionary* config = properties->GetDict("D");
  // "Unchanged" has no earlier state to keep in the default configuration: groups show.
  m_baseOn = !config || config->GetString("BaseState") != "OFF";
  // Entries that are not dictionaries are skipped, so they never get a state.
  for (int i = 0; i < groups->GetCount(); ++i)
    if (CPDF_Dictionary* group = groups->GetDictAt(i)) m_groups[group] = m_baseOn;
  if (!config) return;
  // "ON" is applied before "OFF", so a group named in both lists ends up off; key[1] is 'N' only
  // for "ON". Groups that are listed here but missing from "OCGs" are ignored.
  for (const char* key : {"ON", "OFF"}) {
    CPDF_Array* list = config->GetArray(key);
    for (int i = 0; list && i < list->GetCount(); ++i) {
      CPDF_Dictionary* group = list->GetDictAt(i);
      auto it = group ? m_groups.find(group) : m_groups.end();
      if (it != m_groups.end()) it->second = key[1] == 'N';
    }
  }
}

bool OptionalContent::GroupVisible(CPDF_Dictionary* group) {
  auto it = m_groups.find(group);
  // A group the document does not list is not under its control.
  return it == m_groups.end() || it->second;
}

// Anything unreadable counts as visible: a missing value, nesting past the limit, a non-array, an
// array with fewer than two elements, or an unknown operator. "Not" looks only at its first
// operand. "And" stops at the first hidden operand and "Or" stops at the first shown one. For
// example, ["Or", g1, g2] with g1 off and g2 on returns true at g2.
bool OptionalContent::Expression(CPDF_Object* expression, int depth) {
  CPDF_Object* direct = expression ? expression->GetDirect() : nullptr;
  if (!direct || depth > kMaxVisibilityDepth) return true;
  if (CPDF_Dictionary* group = direct->AsDictionary()) return GroupVisible(group);
  CPDF_Array* array = direct->AsArray();
  if (!array || array->GetCount() < 2) return true;
  CFX_ByteString op = array->GetStringAt(0);
  if (op == "Not") return !Expression(array->GetElement(1), depth + 1);
  bool all = op == "And";
  if (!all && op != "Or") return true;
  for (int i = 1; i < array->GetCount(); ++i) {
    bool shown = Expression(array->GetElement(i), depth + 1);
    if (all && !shown) return false;
    if (!all && shown) return true;
  }
  return all;
}

// A dictionary whose Type is not "OCMD" is taken as a group itself. For a membership dictionary,
// "VE" is used only when it is an array; otherwise the policy is applied over "OCGs", which may be
// one dictionary or an array. With no usable groups it shows. An unknown or missing "P" acts as
// "AnyOn". For example, "AllOn" over {on, off} sets anyOff, so the content is hidden.
bool OptionalContent::IsVisible(CPDF_Dictionary* oc) {
  if (!m_active || !oc) return true;
  if (oc->GetString("Type") != "OCMD") return GroupVisible(oc);
  auto known = m_memberships.find(oc);
  if (known != m_memberships.end()) return known->second;
  bool shown = true;
  if (CPDF_Object* expression = oc->GetElementValue("VE"); expression && expression->IsArray()) {
    shown = Expression(expression, 0);
  } else if (CPDF_Object* members = oc->GetElementValue("OCGs")) {
    std::vector<bool> states;
    if (CPDF_Dictionary* one = members->AsDictionary()) {
      states.push_back(GroupVisible(one));
    } else if (CPDF_Array* list = members->AsArray()) {
      for (int i = 0; i < list->GetCount(); ++i)
        if (CPDF_Dictionary* group = list->GetDictAt(i)) states.push_back(GroupVisible(group));
    }
    if (!states.empty()) {
      CFX_ByteString policy = oc->GetString("P", "AnyOn");
      bool anyOn = false, anyOff = false;
      for (bool s : states) (s ? anyOn : anyOff) = true;
      if (policy == "AllOn") {
        shown = !anyOff;
      } else if (policy == "AnyOff") {
        shown = anyOff;
      } else if (policy == "AllOff") {
        shown = !anyOn;
      } else {
        shown = anyOn;
      }
    }
  }
  m_memberships[oc] = shown;
  return shown;
}

// The object is hidden if any "OC" mark around it is hidden. Marks that have no parameter are
// ignored.
bool OptionalContent::ObjectVisible(const CPDF_PageObject* object) {
  const CPDF_ContentMarkData* marks = object->m_ContentMark.GetObject();
  if (!m_active || !marks) return true;
  for (int i = 0; i < marks->CountItems(); ++i) {
    const CPDF_ContentMarkItem& item = marks->GetItem(i);
    if (item.m_MarkName == "OC" && item.m_pParam && !IsVisible(item.m_pParam)) return false;
  }
  return true;
}

// A dictionary without an "OC" entry passes null to IsVisible and so shows.
bool OptionalContent::DictVisible(CPDF_Dictionary* dict) {
  return !m_active || !dict || IsVisible(dict->GetDict("OC"));
}

}  // namespace qndcore
