// Helpers shared by the clean-up sources.
#pragma once

#include "fxcrt/fx_basic.h"

class CPDF_Array;
class CPDF_Dictionary;
class CPDF_Document;

// Whether the comma-separated list holds the name exactly.
bool PDE_TypeListHas(const CFX_ByteStringView& types, const CFX_ByteStringView& name);
// Resolves (-1, -1) to every page; false when the range covers nothing of the document.
bool PDE_PageRange(CPDF_Document* pDoc, int& first, int& last);
// The page's "Annots" array, or null.
CPDF_Array* PDE_PageAnnots(CPDF_Document* pDoc, int index);
// The actions from pAction along "Next" dictionaries, each indirect one once.
void PDE_CollectActionChain(CPDF_Dictionary* pAction, CFX_PtrArray& chain);
// Takes an action out of its chain: its successor takes its place under pPrev's "Next" (or
// pHolder's key, "A" when empty); an indirect action is deleted, a direct one loses "S" and "Type".
void PDE_UnlinkAction(CPDF_Document* pDoc, CPDF_Dictionary* pAction, CPDF_Dictionary* pPrev,
                      CPDF_Dictionary* pHolder, const CFX_ByteStringView& key);
// The outline dictionary and every item reachable through "First" and "Next", each indirect one
// once, in the order they are handled: an item after its "First" subtree and its "Next" sibling.
void PDE_CollectOutlineItems(CPDF_Dictionary* pOutline, CFX_PtrArray& order);
