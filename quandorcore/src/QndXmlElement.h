// XML elements of the core over pugixml: a tree of element objects that mirrors the DOM, built
// whole when the tree is made, so reading never changes anything.
#pragma once

#include <memory>
#include <vector>

#include <pugixml.hpp>

#include "qndcore/QndCore.h"

namespace qndcore {

// Deepest element nesting the core builds; deeper text is refused as a whole.
constexpr int kMaxXmlDepth = 256;

class XmlElement final : public IQndCore_XmlElement {
 public:
  static XmlElement* NewRoot(const char* name);
  static XmlElement* Parse(const void* data, size_t length);

  void Release() override;
  const char* GetTagName() override;
  int CountChildren() override;
  IQndCore_XmlElement* GetChild(int index) override;
  int AddChild(IQndCore_XmlElement* child) override;
  int HasAttr(const char* name) override;
  int GetAttrString(const char* name, wchar_t* buffer, int size) override;
  int GetAttrInt(const char* name, int* value) override;
  int GetAttrFloat(const char* name, float* value) override;
  void SetAttrString(const char* name, const wchar_t* value) override;
  void SetAttrInt(const char* name, int value) override;
  void SetAttrFloat(const char* name, float value) override;
  int OutputToBuffer(char* buffer, int size) override;

  ~XmlElement();

 private:
  XmlElement(pugi::xml_node node, XmlElement* parent);
  // Element objects for the node's element children, to the depth cap; false beyond it.
  bool BuildChildren(int depth);
  int Depth() const;
  pugi::xml_attribute SetAttr(const char* name);

  std::unique_ptr<pugi::xml_document> m_doc;  // roots only
  pugi::xml_node m_node;
  XmlElement* m_parent;  // null for a root
  std::vector<std::unique_ptr<XmlElement>> m_children;
};

}  // namespace qndcore
