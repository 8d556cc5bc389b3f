/*
 * Wraps a pugixml DOM in a tree of XmlElement objects. Parse and NewRoot make a root that owns the
 * pugi document, and BuildChildren then makes one object per element child, recursively, so reads
 * only index vectors. Children are owned by their parent and point back through m_parent. The
 * exported functions return null before the SDK is loaded and on allocation failure.
 */
#include "QndXmlElement.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "QndSdk.h"
#include "text/QndText.h"

namespace qndcore {

namespace {

// Gathers pugixml's printed output into one string for OutputToBuffer.
struct StringWriter : pugi::xml_writer {
  std::string text;
  void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

// Skips XML whitespace and stops at the terminating null, so numeric attributes may carry leading
// spaces.
const char* SkipSpaces(const char* p) {
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
  return p;
}

}  // namespace

XmlElement::XmlElement(pugi::xml_node node, XmlElement* parent) : m_node(node), m_parent(parent) {}

XmlElement::~XmlElement() = default;

// A null or empty name gives an element named Element; the new root owns its document.
XmlElement* XmlElement::NewRoot(const char* name) {
  std::unique_ptr<pugi::xml_document> doc(new pugi::xml_document);
  pugi::xml_node node = doc->append_child(name && *name ? name : "Element");
  if (!node) return nullptr;
  XmlElement* root = new XmlElement(node, nullptr);
  root->m_doc = std::move(doc);
  return root;
}

XmlElement* XmlElement::Parse(const void* data, size_t length) {
  std::unique_ptr<pugi::xml_document> doc(new pugi::xml_document);
  // A document type declaration is read only to refuse the text: the core takes no DTD and no
  // entities of its own from outside text.
  pugi::xml_parse_result result =
      doc->load_buffer(data, length, pugi::parse_default | pugi::parse_doctype, pugi::encoding_auto);
  if (!result) return nullptr;
  for (pugi::xml_node node = doc->first_child(); node; node = node.next_sibling())
    if (node.type() == pugi::node_doctype) return nullptr;
  pugi::xml_node element = doc->document_element();
  if (!element) return nullptr;
  std::unique_ptr<XmlElement> root(new XmlElement(element, nullptr));
  root->m_doc = std::move(doc);
  // The root counts as depth 1; a tree nested past kMaxXmlDepth is refused as a whole, and the
  // unique_ptr frees what was built.
  if (!root->BuildChildren(1)) return nullptr;
  return root.release();
}

// depth is this element's own level and each child is built at depth + 1; the first failure stops
// the walk and is passed up to the caller.
bool XmlElement::BuildChildren(int depth) {
  if (depth > kMaxXmlDepth) return false;
  for (pugi::xml_node child = m_node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    m_children.emplace_back(new XmlElement(child, this));
    if (!m_children.back()->BuildChildren(depth + 1)) return false;
  }
  return true;
}

// Counts this element and each ancestor: a root is 1, its children 2.
int XmlElement::Depth() const {
  int depth = 1;
  for (const XmlElement* e = m_parent; e != nullptr; e = e->m_parent) ++depth;
  return depth;
}

// Child objects belong to their parent's vector, so releasing one does nothing; releasing a root
// frees the whole tree and its document.
void XmlElement::Release() {
  if (m_parent == nullptr) delete this;
}

const char* XmlElement::GetTagName() { return m_node.name(); }

int XmlElement::CountChildren() { return static_cast<int>(m_children.size()); }

IQndCore_XmlElement* XmlElement::GetChild(int index) {
  if (index < 0 || static_cast<size_t>(index) >= m_children.size()) return nullptr;
  return m_children[static_cast<size_t>(index)].get();
}

// Takes the root of another tree and copies its DOM as this node's last child. On success that
// root is released, so the caller's pointer is no longer usable; on any failure it is left alone
// and 0 is returned.
int XmlElement::AddChild(IQndCore_XmlElement* child) {
  XmlElement* other = static_cast<XmlElement*>(child);
  if (other == nullptr || other->m_parent != nullptr) return 0;
  const XmlElement* root = this;
  while (root->m_parent != nullptr) root = root->m_parent;
  if (root == other) return 0;  // a tree cannot hold itself
  try {
    pugi::xml_node copy = m_node.append_copy(other->m_node);
    if (!copy) return 0;
    std::unique_ptr<XmlElement> added(new XmlElement(copy, this));
    // The copied subtree is checked against the depth cap; when it fails, the DOM copy is removed
    // again so the DOM and the object tree stay matched.
    if (!added->BuildChildren(Depth() + 2)) {
      m_node.remove_child(copy);
      return 0;
    }
    m_children.push_back(std::move(added));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  other->Release();
  return 1;
}

int XmlElement::HasAttr(const char* name) { return name && m_node.attribute(name) ? 1 : 0; }

// Returns the length in wchar_t including the terminator, whether or not it copied: for "abc" it
// returns 4 and copies only when size is at least 4, so a null buffer asks for the size. A missing
// attribute gives 0.
int XmlElement::GetAttrString(const char* name, wchar_t* buffer, int size) {
  if (name == nullptr) return 0;
  pugi::xml_attribute attr = m_node.attribute(name);
  if (!attr) return 0;
  const char* value = attr.value();
  std::wstring wide = Utf8ToWide(value, std::strlen(value));
  if (wide.size() >= static_cast<size_t>(std::numeric_limits<int>::max())) return 0;
  int needed = static_cast<int>(wide.size()) + 1;
  if (buffer != nullptr && size >= needed) std::memcpy(buffer, wide.c_str(), sizeof(wchar_t) * static_cast<size_t>(needed));
  return needed;
}

// Accepts leading whitespace and one '+', which std::from_chars refuses; text after the number is
// ignored ("12px" gives 12), and a non-number or an out-of-range value gives 0 with *value
// unchanged.
int XmlElement::GetAttrInt(const char* name, int* value) {
  if (name == nullptr || value == nullptr) return 0;
  pugi::xml_attribute attr = m_node.attribute(name);
  if (!attr) return 0;
  const char* p = SkipSpaces(attr.value());
  if (*p == '+') ++p;
  int v = 0;
  std::from_chars_result r = std::from_chars(p, p + std::strlen(p), v);
  if (r.ec != std::errc()) return 0;
  *value = v;
  return 1;
}

int XmlElement::GetAttrFloat(const char* name, float* value) {
  if (name == nullptr || value == nullptr) return 0;
  pugi::xml_attribute attr = m_node.attribute(name);
  if (!attr) return 0;
  const char* p = SkipSpaces(attr.value());
  if (*p == '+') ++p;
  float v = 0;
  std::from_chars_result r = std::from_chars(p, p + std::strlen(p), v);
  if (r.ec != std::errc()) return 0;
  *value = v;
  return 1;
}

// Reuses an attribute of that name when there is one, so setting never adds a duplicate.
pugi::xml_attribute XmlElement::SetAttr(const char* name) {
  pugi::xml_attribute attr = m_node.attribute(name);
  return attr ? attr : m_node.append_attribute(name);
}

void XmlElement::SetAttrString(const char* name, const wchar_t* value) {
  if (name == nullptr || *name == 0) return;
  try {
    SetAttr(name).set_value(WideToUtf8(value).c_str());
  } catch (const std::bad_alloc&) {
  }
}

void XmlElement::SetAttrInt(const char* name, int value) {
  if (name == nullptr || *name == 0) return;
  char text[16];
  // One byte is kept back for the terminator; any int needs at most 11 characters.
  std::to_chars_result r = std::to_chars(text, text + sizeof(text) - 1, value);
  *r.ptr = 0;
  SetAttr(name).set_value(text);
}

void XmlElement::SetAttrFloat(const char* name, float value) {
  if (name == nullptr || *name == 0) return;
  char text[48];
  std::to_chars_result r = std::to_chars(text, text + sizeof(text) - 1, value);
  *r.ptr = 0;
  SetAttr(name).set_value(text);
}

// Prints an XML declaration and then this element's subtree without indentation. A null buffer or
// a negative size returns the full byte count; otherwise up to size bytes are copied, with no
// terminator, and the copied count is returned.
int XmlElement::OutputToBuffer(char* buffer, int size) {
  StringWriter writer;
  try {
    writer.text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    m_node.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (writer.text.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return 0;
  int total = static_cast<int>(writer.text.size());
  if (buffer == nullptr || size < 0) return total;
  int n = size < total ? size : total;
  std::memcpy(buffer, writer.text.data(), static_cast<size_t>(n));
  return n;
}

}  // namespace qndcore

// The namespace argument is ignored; nothing is made before PDF_LoadSDK.
extern "C" QNDCORE_API IQndCore_XmlElement* DERIR_NewXmlElement(const char* space, const char* name) {
  (void)space;
  if (!qndcore::IsLoaded()) return nullptr;
  try {
    return qndcore::XmlElement::NewRoot(name);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

extern "C" QNDCORE_API IQndCore_XmlElement* DERIR_ParseXmlFromBuf(const void* data, int length) {
  if (!qndcore::IsLoaded() || data == nullptr || length <= 0) return nullptr;
  try {
    return qndcore::XmlElement::Parse(data, static_cast<size_t>(length));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
