// CPDF_ContentGenerator: writes a page's object list back as its content stream.
//
// Every object is written in the page's user space: paths, images, shadings and forms inside
// "q <matrix> cm ... Q", text with its text matrix; text that stands where content drew it is
// written under the CTM it was drawn with and with the numbers it was drawn with, in double
// precision, so that other readers place it as they placed it there. The generator remembers the clip path, colours,
// stroke parameters, text state, extended state and marked content it last wrote and writes only
// what changes; text objects that follow each other share one text block. A "Q" it writes (the end
// of a text block or of a clip path) makes it forget those states, since the graphics state they
// described is restored (a clip path stays known until its own "Q"). Resources that the content
// names are realised in the page's "Resources"; extended graphics states are found among its
// "ExtGState" entries or made.
//
// An object drawn under graphics state dictionaries of the page ("gs" of the content it was read
// from) is written inside "q ... Q" with those same dictionaries applied again, so that it keeps
// what the state does not hold as values (transfer functions, overprint, halftones); objects that
// follow under the same dictionaries share the group. Other extended states are written inside
// such a group too, so that the state outside every group stays the default one.
//
// Made on the caller's stack for one page, used once.
#pragma once

#include <unordered_map>
#include <utility>
#include <vector>

#include "fpdfapi/fpdf_page/cpdf_page.h"

// The objects of a holder, in their order.
std::vector<CPDF_PageObject*> PDF_ObjectsOf(CPDF_PageObjectHolder* pHolder);

class CPDF_ContentGenerator {
 public:
  explicit CPDF_ContentGenerator(CPDF_PageObjectHolder* pHolder);
  ~CPDF_ContentGenerator();
  FX_NONCOPYABLE(CPDF_ContentGenerator);

  // Replaces the data of the page's content stream with the written objects (nothing when the
  // page has no content stream to take).
  void GenerateContent();
  // Writes the objects without storing them (what GenerateContent stores).
  void WriteObjects(CFX_ByteTextBuffer& buf);
  // Writes objects at a place of other content where the given states and marked-content
  // sequences are in force, inside a "q ... Q" the caller writes around them; the CTM there is the
  // page's. Only what the objects need beyond that state is written, and what is opened is closed
  // again. A clip path equal to the one in force, or none while one is, is the one in force.
  // ranges, when given, receives where each object's bytes begin and end in buf.
  void WriteObjectsAt(CFX_ByteTextBuffer& buf, const std::vector<CPDF_PageObject*>& objects,
                      const CPDF_ObjectStates& state, const CPDF_ContentMark& marks,
                      std::vector<std::pair<FX_STRSIZE, FX_STRSIZE>>* ranges);

 private:
  // The states a "Q" restored are no longer known; with bClipPath the clip path's own "Q" was
  // written, so the clip path is not either.
  void ForgetStates(FX_BOOL bClipPath);
  void WriteList(CFX_ByteTextBuffer& buf, const std::vector<CPDF_PageObject*>& objects,
                 std::vector<std::pair<FX_STRSIZE, FX_STRSIZE>>* ranges);
  // The clip path and extended state to write for an object: the ones in force where the objects
  // are written when it has those (by value), else its own.
  const CPDF_ClipPath& ClipOf(const CPDF_PageObject* pObj) const;
  const CPDF_ExtState& ExtOf(const CPDF_PageObject* pObj) const;
  void BeginText(CFX_ByteTextBuffer& buf);
  void EndText(CFX_ByteTextBuffer& buf);
  void WriteClip(CFX_ByteTextBuffer& buf, const CPDF_ClipPath& clip);
  // Opens the group the object's extended state needs, closing the one open when it differs.
  void WriteStateGroup(CFX_ByteTextBuffer& buf, const CPDF_ExtState& state);
  void CloseStateGroup(CFX_ByteTextBuffer& buf);
  // The name under which the page's resources hold a graphics state dictionary (added when none
  // does); empty when it cannot be named.
  CFX_ByteString ExtGStateName(CPDF_Dictionary* pGS);
  // The page's "ExtGState" resources (made when missing); null without resources.
  CPDF_Dictionary* ExtGStateList();
  // A name for a new "ExtGState" entry.
  CFX_ByteString NewExtStateName(CPDF_Dictionary* pList);
  void WriteObject(CFX_ByteTextBuffer& buf, CPDF_PageObject* pObj, FX_BOOL bSuppressTextMode);
  void WriteColorStates(CFX_ByteTextBuffer& buf, const CPDF_ColorState& state);
  void WriteColor(CFX_ByteTextBuffer& buf, const CPDF_Color* pColor, FX_BOOL bStroke);
  void WriteGraphState(CFX_ByteTextBuffer& buf, const CPDF_GraphState& state);
  void WriteTextState(CFX_ByteTextBuffer& buf, CPDF_TextObject* pText, FX_BOOL bSuppressTextMode);
  void WriteExtState(CFX_ByteTextBuffer& buf, const CPDF_ExtState& state);
  // Leaves the outermost count sequences of the mark open, closing and opening what differs.
  void WriteContentMark(CFX_ByteTextBuffer& buf, const CPDF_ContentMark& mark, int count);
  // How many of the sequences of a text object that begins a text block are opened before its BT:
  // those still open where the block may end; the others close inside it. pos: the next object's.
  int MarksAroundBlock(const std::vector<CPDF_PageObject*>& objects, size_t next, CPDF_PageObject* pObj,
                       const double ctm[6]) const;
  // How many of the outermost marks of a and b are the same sequences.
  static int SharedMarks(const CPDF_ContentMark& a, const CPDF_ContentMark& b);
  void WriteText(CFX_ByteTextBuffer& buf, CPDF_TextObject* pText);
  // Takes the text position to an object's place, by the steps that placed it where it can.
  void WritePlace(CFX_ByteTextBuffer& buf, const CPDF_TextObject::Placement& placement);
  void WritePathObject(CFX_ByteTextBuffer& buf, CPDF_PathObject* pPath);
  void WriteImage(CFX_ByteTextBuffer& buf, CPDF_ImageObject* pImage);
  // The name of an "ExtGState" entry with the values of N where they differ from the current
  // state (found or made); empty when nothing differs.
  CFX_ByteString RealizeExtState(const CPDF_ExtStateData* pNew);

  CPDF_PageObjectHolder* m_pHolder;
  FX_FLOAT m_TextX;
  FX_FLOAT m_TextY;
  double m_BlockCTM[6];  // the CTM the open text block was written under
  // The steps written in the open text block: the chain whose text matrix and moves set the line's
  // start in force (null: a text matrix of its own), how many of its moves, the object along it at
  // whose end the current point stands (-1: none), whether nothing has advanced since the line start.
  const CPDF_TextChain* m_pChain;
  double m_ChainShift[2];  // how far the chain's text matrix was moved, for what moved along
  size_t m_ChainMoves;
  int m_ChainLast;
  bool m_bChainAtLineStart;
  // For each chain, how many of its moves the content written so far has taken.
  std::unordered_map<const CPDF_TextChain*, size_t> m_ChainWritten;
  CPDF_ClipPath m_CurClipPath;
  CPDF_TextState m_CurTextState;
  CPDF_ExtState m_CurExtState;
  CPDF_GraphState m_CurGraphState;
  CPDF_ColorState m_CurColorState;
  // The sequences open: the outermost m_CurMarkCount marks of m_CurContentMark; m_BlockMarkCount
  // of them were open at the text block's BT.
  CPDF_ContentMark m_CurContentMark;
  int m_CurMarkCount;
  int m_BlockMarkCount;
  int m_InText;  // 1 while a text block is open, else the type of the last object
  FX_BOOL m_bStatesReady;
  FX_BOOL m_bInGroup;         // a group's "q" is open
  CPDF_ExtState m_GroupState;  // the state whose dictionaries the open group applied
  CPDF_ExtState m_TextOuterState;  // the extended state when the text block's "q" was written
  // What is in force where the objects are written, outside everything the generator opens: the
  // clip path (null: none), the extended state and how many marked-content sequences.
  CPDF_ClipPath m_BaseClip;
  CPDF_ExtState m_BaseExt;
  int m_BaseMarkCount;
};
