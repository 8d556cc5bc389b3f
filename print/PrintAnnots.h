// The annotations printing adds to a page's render: which types print for the "Comments & Form"
// choice (PrintWhat), and the page's annotation list that a render keeps until it ends.
#pragma once
#include "qndcore/QndCore.h"

class IQndCore_AnnotList;

// Releases a page's annotation list; none is ignored.
void ReleaseAnnotList(IQndCore_AnnotList* list);
