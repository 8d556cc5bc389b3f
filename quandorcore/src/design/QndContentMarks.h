// The page-design marks in a page's content: a lexer over content-stream bytes that finds the
// marked-content sequences of pagination artifacts, the graphics-state nesting, and the resource
// names the content uses. It reads the bytes only; cutting and rewriting is the caller's.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qndcore::design {

// Kinds of page design as the interface numbers them; -1 for none.
enum StampKind { kNoKind = -1, kBackground = 0, kWatermark = 1, kHeaderFooter = 2, kBates = 3 };

// The entries of a property list that tell a stamp: names only, as their text without the slash.
struct MarkProperties {
  std::string type;     // /Type
  std::string subtype;  // /Subtype
  std::string design;   // /QndDesign (written by this core only)
};

// The stamp kind of an Artifact sequence with these properties: /Subtype Watermark, Background,
// Header or Footer (Header and Footer with /QndDesign /Bates are Bates numbers); kNoKind otherwise.
StampKind KindOfProperties(const MarkProperties& props);

// One marked sequence of a stamp, as a byte range of the content: from the tag's first byte to
// the end of its EMC.
struct StampMark {
  StampKind kind = kNoKind;
  bool ours = false;  // carries /QndDesign
  size_t begin = 0;
  size_t end = 0;
};

struct ContentFacts {
  std::vector<StampMark> marks;
  // Nesting of q and Q over the whole content: the lowest level reached (0 or below) and the level
  // at the end.
  int minDepth = 0;
  int endDepth = 0;
  // Left open at the end: marked sequences, and a text object.
  int openMarks = 0;
  bool inText = false;
  // Resource names used inside the stamp marks and outside them, by resource category
  // ("XObject" for Do, "ExtGState" for gs, "Properties" for BDC and DP, "Font" for Tf,
  // "Shading" for sh, "ColorSpace" and "Pattern" are not told apart here).
  std::map<std::string, std::set<std::string>> usedInside;
  std::map<std::string, std::set<std::string>> usedOutside;
};

// Reads content bytes. named gives the property list that a name refers to through the
// resources' /Properties (false when there is none). streamEnds, when given, are the offsets where
// the page's content streams end (ascending): no token reaches over one, as a string or dictionary
// left open in one stream does not swallow the next. Nesting and size are bounded: dictionaries and
// arrays deeper than 64 levels end their stream there, and marked sequences left open at the end
// are not counted.
ContentFacts ScanContent(const char* data, size_t size,
                         const std::function<bool(const std::string& name, MarkProperties* props)>& named,
                         const std::vector<size_t>& streamEnds = {});

}  // namespace qndcore::design
