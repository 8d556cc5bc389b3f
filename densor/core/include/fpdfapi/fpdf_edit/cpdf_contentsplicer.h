// CPDF_ContentSplicer: writes an edited page's objects back into the content they were read from,
// as an editor must: every operator that drew what no edit touched reaches the content as it was,
// byte for byte, with the state around it; only the objects an edit changed, added or took away
// are written anew.
//
// The page's content is read again, recording where each object stands (CPDF_ContentRecord). An
// object of the page that is still the one read from there, with the same values, keeps its
// bytes. Those of an object taken away or changed are cut: a path's painting becomes "n" where
// its path also clips, text that moved the text position leaves a move as long in its place.
// Changed and new objects are written at a place between operators near where they stood in the
// drawing order, where the clip path, extended state and marked-content sequences in force are
// theirs (or none), inside "q ... Q", with only what they need beyond the state in force there (in
// a text object, it is closed around them and opened again at the line and position it stood at);
// an object with no such place is written after the content, once every level it leaves open is
// closed. The streams keep their boundaries; only those that changed are written, each into its
// own stream object (a new one where another page shares it).
//
// Afterwards the objects know their places in the new content, so that the next write copies them
// again.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fpdfapi/fpdf_page/cpdf_contentrecord.h"
#include "fpdfapi/fpdf_page/cpdf_page.h"

class CPDF_ContentSplicer {
 public:
  // options: those the page's objects were parsed with.
  CPDF_ContentSplicer(CPDF_Page* pPage, const CPDF_ParseOptions& options);
  ~CPDF_ContentSplicer();
  FX_NONCOPYABLE(CPDF_ContentSplicer);

  // Reads the content again and decides what stays. False when the content is no longer the one
  // the objects came from, an object cannot be cut exactly, or an object has no place before
  // content the parse did not read: the page is then written anew, where ReadThrough allows.
  bool Prepare();
  // Whether the parse read the content to its end (after Prepare): only then may the page be
  // written anew from its objects, for content not read would be lost.
  bool ReadThrough() const { return m_bReadThrough; }
  // Whether anything will be written anew (and so named in the page's resources).
  bool WritesObjects() const { return m_bWritesObjects; }
  // Whether the content will change at all.
  bool Changes() const { return m_bChanges; }
  // Writes the content (after Prepare returned true). False when it could not.
  bool Write();
  // The content as written, the streams joined as the parser joins them (after Write).
  const std::string& Content() const { return m_Written; }

 private:
  struct Output;
  // Whether the object can be written at the seam; bReopensMarks: the marked-content sequences
  // open there are closed around it and opened again, so its own need not go on from them.
  bool Compatible(const CPDF_PageObject* pObj, const CPDF_ContentRecord::Seam& seam, bool bReopensMarks = false) const;
  // The operators that open the sequences again.
  std::string MarksOpened(const CPDF_ContentMark& marks) const;
  // False when an object has no place before content not read.
  bool AssignPlaces();
  std::string Replacement(size_t index) const;
  // Writes the content, the text objects listed taken out whole.
  void Build(Output& out, const std::vector<size_t>& dropped);
  // The text objects whose every object was cut and that can go whole (their BT seam noted).
  std::vector<size_t> EmptiedTextBlocks() const;
  // The dropped text object (of those listed, in order) that holds the offset (a seam's: after its
  // BT up to its end; an object's: from its BT), or -1.
  long DroppedAt(const std::vector<size_t>& dropped, FX_DWORD offset, bool atEnd) const;
  // The objects of written content, read in a form over the page's resources.
  std::vector<CPDF_PageObject*> ReadBack(const Output& out, std::unique_ptr<CPDF_Form>& holder,
                                         CPDF_Stream*& pStream) const;
  bool Store(std::vector<std::string>& pieces);
  void Renumber(const std::vector<std::vector<std::pair<size_t, size_t>>>& ranges,
                const std::vector<std::vector<CPDF_PageObject*>>& owners);

  CPDF_Page* m_pPage;
  CPDF_ParseOptions m_Options;
  CPDF_ContentRecord m_Record;
  std::unique_ptr<CPDF_Page> m_pRead;          // the content read again
  std::vector<CPDF_PageObject*> m_Read;        // its objects
  std::vector<CPDF_PageObject*> m_Objects;     // the page's objects now
  std::vector<int> m_KeptIndex;                // per object now: the read object it is, or -1
  std::vector<bool> m_Cut;                     // per read object
  std::vector<int> m_Seam;                     // per object now: the seam it is written at; -1 kept, -2 after all
  mutable std::vector<size_t> m_BlockSeam;  // per text object: the seam before its BT
  bool m_bWritesObjects = false;
  bool m_bChanges = false;
  bool m_bReadThrough = true;
  std::string m_Written;
};
