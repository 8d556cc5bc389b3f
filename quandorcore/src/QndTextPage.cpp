#include "QndPageImpl.h"

namespace qndcore {

// The text of pages needs the content parser and the fonts' Unicode maps, which the PDF core does
// not offer yet: until then no page has a text page.
IQndCore_TextPage* Page::GetTextPage() { return nullptr; }

}  // namespace qndcore
