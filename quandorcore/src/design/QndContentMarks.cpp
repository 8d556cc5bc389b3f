/*
 * Walks content-stream bytes token by token, keeping the operands seen since the last operator and
 * acting on each operator in ScanContent. q and Q change the nesting depth, BT and ET the text
 * state, and BMC, BDC and EMC push and pop a stack of open marked sequences. Do, gs, DP, Tf and sh
 * record the resource names they take. Lexer keeps one position over the whole buffer and a
 * current end taken from the stream ends, so strings, dictionaries, arrays and inline images are
 * skipped without crossing into the next stream.
 */
#include "design/QndContentMarks.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace qndcore::design {

namespace {

// Dictionaries and arrays nested deeper than this stop the reading of their stream, which bounds
// the recursion of ReadDict, SkipArray and SkipObject.
constexpr int kMaxNesting = 64;

// White space as content streams define it, NUL included; regular bytes are all that are neither
// white nor delimiters, so '#', digits and letters all belong to words and names.
bool IsWhite(unsigned char c) { return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
bool IsDelimiter(unsigned char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
         c == '%';
}
bool IsRegular(unsigned char c) { return !IsWhite(c) && !IsDelimiter(c); }

// One token read before an operator; begin is its first byte, which BMC and BDC use as the start
// of a mark. Numbers, strings, arrays, booleans, null and stray delimiters are all kOther, since
// only names and dictionaries matter to the operators handled.
struct Operand {
  enum Kind { kName, kDict, kOther } kind = kOther;
  size_t begin = 0;
  std::string name;      // kName: without the slash, #xx escapes decoded
  MarkProperties props;  // kDict: its name entries
};

class Lexer {
 public:
  // size_ and n_ start equal, so with no stream ends the whole buffer is one stream; ends is held
  // by reference and must outlive the lexer.
  Lexer(const char* data, size_t size, const std::vector<size_t>& ends)
      : p_(reinterpret_cast<const unsigned char*>(data)), size_(size), n_(size), ends_(ends) {}

  size_t Pos() const { return i_; }
  bool AtEnd() {
    SkipWhite();
    return i_ >= n_;
  }

  // The next token: an operand (filled in) or an operator (its keyword in word). False at the end.
  // stayInStream: false at the end of the current stream instead of going on with the next.
  bool Next(Operand* operand, std::string* word, bool* isOperator, bool stayInStream = false) {
    // Sets n_ to the first stream end past the position; when only white space or comments remain
    // before it, the loop goes on into the next stream. With ends {10, 20} and only blanks in
    // bytes 5 to 9, a read at 5 reaches 10, then takes n_ = 20 and reads on. With stayInStream the
    // end is kept, except at position 0, so the read stops at it.
    for (;;) {
      // The token ends where its stream ends.
      if (!stayInStream || i_ == 0) {
        n_ = size_;
        for (size_t end : ends_) {
          if (end > i_) {
            n_ = std::min(end, size_);
            break;
          }
        }
      }
      SkipWhite();
      if (i_ < n_ || n_ >= size_ || stayInStream) break;
    }
    if (i_ >= n_) return false;
    unsigned char c = p_[i_];
    operand->begin = i_;
    operand->kind = Operand::kOther;
    *isOperator = false;
    if (c == '/') {
      operand->kind = Operand::kName;
      operand->name = ReadName();
      return true;
    }
    if (c == '<' && i_ + 1 < n_ && p_[i_ + 1] == '<') {
      operand->kind = Operand::kDict;
      operand->props = MarkProperties();
      ReadDict(&operand->props, 0);
      return true;
    }
    if (c == '<') {
      SkipHexString();
      return true;
    }
    if (c == '(') {
      SkipString();
      return true;
    }
    if (c == '[') {
      SkipArray(0);
      return true;
    }
    if (!IsRegular(c)) {
      ++i_;  // a stray delimiter: ) > ] { }
      return true;
    }
    size_t start = i_;
    while (i_ < n_ && IsRegular(p_[i_])) ++i_;
    std::string text(reinterpret_cast<const char*>(p_ + start), i_ - start);
    unsigned char first = static_cast<unsigned char>(text[0]);
    // A word starting with a digit, sign or dot is a number operand without checking the rest;
    // true, false and null are operands too, and any other word is an operator.
    bool number = (first >= '0' && first <= '9') || first == '+' || first == '-' || first == '.';
    if (number || text == "true" || text == "false" || text == "null") return true;
    *isOperator = true;
    *word = text;
    return true;
  }

  // After "ID": the image data up to and including "EI" (followed by white space or the end).
  void SkipInlineImage() {
    // One white byte after ID belongs to the operator. EI counts as the end only with white space
    // before it and white space, a delimiter or the stream end after it; without such an EI the
    // rest of the stream is taken as image data.
    if (i_ < n_ && IsWhite(p_[i_])) ++i_;
    while (i_ + 1 < n_) {
      if (p_[i_] == 'E' && p_[i_ + 1] == 'I' && (i_ == 0 || IsWhite(p_[i_ - 1])) &&
          (i_ + 2 >= n_ || IsWhite(p_[i_ + 2]) || IsDelimiter(p_[i_ + 2]))) {
        i_ += 2;
        return;
      }
      ++i_;
    }
    i_ = n_;
  }

 private:
  // Comments run to the end of their line and count as white space; a '%' inside a string never
  // gets here, since strings are skipped whole.
  void SkipWhite() {
    while (i_ < n_) {
      if (IsWhite(p_[i_])) {
        ++i_;
      } else if (p_[i_] == '%') {
        while (i_ < n_ && p_[i_] != '\n' && p_[i_] != '\r') ++i_;
      } else {
        break;
      }
    }
  }

  // Reads to the first white or delimiter byte; #xx with two hex digits becomes one byte, so /A#42
  // reads as AB, while a '#' not followed by two hex digits stays as it is.
  std::string ReadName() {
    ++i_;  // the slash
    std::string name;
    while (i_ < n_ && IsRegular(p_[i_])) {
      unsigned char c = p_[i_++];
      if (c == '#' && i_ + 1 < n_ && std::isxdigit(p_[i_]) && std::isxdigit(p_[i_ + 1])) {
        name += static_cast<char>(std::stoi(std::string(reinterpret_cast<const char*>(p_ + i_), 2), nullptr, 16));
        i_ += 2;
      } else {
        name += static_cast<char>(c);
      }
    }
    return name;
  }

  // Counts nested parentheses and skips the byte after each backslash, so an escaped parenthesis
  // leaves the level unchanged; an unbalanced string ends at the stream end.
  void SkipString() {
    ++i_;
    int level = 1;
    while (i_ < n_ && level > 0) {
      unsigned char c = p_[i_++];
      if (c == '\\') {
        if (i_ < n_) ++i_;
      } else if (c == '(') {
        ++level;
      } else if (c == ')') {
        --level;
      }
    }
  }

  void SkipHexString() {
    ++i_;
    while (i_ < n_ && p_[i_] != '>') ++i_;
    if (i_ < n_) ++i_;
  }

  // One object inside a dictionary or an array; its name when it is one.
  void SkipObject(int depth, std::string* nameOut) {
    SkipWhite();
    if (i_ >= n_) return;
    unsigned char c = p_[i_];
    if (c == '/') {
      std::string name = ReadName();
      if (nameOut) *nameOut = name;
    } else if (c == '<' && i_ + 1 < n_ && p_[i_ + 1] == '<') {
      ReadDict(nullptr, depth + 1);
    } else if (c == '<') {
      SkipHexString();
    } else if (c == '(') {
      SkipString();
    } else if (c == '[') {
      SkipArray(depth + 1);
    } else if (IsRegular(c)) {
      while (i_ < n_ && IsRegular(p_[i_])) ++i_;
    } else {
      // A byte that is neither regular nor the start of an object is passed over alone.
      ++i_;
    }
  }

  void SkipArray(int depth) {
    ++i_;
    if (depth > kMaxNesting) {
      // Too deep to be content: the rest is not read.
      i_ = n_;
      return;
    }
    for (;;) {
      SkipWhite();
      if (i_ >= n_) return;
      if (p_[i_] == ']') {
        ++i_;
        return;
      }
      size_t before = i_;
      SkipObject(depth, nullptr);
      // Guards the loop against a call that does not move on.
      if (i_ == before) ++i_;
    }
  }

  // Reads keys and values in turn. Only a value that is a name fills props, so any other value
  // sets the empty text, and a repeated key keeps its last value. props is null for nested
  // dictionaries, whose entries are only skipped, and an unterminated dictionary ends at the
  // stream end.
  void ReadDict(MarkProperties* props, int depth) {
    i_ += 2;
    if (depth > kMaxNesting) {
      i_ = n_;
      return;
    }
    for (;;) {
      SkipWhite();
      if (i_ >= n_) return;
      if (p_[i_] == '>' && i_ + 1 < n_ && p_[i_ + 1] == '>') {
        i_ += 2;
        return;
      }
      // A non-name where a key belongs is skipped as a lone object, and reading goes on with the
      // next key.
      if (p_[i_] != '/') {
        size_t before = i_;
        SkipObject(depth, nullptr);
        if (i_ == before) ++i_;
        continue;
      }
      std::string key = ReadName();
      std::string value;
      SkipObject(depth, &value);
      if (!props) continue;
      if (key == "Type") props->type = value;
      if (key == "Subtype") props->subtype = value;
      if (key == "QndDesign") props->design = value;
    }
  }

  const unsigned char* p_;
  size_t size_;
  size_t n_;  // the end of the stream being read
  const std::vector<size_t>& ends_;
  size_t i_ = 0;
};

// One entry of the stack of open marked sequences; begin is where its tag starts.
struct OpenMark {
  StampKind kind = kNoKind;  // kNoKind: a marked sequence that is no stamp
  bool ours = false;
  size_t begin = 0;
};

}  // namespace

// Type plays no part; only Subtype and, for headers and footers, the design entry decide.
StampKind KindOfProperties(const MarkProperties& props) {
  if (props.subtype == "Watermark") return kWatermark;
  if (props.subtype == "Background") return kBackground;
  if (props.subtype == "Header" || props.subtype == "Footer") return props.design == "Bates" ? kBates : kHeaderFooter;
  return kNoKind;
}

ContentFacts ScanContent(const char* data, size_t size,
                         const std::function<bool(const std::string& name, MarkProperties* props)>& named,
                         const std::vector<size_t>& streamEnds) {
  ContentFacts facts;
  // With null data the facts keep all their defaults.
  if (!data) return facts;
  Lexer lexer(data, size, streamEnds);
  std::vector<Operand> operands;
  std::vector<OpenMark> open;
  int stampsOpen = 0;
  int depth = 0;
  Operand token;
  std::string word;
  bool isOperator = false;
  // Names used while any stamp is open go to usedInside and all others to usedOutside, keyed by
  // resource category.
  auto use = [&](const char* category, const std::string& name) {
    (stampsOpen > 0 ? facts.usedInside : facts.usedOutside)[category].insert(name);
  };
  while (lexer.Next(&token, &word, &isOperator)) {
    if (!isOperator) {
      // Operators take at most a few operands; a long run of them is damaged content.
      if (operands.size() >= 64) operands.erase(operands.begin());
      operands.push_back(token);
      continue;
    }
    // token holds the operator here, so its begin is the operator's first byte.
    size_t wordBegin = token.begin;
    // The operand back places from the end, when it is a name: 1 is the last operand and 2 the one
    // before it.
    auto lastName = [&](size_t back) -> const Operand* {
      if (operands.size() < back) return nullptr;
      const Operand& o = operands[operands.size() - back];
      return o.kind == Operand::kName ? &o : nullptr;
    };
    if (word == "BT") {
      facts.inText = true;
    } else if (word == "ET") {
      facts.inText = false;
    } else if (word == "q") {
      ++depth;
    } else if (word == "Q") {
      // An unbalanced Q takes depth below zero; minDepth keeps the lowest level reached, so 0
      // means the content never pops past its start.
      --depth;
      if (depth < facts.minDepth) facts.minDepth = depth;
    } else if (word == "BI") {
      // Inline image: its dictionary runs to "ID", then the data to "EI".
      Operand inner;
      std::string w;
      bool op = false;
      // The image dictionary's tokens stay in this stream and are not added to operands; when no
      // ID comes, the rest of the stream is read as dictionary.
      while (lexer.Next(&inner, &w, &op, true)) {
        if (op && w == "ID") {
          lexer.SkipInlineImage();
          break;
        }
      }
    } else if (word == "BMC") {
      // The mark begins at its tag operand, or at the operator when it has none.
      open.push_back(OpenMark{kNoKind, false, operands.empty() ? wordBegin : operands.back().begin});
    } else if (word == "BDC") {
      OpenMark mark;
      // Tag and property list are the last two operands; with fewer, the sequence is pushed as no
      // stamp, beginning at the operator.
      if (operands.size() >= 2) {
        const Operand& tag = operands[operands.size() - 2];
        const Operand& props = operands.back();
        mark.begin = tag.begin;
        MarkProperties found;
        bool have = false;
        if (props.kind == Operand::kDict) {
          found = props.props;
          have = true;
        } else if (props.kind == Operand::kName) {
          have = named && named(props.name, &found);
        }
        // Only an Artifact tag with a property list, given inline or found through named, can make
        // a stamp; ours is set for any list carrying QndDesign, even one whose kind is none.
        if (have && tag.kind == Operand::kName && tag.name == "Artifact") {
          mark.kind = KindOfProperties(found);
          mark.ours = !found.design.empty();
        }
        open.push_back(mark);
        if (mark.kind != kNoKind) ++stampsOpen;
        // A stamp's own named properties go with it.
        if (props.kind == Operand::kName) use("Properties", props.name);
      } else {
        mark.begin = wordBegin;
        open.push_back(mark);
      }
    } else if (word == "EMC") {
      // An EMC with nothing open is ignored; otherwise it closes the latest sequence, so stamps
      // and plain marks pair up by stack order. A stamp whose tag starts at byte 100 and whose EMC
      // ends at byte 180 is recorded as 100 to 180, lexer.Pos() being just past EMC.
      if (!open.empty()) {
        OpenMark mark = open.back();
        open.pop_back();
        if (mark.kind != kNoKind) {
          --stampsOpen;
          // Only the outermost stamp counts; one inside another goes with it.
          if (stampsOpen == 0) facts.marks.push_back(StampMark{mark.kind, mark.ours, mark.begin, lexer.Pos()});
        }
      }
    } else if (word == "Do") {
      if (const Operand* n = lastName(1)) use("XObject", n->name);
    } else if (word == "gs") {
      if (const Operand* n = lastName(1)) use("ExtGState", n->name);
    } else if (word == "DP") {
      if (const Operand* n = lastName(1)) use("Properties", n->name);
    } else if (word == "Tf") {
      // Tf takes the font name and then a size, so the name is the second operand from the end.
      if (const Operand* n = lastName(2)) use("Font", n->name);
    } else if (word == "sh") {
      if (const Operand* n = lastName(1)) use("Shading", n->name);
    }
    // Operands belong to one operator; they are dropped after each one, handled or not.
    operands.clear();
  }
  facts.endDepth = depth;
  // Counts every sequence still on the stack, stamps and plain ones alike; none of these are in
  // marks.
  facts.openMarks = static_cast<int>(open.size());
  return facts;
}

}  // namespace qndcore::design
