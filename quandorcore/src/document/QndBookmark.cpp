// The outline of a document as a tree of bookmarks. The tree reads the file's outline once into a
// model of nodes (what of it is sound) and answers from the model; every change updates the
// model and then writes the whole outline anew from it, links and counts, so the document's
// outline always holds exactly what the tree shows.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "document/QndDestination.h"
#include "document/QndDocumentImpl.h"
#include "QndLock.h"
#include "fpdfapi/forms/cpdf_nametree.h"
#include "fpdfapi/parser/fpdf_objects.h"

namespace qndcore {

namespace {

struct Node {
  CPDF_Dictionary* dict = nullptr;
  Node* parent = nullptr;
  std::vector<Node*> kids;
  bool open = true;      // the item's children show (its "Count" is not negative)
  bool attached = true;  // part of the tree (removed nodes stay for the bookmarks naming them)
};

// The model one tree and its bookmarks share; it lives while any of them does, and holds the
// parser of the document whose items it names.
class Outline {
 public:
  explicit Outline(SharedParser parser) : m_parser(std::move(parser)) { Read(); }

  Node* Root() { return &m_root; }
  CPDF_Document* Doc() const { return m_parser->GetDocument(); }
  bool Contains(Node* node) const { return node && (node == &m_root || node->attached); }
  bool Full() const { return m_nodes.size() >= static_cast<size_t>(QNDCORE_MAX_BOOKMARKS); }
  Node* NewNode(CPDF_Dictionary* dict, Node* parent) {
    m_nodes.emplace_back(new Node);
    Node* node = m_nodes.back().get();
    node->dict = dict;
    node->parent = parent;
    return node;
  }
  static int Depth(const Node* node) {
    int depth = 0;
    for (const Node* p = node->parent; p; p = p->parent) ++depth;
    return depth;
  }
  // Writes the whole outline from the model.
  void Write();

 private:
  void Read();
  void EnsureIndirect(Node* node, CPDF_Document* doc);
  int VisibleCount(const Node* node) const;

  SharedParser m_parser;
  Node m_root;
  std::vector<std::unique_ptr<Node>> m_nodes;
};

void Outline::Read() {
  CPDF_Dictionary* catalog = Doc()->GetRoot();
  m_root.dict = catalog ? catalog->GetDict("Outlines") : nullptr;
  if (!m_root.dict) return;
  // One walk, depth first; an item met before (a cycle, or an item shared by two lists) ends the
  // list it is met in.
  std::set<CPDF_Dictionary*> met = {m_root.dict};
  std::vector<Node*> stack = {&m_root};
  while (!stack.empty()) {
    Node* parent = stack.back();
    stack.pop_back();
    if (Depth(parent) >= QNDCORE_MAX_BOOKMARK_DEPTH) continue;
    for (CPDF_Dictionary* item = parent->dict->GetDict("First"); item && !Full(); item = item->GetDict("Next")) {
      if (!met.insert(item).second) break;
      Node* node = NewNode(item, parent);
      node->open = item->GetInteger("Count") >= 0;
      parent->kids.push_back(node);
      stack.push_back(node);
    }
  }
}

void Outline::EnsureIndirect(Node* node, CPDF_Document* doc) {
  if (node->dict->GetObjNum() != 0) return;
  // An item written straight into its neighbour: it becomes an object of its own, without the
  // links, which Write sets anew.
  auto* copy = static_cast<CPDF_Dictionary*>(node->dict->Clone());
  for (const char* key : {"First", "Last", "Next", "Prev", "Parent"}) copy->RemoveAt(key);
  doc->AddIndirectObject(copy);
  node->dict = copy;
}

int Outline::VisibleCount(const Node* node) const {
  int count = 0;
  for (const Node* kid : node->kids) count += 1 + (kid->open ? VisibleCount(kid) : 0);
  return count;
}

void Outline::Write() {
  CPDF_Document* doc = Doc();
  CPDF_Dictionary* catalog = doc->GetRoot();
  if (!catalog) return;
  if (!m_root.dict || m_root.dict->GetObjNum() == 0) {
    CPDF_Dictionary* root = CPDF_Dictionary::Create();
    root->SetAtName("Type", "Outlines");
    catalog->SetAtReference("Outlines", doc, doc->AddIndirectObject(root));
    m_root.dict = root;
  }
  // Every item an object first (the links written next replace what held the direct ones).
  std::vector<Node*> all;
  std::vector<Node*> stack = {&m_root};
  while (!stack.empty()) {
    Node* node = stack.back();
    stack.pop_back();
    all.push_back(node);
    for (Node* kid : node->kids) stack.push_back(kid);
  }
  for (Node* node : all)
    if (node != &m_root) EnsureIndirect(node, doc);
  for (Node* node : all) {
    CPDF_Dictionary* dict = node->dict;
    if (node->kids.empty()) {
      dict->RemoveAt("First");
      dict->RemoveAt("Last");
      if (node == &m_root) {
        dict->SetAtInteger("Count", 0);
      } else {
        dict->RemoveAt("Count");
      }
      continue;
    }
    dict->SetAtReference("First", doc, node->kids.front()->dict->GetObjNum());
    dict->SetAtReference("Last", doc, node->kids.back()->dict->GetObjNum());
    int visible = VisibleCount(node);
    dict->SetAtInteger("Count", node == &m_root || node->open ? visible : -visible);
    for (size_t i = 0; i < node->kids.size(); ++i) {
      CPDF_Dictionary* kid = node->kids[i]->dict;
      kid->SetAtReference("Parent", doc, dict->GetObjNum());
      if (i > 0) {
        kid->SetAtReference("Prev", doc, node->kids[i - 1]->dict->GetObjNum());
      } else {
        kid->RemoveAt("Prev");
      }
      if (i + 1 < node->kids.size()) {
        kid->SetAtReference("Next", doc, node->kids[i + 1]->dict->GetObjNum());
      } else {
        kid->RemoveAt("Next");
      }
    }
  }
}

class Bookmark final : public IQndCore_Bookmark {
 public:
  Bookmark(std::shared_ptr<Outline> outline, Node* node) : m_outline(std::move(outline)), m_node(node) {}

  void Release() override {
    CoreGuard guard;
    delete this;
  }
  const char* GetTitle() override;
  void SetTitle(const char* title) override;
  int GetDestination(QndCore_Destination* destination, IQndCore_Document* document) override;
  int SetDestination(QndCore_Destination destination, IQndCore_Document* document) override;
  int GetDestPageIndex(int* index, IQndCore_Document* document) override;

  Outline* GetOutline() const { return m_outline.get(); }
  Node* GetNode() const { return m_node; }

 private:
  ~Bookmark() = default;

  std::shared_ptr<Outline> m_outline;
  Node* m_node;
  std::string m_title;
};

const char* Bookmark::GetTitle() {
  CoreGuard guard;
  CFX_ByteString utf8 = m_node->dict->GetUnicodeText("Title").UTF8Encode();
  m_title.assign(utf8.c_str(), static_cast<size_t>(utf8.GetLength()));
  return m_title.c_str();
}

void Bookmark::SetTitle(const char* title) {
  CoreGuard guard;
  m_node->dict->SetAtString("Title", EncodePdfText(title));
}

int Bookmark::GetDestination(QndCore_Destination* destination, IQndCore_Document* document) {
  if (!destination || !document) return 0;
  CoreGuard guard;
  return ReadDestination(m_node->dict, static_cast<Document*>(document), destination);
}

int Bookmark::SetDestination(QndCore_Destination destination, IQndCore_Document* document) {
  CoreGuard guard;
  return WriteDestination(m_node->dict, static_cast<Document*>(document), destination);
}

int Bookmark::GetDestPageIndex(int* index, IQndCore_Document* document) {
  QndCore_Destination destination;
  int found = GetDestination(&destination, document);
  if (index) *index = destination.page;
  return found;
}

class BookmarkTree final : public IQndCore_BookmarkTree {
 public:
  explicit BookmarkTree(SharedParser parser) : m_outline(new Outline(std::move(parser))) {}

  void Release() override {
    CoreGuard guard;
    delete this;
  }
  IQndCore_Bookmark* GetFirstChild(IQndCore_Bookmark* parent) override;
  IQndCore_Bookmark* GetNextSibling(IQndCore_Bookmark* bookmark) override;
  IQndCore_Bookmark* InsertBookmark(const char* title, IQndCore_Bookmark* parent,
                                    IQndCore_Bookmark* previous) override;
  int MoveBookmark(IQndCore_Bookmark* bookmark, IQndCore_Bookmark* parent, IQndCore_Bookmark* previous) override;
  int RemoveBookmark(IQndCore_Bookmark* bookmark) override;

 private:
  ~BookmarkTree() = default;
  // The node a bookmark of this tree stands for (null for another tree's or one removed);
  // a null bookmark is the root when nullIsRoot.
  Node* NodeOf(IQndCore_Bookmark* bookmark, bool nullIsRoot) const;
  IQndCore_Bookmark* Make(Node* node) { return node ? new Bookmark(m_outline, node) : nullptr; }
  // Where after previous (or at the end) under parent; -1 when previous is not its child.
  static int InsertPosition(Node* parent, Node* previous);

  std::shared_ptr<Outline> m_outline;
};

Node* BookmarkTree::NodeOf(IQndCore_Bookmark* bookmark, bool nullIsRoot) const {
  if (!bookmark) return nullIsRoot ? m_outline->Root() : nullptr;
  auto* mark = static_cast<Bookmark*>(bookmark);
  if (mark->GetOutline() != m_outline.get()) return nullptr;
  return m_outline->Contains(mark->GetNode()) ? mark->GetNode() : nullptr;
}

int BookmarkTree::InsertPosition(Node* parent, Node* previous) {
  if (!previous) return static_cast<int>(parent->kids.size());
  for (size_t i = 0; i < parent->kids.size(); ++i)
    if (parent->kids[i] == previous) return static_cast<int>(i) + 1;
  return -1;
}

IQndCore_Bookmark* BookmarkTree::GetFirstChild(IQndCore_Bookmark* parent) {
  CoreGuard guard;
  Node* node = NodeOf(parent, true);
  return node && !node->kids.empty() ? Make(node->kids.front()) : nullptr;
}

IQndCore_Bookmark* BookmarkTree::GetNextSibling(IQndCore_Bookmark* bookmark) {
  CoreGuard guard;
  Node* node = NodeOf(bookmark, false);
  if (!node || !node->parent) return nullptr;
  std::vector<Node*>& list = node->parent->kids;
  for (size_t i = 0; i + 1 < list.size(); ++i)
    if (list[i] == node) return Make(list[i + 1]);
  return nullptr;
}

IQndCore_Bookmark* BookmarkTree::InsertBookmark(const char* title, IQndCore_Bookmark* parent,
                                                IQndCore_Bookmark* previous) {
  CoreGuard guard;
  CPDF_Document* doc = m_outline->Doc();
  Node* under = NodeOf(parent, true);
  Node* after = NodeOf(previous, false);
  if (!under || (previous && !after) || m_outline->Full()) return nullptr;
  if (Outline::Depth(under) >= QNDCORE_MAX_BOOKMARK_DEPTH) return nullptr;
  int at = InsertPosition(under, after);
  if (at < 0) return nullptr;
  CPDF_Dictionary* dict = CPDF_Dictionary::Create();
  dict->SetAtString("Title", EncodePdfText(title));
  doc->AddIndirectObject(dict);
  Node* node = m_outline->NewNode(dict, under);
  under->kids.insert(under->kids.begin() + at, node);
  m_outline->Write();
  return Make(node);
}

int BookmarkTree::MoveBookmark(IQndCore_Bookmark* bookmark, IQndCore_Bookmark* parent, IQndCore_Bookmark* previous) {
  CoreGuard guard;
  Node* node = NodeOf(bookmark, false);
  Node* under = NodeOf(parent, true);
  Node* after = NodeOf(previous, false);
  if (!node || !under || (previous && !after) || after == node) return 0;
  for (Node* p = under; p; p = p->parent)
    if (p == node) return 0;
  // The moved subtree must still fit under the depth limit.
  int height = 0;
  std::vector<std::pair<Node*, int>> stack = {{node, 0}};
  while (!stack.empty()) {
    auto [n, level] = stack.back();
    stack.pop_back();
    height = std::max(height, level);
    for (Node* kid : n->kids) stack.push_back({kid, level + 1});
  }
  if (Outline::Depth(under) + 1 + height > QNDCORE_MAX_BOOKMARK_DEPTH) return 0;
  if (InsertPosition(under, after) < 0) return 0;
  std::vector<Node*>& from = node->parent->kids;
  from.erase(std::find(from.begin(), from.end(), node));
  node->parent = under;
  under->kids.insert(under->kids.begin() + InsertPosition(under, after), node);
  m_outline->Write();
  return 1;
}

int BookmarkTree::RemoveBookmark(IQndCore_Bookmark* bookmark) {
  CoreGuard guard;
  Node* node = NodeOf(bookmark, false);
  if (!node) return 0;
  std::vector<Node*>& from = node->parent->kids;
  from.erase(std::find(from.begin(), from.end(), node));
  CPDF_Document* doc = m_outline->Doc();
  std::vector<Node*> stack = {node};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    n->attached = false;
    // The item leaves the file too; its dictionary stays for the bookmarks that name it.
    if (n->dict->GetObjNum() != 0) doc->DeleteIndirectObject(n->dict->GetObjNum());
    for (Node* kid : n->kids) stack.push_back(kid);
  }
  m_outline->Write();
  return 1;
}

}  // namespace

IQndCore_BookmarkTree* Document::GetBookmarkRoot() {
  CoreGuard guard;
  return GetCoreDoc() ? new BookmarkTree(m_parser) : nullptr;
}

}  // namespace qndcore
