// The normal appearances the core writes for the annotation types the editor makes, drawn from the
// annotation's keys (geometry, colours, border, opacity, line endings, icon) the way other readers
// draw such annotations when they have no appearance.
//
// The appearance is a form whose bounding box is the annotation's /Rect and whose content is in
// page space, so that every reader places it exactly; its opacity and blend mode (Multiply for
// highlights) are in its own graphics state, as readers expect, rather than left to /CA.
#pragma once

class CPDF_Dictionary;
class CPDF_Stream;

namespace qndcore {

class Annot;

// Room the appearance takes beyond the geometry's box: half the border, line endings.
float AppearanceMargin(Annot* annot);
// Writes the annotation's /AP /N anew (rewriting in place a stream the core wrote before);
// false for a type whose appearance the core does not write.
bool WriteAppearance(Annot* annot);
// The appearance an annotation dictionary without /AP /N would have, as a new direct stream (the
// caller releases it) to be drawn in page space as it is (not fitted onto /Rect); null for a type
// the core does not draw. The dictionary is not changed.
CPDF_Stream* NewTransientAppearance(CPDF_Dictionary* annot);

}  // namespace qndcore
