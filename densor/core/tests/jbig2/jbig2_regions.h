// The generic and refinement region cases shared by the round-trip tests and the jbig2dec
// cross-check, and the page streams that carry them.
#pragma once

#include <string>
#include <vector>

#include "jbig2_encoder.h"
#include "jbig2_segments.h"

namespace jbig2test {

struct GenericCase {
  const char* name;
  GenericParams params;
};

inline std::vector<GenericCase> GenericCases() {
  auto make = [](const char* name, int t, std::vector<int> at, bool tp) {
    GenericCase c{name, {}};
    c.params.gbTemplate = t;
    for (size_t i = 0; i < 8; ++i) c.params.at[i] = i < at.size() ? (int8_t)at[i] : 0;
    c.params.tpgdon = tp;
    return c;
  };
  return {
      make("template 0", 0, {3, -1, -3, -1, 2, -2, -2, -2}, false),
      make("template 0, typical prediction", 0, {3, -1, -3, -1, 2, -2, -2, -2}, true),
      make("template 0, AT moved (one on this row)", 0, {-5, 0, -3, -2, 4, -3, -7, -1}, false),
      make("template 0, AT far", 0, {-128, -1, 127, -2, 9, -30, -40, -128}, true),
      make("template 1", 1, {3, -1}, false),
      make("template 1, AT moved", 1, {-6, 0}, true),
      make("template 2", 2, {2, -1}, true),
      make("template 2, AT moved", 2, {5, -3}, false),
      make("template 3", 3, {2, -1}, false),
      make("template 3, AT moved", 3, {-7, 0}, true),
  };
}

// Page information and one immediate generic region covering the page.
inline std::string GenericPageStream(const Page& image, const GenericParams& p) {
  std::string d = RegionInfo(image.width, image.height, 0, 0);
  d.push_back((char)((p.gbTemplate << 1) | (p.tpgdon ? 8 : 0)));
  d.append((const char*)p.at, p.gbTemplate == 0 ? 8 : 2);
  d += EncodeGeneric(image, p);
  return Segment(0, 48, {}, PageInfo(image.width, image.height)) + Segment(1, 38, {}, d);
}

struct RefinementCase {
  const char* name;
  RefinementParams params;
};

inline std::vector<RefinementCase> RefinementCases() {
  auto make = [](const char* name, int t, std::vector<int> grat, bool tp) {
    RefinementCase c{name, {}};
    c.params.grTemplate = t;
    for (size_t i = 0; i < 4; ++i) c.params.grat[i] = (int8_t)grat[i];
    c.params.tpgron = tp;
    return c;
  };
  return {
      make("template 0", 0, {-1, -1, -1, -1}, false),
      make("template 0, typical prediction", 0, {-1, -1, -1, -1}, true),
      make("template 0, GRAT moved", 0, {-3, -1, 2, 1}, false),
      make("template 0, GRAT moved, typical prediction", 0, {2, -1, -2, -2}, true),
      make("template 1", 1, {0, 0, 0, 0}, false),
      make("template 1, typical prediction", 1, {0, 0, 0, 0}, true),
  };
}

// Page information, the reference coded as a generic region onto the page, then an immediate
// refinement region (no referred-to segment: it refines the page) replacing the page's pixels.
inline std::string RefinementPageStream(const Page& reference, const Page& target,
                                        const RefinementParams& p) {
  GenericParams g;
  std::string stream = Segment(0, 48, {}, PageInfo(target.width, target.height)) +
                       GenericPageStream(reference, g).substr(Segment(0, 48, {}, PageInfo(reference.width, reference.height)).size());
  std::string d = RegionInfo(target.width, target.height, 0, 0, 4);
  d.push_back((char)(p.grTemplate | (p.tpgron ? 2 : 0)));
  if (p.grTemplate == 0) d.append((const char*)p.grat, 4);
  d += EncodeRefinement(target, reference, p);
  return stream + Segment(2, 42, {}, d);
}

}  // namespace jbig2test
