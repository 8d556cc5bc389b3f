// Where a page's objects stand in its content, as a parse that is asked to records it: for each
// object the page's holder received, the bytes of the operators that drew it; and the places
// between operators where other content could be written, with the graphics state in force there:
// outside text objects, and inside one before an operator that shows text, where the text object
// can be closed and opened again with its text position restored. Writing a page back after an edit copies what no edit touched
// from these bytes as it was and writes only the edited objects anew at such places.
//
// Offsets count bytes of the content as the parser read it: the page's streams joined, each
// stream's place given in m_Streams.
#pragma once

#include <string>
#include <vector>

#include "fpdfapi/fpdf_page/cpdf_states.h"

struct CPDF_ContentRecord {
  enum Op { kPath, kShowText, kNextLineShowText, kNextLineShowTextSpaced, kOther };

  struct Drawn {
    FX_DWORD begin = 0;  // the first operand of the first operator that drew the object
    FX_DWORD end = 0;    // just past the operator that painted it
    Op op = kOther;
    // A path: where its painting operator begins; whether other operators than those that build
    // the path stand among them (a state changed between its points), and whether it also clips.
    FX_DWORD paint = 0;
    bool pure = true;
    bool clips = false;
    // Text: how far the operator moved the text position along the line, in thousandths of the
    // size as a TJ number moves it (nothing else moves it so), and whether that can be written
    // (a size and a scaling that are not 0, or no move); the spacings a '"' set.
    double advance = 0;
    bool advanceKnown = true;
    double wordSpace = 0;
    double charSpace = 0;
  };

  struct Seam {
    FX_DWORD offset = 0;
    CPDF_ParserState state;  // the records, matrices and text parameters in force
    CPDF_ContentMark marks;  // the marked-content sequences open
    int depth = 0;           // the "q" not restored yet
    bool inText = false;     // only where the content ends inside a text object
    bool atText = false;     // just before a text object's BT
    // Inside a text object, before an operator that shows text (no clipping text before it, no
    // marked content or "q" begun in it). The state holds the text matrix last set and the line's
    // start in its space; whether the moves since are known too (the first state.m_TextMoves of
    // state.m_TextChain), and how far the text position stands from the line's start along the
    // line, in thousandths of the size as a TJ number moves it. Content written here closes the
    // text object and opens it again with these: the same moves again bring readers that add them
    // up as they parse them to the same line to the last bit.
    bool withinText = false;
    bool movesKnown = false;
    double advance = 0;
  };

  struct TextBlock {
    FX_DWORD begin = 0;  // the first operand of its BT
    FX_DWORD end = 0;    // just past its ET
  };

  struct Stream {
    FX_DWORD begin = 0;
    FX_DWORD size = 0;
  };

  std::vector<Drawn> m_Objects;  // one per object the holder received, in its order
  std::vector<Seam> m_Seams;     // in the order of their offsets; the last is the content's end
  std::vector<TextBlock> m_TextBlocks;  // in order
  std::vector<Stream> m_Streams;
  std::string m_Data;  // the content as parsed
  int m_Underflow = 0;  // "Q" with no "q" of the content's own to restore
  FX_DWORD m_Size = 0;
  // Where the parse stopped following the content as other readers do (m_Size when it read it to
  // its end): an operator it could not read or a limit ended it there, or operands no operator took
  // run to the end; or it read on past content it could not close for certain there (an inline
  // image without its "EI" right after its data, a dictionary or array broken off), or past a path
  // begun there and never painted. Other readers may read the bytes from there on otherwise: they
  // are kept as they are, nothing is written after them, and an object this parse drew from them
  // (listed in m_Objects all the same) is not taken out. The last seam stands there, with the
  // state in force there.
  FX_DWORD m_Unread = 0;
  // An operator gave the holder more than one object: what was recorded does not describe it all.
  bool m_bIncomplete = false;
};
