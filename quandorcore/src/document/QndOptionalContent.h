// Optional content: which groups (layers) of a document show. The state of every group comes from
// the document's default configuration (the catalog's "OCProperties" "D": its base state and its
// "ON" and "OFF" lists); a membership dictionary shows as its visibility expression or its policy
// over its groups says. Content marked with a group that is off, forms, images and annotations
// whose "OC" names one, are not drawn.
#pragma once

#include <map>

class CPDF_Array;
class CPDF_Dictionary;
class CPDF_Document;
class CPDF_Object;
class CPDF_PageObject;

namespace qndcore {

// Visibility expressions nest at most this deep; a deeper one counts as visible.
constexpr int kMaxVisibilityDepth = 32;

class OptionalContent {
 public:
  explicit OptionalContent(CPDF_Document* doc);

  // Whether content that names the group or membership dictionary shows; null shows.
  bool IsVisible(CPDF_Dictionary* oc);
  // Whether every optional-content mark around the object shows.
  bool ObjectVisible(const CPDF_PageObject* object);
  // The "OC" entry of a form, image or annotation dictionary.
  bool DictVisible(CPDF_Dictionary* dict);

 private:
  bool GroupVisible(CPDF_Dictionary* group);
  bool Expression(CPDF_Object* expression, int depth);

  bool m_active = false;  // the document has optional content
  bool m_baseOn = true;
  // Every group the document lists, with its state under the configuration.
  std::map<CPDF_Dictionary*, bool> m_groups;
  std::map<CPDF_Dictionary*, bool> m_memberships;
};

}  // namespace qndcore
