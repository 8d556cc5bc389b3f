// Whether page objects and the states they carry hold the same values. Records are compared by
// value, not by which record holds them: two parses of the same content share fonts, images,
// colour spaces and resource dictionaries (the document's caches) but not the records of their
// states. A null record counts as the record of default values.
#pragma once

#include "fpdfapi/fpdf_page/cpdf_pageobject.h"

bool PDF_SameClipPath(const CPDF_ClipPath& a, const CPDF_ClipPath& b);
bool PDF_SameGraphState(const CPDF_GraphState& a, const CPDF_GraphState& b);
bool PDF_SameColorState(const CPDF_ColorState& a, const CPDF_ColorState& b);
bool PDF_SameTextState(const CPDF_TextState& a, const CPDF_TextState& b);
bool PDF_SameExtState(const CPDF_ExtState& a, const CPDF_ExtState& b);
// Whether the extended state holds nothing but default values and applied no dictionary.
bool PDF_IsDefaultExtState(const CPDF_ExtState& state);
bool PDF_SameMarkItem(const CPDF_ContentMarkItem& a, const CPDF_ContentMarkItem& b);
bool PDF_SameContentMark(const CPDF_ContentMark& a, const CPDF_ContentMark& b);
// Whether the first n marks of a are the first n of b (n: a's count).
bool PDF_IsMarkPrefix(const CPDF_ContentMark& a, const CPDF_ContentMark& b);
// Whether a clip path without text is only rectangles that each hold the box: nothing inside the
// box is clipped away.
bool PDF_ClipHoldsBox(const CPDF_ClipPath& clip, const CFX_FloatRect& box);
// Same kind, payload, place, states and marks.
bool PDF_SamePageObject(const CPDF_PageObject* a, const CPDF_PageObject* b);
