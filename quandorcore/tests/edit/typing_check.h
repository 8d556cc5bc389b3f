// The typing check: a word typed at the start of a paragraph, and every word the typing did not
// touch held to its place and its look (TypeAtStartAndCheck); and the readings of saved pages it is
// made of that other tests use too (words in lines, a word's patch of two pictures, glyphs as
// mutool traces them).
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "edit_support.h"

namespace edit_test {

// Where words stand within 0.01 pt (pdftotext's boxes).
inline constexpr double kPlace = 0.01;

// The words whose middles lie inside the box, in lines from the top (a word belongs to the line
// whose band it overlaps by more than half its height: a raised word stays with its line), each
// line from the left.
std::vector<std::vector<Word>> LinesOfWords(const std::vector<Word>& words, const Box& box);

// Pixels of the word's patch (smoothed pictures) that differ from the other picture's, read a
// whole pixel around the place moved by (dx, dy) points (where the fraction of a pixel is
// interpolated), both ways; the patch reaches below the word to take in a rule under it. Above the
// word's baseline (points, when given), what the other picture shows at the moved place as the
// first showed it there, where the word's patch shows its paper (the patch's commonest colour) or
// the first picture drew something there, is no part of the word: a line drawn across the place a
// word went to, and left where it was, does not change how the word is drawn. Below it, a rule left
// where the word went underlines it. Pictures are drawn at scale pixels per point. hidden, when
// given, takes the share of the word's ink above its baseline that does not show where it went,
// what the page drew there standing in its place (a box drawn over it). The grounds, when given, are
// the two pictures as drawn without text: where the word went from one surface onto another (onto a
// filled box, off it), its own ink is compared, each over the ground it stands on; a line thinner
// than 3 pt that one ground draws there and the other does not is no surface, and counts. Marks of
// words (marks, when given: boxes in points, where either picture shows them) are neither paper nor
// a surface: a mark belongs to its words, and a word that left its mark, or went onto another
// word's, is drawn differently.
int PatchDiff(const Picture& a, const Picture& b, const Box& word, double dx, double dy, double scale,
              double baseline = -1, double* hidden = nullptr, const Picture* groundA = nullptr,
              const Picture* groundB = nullptr, const std::vector<Box>* marks = nullptr);

// A copy of the file whose page is shown turned further by the clockwise quarter turns (the file
// itself when none).
std::string Turned(const std::string& path, int page, int turns, const std::string& name);

// Types a word at the start of the paragraph that begins with prefix (the page's first paragraph
// for an empty prefix) as the editor does (the
// paragraph's own font when it has the letters, the size and colour at the caret), saves, and
// checks the words the typing did not touch. What "keep their place" means here:
// - every word outside the paragraph keeps its box;
// - the words of the typed line that stay on it move along it by one and the same amount (the
//   typed word and its space), and keep their baseline;
// - words that no longer fit go on to the start of the next line, keeping their distances, ahead of
//   that line's own words, which move along by one and the same amount and keep their baseline; a
//   word never goes up to an earlier line, nor more than one line down;
// - a line that takes no word from the line before keeps every word where it was (so the lines
//   after the one that takes the last carried words do not move);
// - each word looks as it did: its pixels, moved with it, match the page as it was drawn (so its
//   orientation, render mode, colour and anything drawn with it, like a rule under it, are kept);
//   moved onto a filled box or off one it is the same word over another ground, but not where the
//   box is a mark filled under some words of a line (a highlight): that goes with its words;
// - links, text markups and annotations drawn over words lie over the same words as before
//   (AnnotFaults).
// - the content outside the paragraph is drawn in the same state (StateFaultsOutside).
// The typed word's own look is not checked here, but where the page did not paint the paragraph's
// words (a scan's text layer) their pixels say nothing: there the page must draw as it did, the
// typed and moved words painting nowhere. Pages are read and drawn turned so that the paragraph's
// text stands upright (pdftotext reads lines from the top and words from the left).
// Typing: type (when given) types the text at the paragraph's start its own way. annotsOver, when
// given, takes how many of those annotations lay over the paragraph's words.
using TypeFn = std::function<void(IQndCore_Document*, IQndCore_Paragraph*, const std::wstring&)>;
void TypeAtStartAndCheck(const std::string& source, int pageNo, const std::string& prefix, const std::wstring& typed,
                         std::string* editedPath = nullptr, const TypeFn& type = nullptr, int* annotsOver = nullptr);

// A spot to type at, as a user puts the caret there: right after the first occurrence of a text on
// the page (in the first paragraph, in the core's order, whose text holds it, white space and soft
// hyphens aside); or where the End key then takes the caret (the end of that line); or at the start
// of that paragraph. And what typing there made, for the checks that follow: the typed text's words
// as the page reads them after typing, and the page's words it joined (typed into a word, or right
// before or after one), whose text is now part of those words.
struct Spot {
  enum Where { kAfter, kLineEnd, kStart };
  std::string at;
  Where where = kAfter;
  std::vector<std::string> typedWords, typedInto;
};

// The first paragraph whose text holds the text (as Spot says), and the position right after it
// there; null when none holds it.
IQndCore_Paragraph* ParagraphHolding(IQndCore_StructAnalyser* a, const std::string& text, int* after);

// TypeAtStartAndCheck's typing and check at a spot (at the start of the paragraph that begins with
// prefix where the spot names no text), typing as the editor does there (TypeLikeTheEditor: the
// caret's attributes, a character at a time). The words before the spot are held to their places as
// the lines before the typed one are (on the typed line they may move back, as a centred line
// does, but not on); the typed text's words stand where it was typed, between the words before
// and after the spot in reading order (joined to a word there where no blank parts them from it);
// the words after it are held as the words after a word typed at the start are.
// type, when given, types the text at the spot's position its own way.
using TypeAtFn = std::function<void(IQndCore_Document*, IQndCore_Paragraph*, int, const std::wstring&)>;
void TypeAtSpotAndCheck(const std::string& source, int pageNo, const std::string& prefix, const std::wstring& typed,
                        Spot* spot, std::string* editedPath = nullptr, int* annotsOver = nullptr,
                        const TypeAtFn& type = nullptr);

// Where the typed text's words stand among a paragraph's words after typing (in reading order, as
// LinesOfWords reads them): the first of them and how many; and how many of the page's words, from
// the one that stood at the first, they took in (the text joined them).
struct TypedWords {
  size_t at = 0, count = 1, joined = 0;
};

// Where the links, text markups (highlights, underlines, strike-outs, squiggles) and annotations
// drawn over words of a page stand wrong after typing, by the words they lie over: each part of
// each word (a character, its share of the word's box as pdftotext gives it) that a link or markup
// lay over before, with most of its width under one of its quadrilaterals (its rectangle where it
// has none), must lie so after, and a part that lay clear of it must stay clear; the parts half
// under it, either way, say nothing (a box drawn by hand ends anywhere). A link parted over lines is
// all its copies. An annotation drawn over words (a shape, a line, polyline or ink stroke, a caret, a
// note, a stamp; where it lies: see DrawnUnder) goes with the parts it lies over where all the parts
// it lies near moved by one amount, its rectangle and strokes moved by that; where they only shifted
// along the one line they stand on, each by its own amount (no typed word between them), each of its
// points moves along as far as one of them at least and the furthest at most; elsewhere it stays as
// it was or moves with all the parts it lies over. Words nobody sees (the page drawn without its text
// shows them as it does with it: a render mode that paints nothing, a clip, a box painted over them)
// are no words here. One not over the paragraph's words a reader sees (over no words, or a form
// field), must not move; but below the paragraph it goes down with the word a reader sees nearest
// beside it along its row where that went down, and stays where that stayed (without one, it stays
// or goes down with what lay below). Words are the same words by their order: the paragraph's (as
// LinesOfWords reads them in its boxes before and after, the typed words aside, a word hyphenated at
// a line's end one with its rest) and the others' down the page. in and out are the pages' files,
// their words given. Empty when all is well; over, when given, takes how many lay over the
// paragraph's words a reader sees.
std::string AnnotFaults(const std::string& in, const std::string& out, int page, const std::vector<Word>& wordsIn,
                        const std::vector<Word>& wordsOut, const Box& before, const Box& para, const TypedWords& typed,
                        int* over = nullptr);

// Where the content outside a typed paragraph is drawn otherwise after typing: at every painting
// operator of the page in and of the page out (as testing/pdf_state_trace.py compares them) the
// CTM, clip, colours, line state, every extended-state entry, the text state where text may be
// drawn, and codes must be as they were, in the same order. The paragraph's operators are left out
// (those within its boxes as shown, turned as ShownQuad turns them, before and after typing), and
// so is what it grew over; what its growth pushed down below its old end may stand moved by the
// push (whole points down its frame) or where it was. Annotations are no content here. Empty when
// all is well, else the failure with the operators that differ and how, and the command that
// compared them; a page of more than kStateRecords painting operators is compared as far as that,
// and says so.
inline constexpr int kStateRecords = 10000;
std::string StateFaultsOutside(const std::string& in, const std::string& out, int pageNo, IQndCore_Page* page,
                               IQndCore_Paragraph* p, int turns, const Box& before, const Box& after);

// A page as mutool trace lists it, on the page as shown (points, y downwards): each glyph with its
// character, its glyph name and whether it is painted, and the thin horizontal paths (rules, as
// underlines are drawn), each as far as it shows: the box of its path cut by the boxes of the clips
// in force.
struct GlyphDrawn {
  std::string text, name;
  double x, y;
  bool painted;
};
struct Traced {
  std::vector<GlyphDrawn> glyphs;
  std::vector<Box> rules;
};

Traced TracePage(const std::string& path, int page);

// Where rules under words (underlines) stand wrong after typing: each word a rule underlined before
// must be underlined after, by a rule or by a part of one parted over lines, and no other word.
// Words whose text is passed over (the typed ones) count neither way. Empty when all is well.
std::string UnderlineFaults(const Traced& in, const Traced& out, const std::vector<Word>& wordsIn,
                            const std::vector<Word>& wordsOut, const std::set<std::string>& passOver);

// Where the typed word's glyphs (the page's first run of glyphs that spells it) stand wrong: each
// must begin to the right of the one before, and the glyph after the word on its line to the right
// of the word's last. Letters written with no width stand on one spot. Empty when all is well.
std::string TypedGlyphFaults(const Traced& t, const std::string& word, bool* found);

// Glyphs painted as the font's missing glyph (named .notdef, or numbered 0 where the font names
// none).
int PaintedNotdefs(const Traced& t);

}  // namespace edit_test
