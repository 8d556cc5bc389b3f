// CPDF_NameTree: looks names up in a PDF name tree and resolves named destinations.
//
// The tree is read as it stands: a node with "Names" is a leaf, others are searched through their
// "Kids"; "Limits" prune a node whose range excludes the name. Damaged trees cost no more than
// one visit per node and at most 33 levels (root at depth 0); what cannot be found is null.
#pragma once

#include "fxcrt/fx_basic.h"

class CPDF_Array;
class CPDF_Dictionary;
class CPDF_Document;
class CPDF_Object;

class CPDF_NameTree {
 public:
  // The root node (not owned); may be null.
  explicit CPDF_NameTree(CPDF_Dictionary* pRoot) : m_pRoot(pRoot) {}

  // The destination array of a named destination: from the tree, else from the catalog's "Dests"
  // dictionary; a dictionary value gives its "D" array. Null when none.
  CPDF_Array* LookupNamedDest(CPDF_Document* pDocument, const CFX_ByteStringView& name);

  // The value under the name below the node (references followed), or null. nIndex grows by the
  // number of entries before the name; *ppFind (optional) gets the last "Names" array scanned
  // whose keys did not pass the name. depth: 0 at the root.
  static CPDF_Object* LookupInNode(CPDF_Dictionary* pNode, const CFX_ByteString& name, int& nIndex,
                                   CPDF_Array** ppFind, int depth);

  CPDF_Dictionary* GetRoot() const { return m_pRoot; }

 private:
  static CPDF_Object* SearchNode(CPDF_Dictionary* pNode, const CFX_ByteString& name, int& nIndex,
                                 CPDF_Array** ppFind, int depth, CFX_MapPtrToPtr& visited);

  CPDF_Dictionary* m_pRoot;
};
