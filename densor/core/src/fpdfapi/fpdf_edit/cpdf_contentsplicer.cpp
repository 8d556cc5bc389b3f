#include "fpdfapi/fpdf_edit/cpdf_contentsplicer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

#include "fpdfapi/fpdf_edit/cpdf_contentgenerator.h"
#include "fpdfapi/fpdf_edit/cpdf_objectcompare.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "fpdfapi/parser/fpdf_parser_decode.h"
#include "fpdfapi/parser/fpdf_serial.h"

namespace {

// How many places around its own an object is tried at before it goes after the content: a page
// of many places none of which fits must not cost the square of its objects.
constexpr int kMaxSeamsTried = 64;
// How many numbers of text moves are written again, at most, to open text objects again where
// they were closed for edited objects.
constexpr size_t kMaxMovesWritten = 200000;

// The shortest plain decimal that reads back as the value.
void AppendNumber(std::string& out, double value) {
  char text[64];
  std::to_chars_result r{text, std::errc::value_too_large};
  if (value > -1e15 && value < 1e15)
    r = std::to_chars(text, text + sizeof(text), value == 0 ? 0.0 : value, std::chars_format::fixed);
  if (r.ec != std::errc()) {
    out += "0";
    return;
  }
  out.append(text, static_cast<size_t>(r.ptr - text));
}

bool IsIdentity(const double* m) {
  return m[0] == 1 && m[1] == 0 && m[2] == 0 && m[3] == 1 && m[4] == 0 && m[5] == 0;
}

// The longest run of increasing values (each >= 0) in order: the positions that keep theirs.
std::vector<bool> LongestIncreasing(const std::vector<int>& values) {
  std::vector<size_t> tails;  // position ending the best run of each length
  std::vector<long> before(values.size(), -1);
  for (size_t i = 0; i < values.size(); ++i) {
    if (values[i] < 0)
      continue;
    auto it = std::lower_bound(tails.begin(), tails.end(), values[i],
                               [&](size_t pos, int value) { return values[pos] < value; });
    if (it != tails.begin())
      before[i] = static_cast<long>(*(it - 1));
    if (it == tails.end())
      tails.push_back(i);
    else
      *it = i;
  }
  std::vector<bool> kept(values.size(), false);
  for (long i = tails.empty() ? -1 : static_cast<long>(tails.back()); i >= 0; i = before[static_cast<size_t>(i)])
    kept[static_cast<size_t>(i)] = true;
  return kept;
}

bool ArraySharedElsewhere(CPDF_Document* pDoc, FX_DWORD objnum, CPDF_Dictionary* pPageDict) {
  for (int i = 0; i < pDoc->GetPageCount(); ++i) {
    CPDF_Dictionary* pPage = pDoc->GetPage(i);
    if (!pPage || pPage == pPageDict)
      continue;
    CPDF_Object* pContents = pPage->GetElement("Contents");
    if (pContents && pContents->IsReference() && static_cast<CPDF_Reference*>(pContents)->GetRefObjNum() == objnum)
      return true;
  }
  return false;
}

}  // namespace

CPDF_ContentSplicer::CPDF_ContentSplicer(CPDF_Page* pPage, const CPDF_ParseOptions& options)
    : m_pPage(pPage), m_Options(options) {
  m_Options.m_pRecord = nullptr;
}

CPDF_ContentSplicer::~CPDF_ContentSplicer() = default;

bool CPDF_ContentSplicer::Prepare() {
  if (!m_pPage || !m_pPage->IsParsed() || !m_pPage->GetDocument() || !m_pPage->GetFormDict() ||
      m_pPage->m_ContentGen == 0)
    return false;
  m_pRead.reset(new CPDF_Page);
  m_pRead->Load(m_pPage->GetDocument(), m_pPage->GetFormDict(), FALSE);
  CPDF_ParseOptions options = m_Options;
  options.m_pRecord = &m_Record;
  m_pRead->ParseContent(&options);
  m_bReadThrough = m_Record.m_Unread >= m_Record.m_Size;
  // Content replaced behind the objects' back, or read only in part, cannot be cut in place.
  if (m_pRead->m_ContentHash != m_pPage->m_ContentHash || m_pRead->m_ContentSize != m_pPage->m_ContentSize ||
      m_Record.m_bIncomplete || m_Record.m_Streams.empty() || m_Record.m_Seams.empty() ||
      m_Record.m_Data.size() != m_Record.m_Size)
    return false;
  m_Read = PDF_ObjectsOf(m_pRead.get());
  if (m_Read.size() != m_Record.m_Objects.size())
    return false;
  m_Objects = PDF_ObjectsOf(m_pPage);

  // The objects that are still those read, with the same values, in the order read.
  std::vector<int> same(m_Objects.size(), -1);
  for (size_t i = 0; i < m_Objects.size(); ++i) {
    const CPDF_PageObject* pObj = m_Objects[i];
    int index = pObj->m_ContentIndex;
    if (pObj->m_ContentGen == m_pPage->m_ContentGen && index >= 0 && static_cast<size_t>(index) < m_Read.size() &&
        PDF_SamePageObject(pObj, m_Read[static_cast<size_t>(index)]))
      same[i] = index;
  }
  std::vector<bool> kept = LongestIncreasing(same);
  m_KeptIndex.assign(m_Objects.size(), -1);
  m_Cut.assign(m_Read.size(), true);
  for (size_t i = 0; i < m_Objects.size(); ++i) {
    if (kept[i]) {
      m_KeptIndex[i] = same[i];
      m_Cut[static_cast<size_t>(same[i])] = false;
    }
  }
  for (size_t j = 0; j < m_Read.size(); ++j) {
    if (!m_Cut[j])
      continue;
    m_bChanges = true;
    // An object drawn from the part not read stays there as it is: others may read those bytes otherwise.
    if (!m_Record.m_Objects[j].advanceKnown || m_Record.m_Objects[j].end > m_Record.m_Unread)
      return false;
  }
  // Past content this parse does not read nothing is written: it would not be read back.
  if (!AssignPlaces())
    return false;
  m_bChanges = m_bChanges || m_bWritesObjects;
  return true;
}

bool CPDF_ContentSplicer::Compatible(const CPDF_PageObject* pObj, const CPDF_ContentRecord::Seam& seam,
                                     bool bReopensMarks) const {
  if (seam.inText)
    return false;
  const CPDF_ParserState& state = seam.state;
  const double* m = state.m_CTMD;
  if (m[0] * m[3] - m[1] * m[2] == 0)
    return false;
  if (state.m_ClipPath.NotNull()) {
    if (pObj->m_ClipPath.IsNull()) {
      if (!PDF_ClipHoldsBox(state.m_ClipPath, pObj->GetRect()))
        return false;
    } else if (!PDF_SameClipPath(pObj->m_ClipPath, state.m_ClipPath)) {
      return false;
    }
  }
  if (!bReopensMarks && !PDF_IsMarkPrefix(seam.marks, pObj->m_ContentMark))
    return false;
  return PDF_IsDefaultExtState(state.m_GeneralState) || PDF_SameExtState(pObj->m_GeneralState, state.m_GeneralState);
}

bool CPDF_ContentSplicer::AssignPlaces() {
  const std::vector<CPDF_ContentRecord::Drawn>& drawn = m_Record.m_Objects;
  const std::vector<CPDF_ContentRecord::Seam>& seams = m_Record.m_Seams;
  size_t n = m_Objects.size();
  // Objects go no further than where the parse stopped reading: what follows is kept as it is.
  FX_DWORD end = m_Record.m_Unread;
  bool tail = end < m_Record.m_Size;
  // Where the next kept object begins, and the next kept one that is not text.
  std::vector<FX_DWORD> nextKept(n + 1, end), nextKeptShape(n + 1, end);
  for (size_t i = n; i-- > 0;) {
    nextKept[i] = nextKept[i + 1];
    nextKeptShape[i] = nextKeptShape[i + 1];
    int k = m_KeptIndex[i];
    if (k >= 0) {
      nextKept[i] = drawn[static_cast<size_t>(k)].begin;
      if (m_Objects[i]->m_Type != PDFPAGE_TEXT)
        nextKeptShape[i] = drawn[static_cast<size_t>(k)].begin;
    }
  }
  m_Seam.assign(n, -1);
  FX_DWORD lastKeptEnd = 0, floor = 0;
  bool after = false;
  // The place inside a text object the last object written anew went to, while no kept object
  // came after it: the next text goes there too where it fits (one closing of the text object, not
  // one a line). Elsewhere each object keeps the place nearest its own: a form may draw with the
  // text state of its place, and text written under another CTM is placed through its inverse.
  int last = -1;
  for (size_t i = 0; i < n; ++i) {
    int k = m_KeptIndex[i];
    if (k >= 0) {
      // One drawn from the part not read stays in it, after everything written.
      lastKeptEnd = std::max(lastKeptEnd, std::min(drawn[static_cast<size_t>(k)].end, end));
      last = -1;
      continue;
    }
    m_bWritesObjects = true;
    if (after) {
      m_Seam[i] = -2;
      continue;
    }
    const CPDF_PageObject* pObj = m_Objects[i];
    if (last >= 0 && pObj->m_Type == PDFPAGE_TEXT && seams[static_cast<size_t>(last)].withinText &&
        seams[static_cast<size_t>(last)].offset >= lastKeptEnd &&
        Compatible(pObj, seams[static_cast<size_t>(last)])) {
      m_Seam[i] = last;
      continue;
    }
    // Text may be written after text that stays (text drawn over text it does not touch looks
    // the same); nothing is written past a shape, image or form that stays.
    FX_DWORD lo = std::max(lastKeptEnd, floor);
    FX_DWORD hi = pObj->m_Type == PDFPAGE_TEXT ? nextKeptShape[i + 1] : nextKept[i + 1];
    FX_DWORD preferred = lo;
    int own = pObj->m_ContentIndex;
    if (pObj->m_ContentGen == m_pPage->m_ContentGen && own >= 0 && static_cast<size_t>(own) < drawn.size()) {
      FX_DWORD at = drawn[static_cast<size_t>(own)].begin;
      if (at >= lo && at <= hi)
        preferred = at;
    }
    auto first = std::lower_bound(seams.begin(), seams.end(), preferred,
                                  [](const CPDF_ContentRecord::Seam& s, FX_DWORD offset) { return s.offset < offset; });
    int chosen = -1;
    int tried = 0;
    for (auto it = first; it != seams.end() && it->offset <= hi && tried < kMaxSeamsTried; ++it, ++tried) {
      if (it->offset >= lo && Compatible(pObj, *it)) {
        chosen = static_cast<int>(it - seams.begin());
        break;
      }
    }
    tried = 0;
    for (auto it = first; chosen < 0 && it != seams.begin() && tried < kMaxSeamsTried; ++tried) {
      --it;
      if (it->offset < lo)
        break;
      if (it->offset <= hi && Compatible(pObj, *it))
        chosen = static_cast<int>(it - seams.begin());
    }
    // Before content not read, the last place there is stands in for the content's end: the
    // marked-content sequences open there are closed around what is written and opened again.
    if (chosen < 0 && tail && seams.back().offset >= lo && Compatible(pObj, seams.back(), true))
      chosen = static_cast<int>(seams.size() - 1);
    if (chosen < 0) {
      if (tail)
        return false;
      after = true;
      m_Seam[i] = -2;
      continue;
    }
    m_Seam[i] = chosen;
    last = chosen;
    floor = seams[static_cast<size_t>(chosen)].offset;
  }
  return true;
}

std::string CPDF_ContentSplicer::MarksOpened(const CPDF_ContentMark& marks) const {
  CFX_ByteTextBuffer buf;
  const CPDF_ContentMarkData* pData = marks.GetObject();
  for (int i = 0; pData && i < pData->CountItems(); ++i) {
    const CPDF_ContentMarkItem& item = pData->GetItem(i);
    buf << "/" << PDF_NameEncode(item.m_MarkName) << " ";
    if (item.m_ParamType == CPDF_ContentMarkItem::PropertiesDict && item.m_pParam)
      buf << "/" << PDF_NameEncode(m_pPage->RealizeResource(item.m_pParam, nullptr, "Properties", nullptr)) << " BDC\n";
    else if (item.m_ParamType == CPDF_ContentMarkItem::DirectDict && item.m_pParam)
      buf << static_cast<const CPDF_Object*>(item.m_pParam) << " BDC\n";
    else
      buf << "BMC\n";
  }
  return std::string(reinterpret_cast<const char*>(buf.GetBuffer()), static_cast<size_t>(buf.GetSize()));
}

std::string CPDF_ContentSplicer::Replacement(size_t index) const {
  const CPDF_ContentRecord::Drawn& d = m_Record.m_Objects[index];
  const std::string& data = m_Record.m_Data;
  std::string out;
  switch (d.op) {
    case CPDF_ContentRecord::kPath:
      // The path stays where it also clips, or where other operators stand among its own.
      if (d.pure && !d.clips)
        return out;
      out.assign(data, d.begin, d.paint - d.begin);
      out += " n\n";
      return out;
    case CPDF_ContentRecord::kShowText:
    case CPDF_ContentRecord::kNextLineShowText:
    case CPDF_ContentRecord::kNextLineShowTextSpaced: {
      int mode = m_Read[index]->m_TextState.GetTextMode();
      if (mode >= 4) {
        // Glyphs that also clip keep clipping what follows: drawn as a clip alone.
        out = " 7 Tr";
        out.append(data, d.begin, d.end - d.begin);
        out += " " + std::to_string(mode) + " Tr\n";
        return out;
      }
      out = " ";
      if (d.op == CPDF_ContentRecord::kNextLineShowTextSpaced) {
        AppendNumber(out, d.wordSpace);
        out += " Tw ";
        AppendNumber(out, d.charSpace);
        out += " Tc ";
      }
      if (d.op != CPDF_ContentRecord::kShowText)
        out += "T* ";
      // What follows in the text object goes on from where the text ended.
      if (d.advance != 0) {
        out += "[";
        AppendNumber(out, d.advance);
        out += "]TJ";
      }
      out += "\n";
      return out;
    }
    default:
      return out;
  }
}

// The content written: each stream's bytes, where each object's bytes went in them, and where
// what was copied of the content went.
struct CPDF_ContentSplicer::Output {
  struct Copied {
    FX_DWORD from, to;
    size_t piece, at;
  };
  std::vector<std::string> pieces;
  std::vector<std::vector<std::pair<size_t, size_t>>> ranges;
  std::vector<std::vector<CPDF_PageObject*>> owners;
  std::vector<Copied> copied;
};

void CPDF_ContentSplicer::Build(Output& out, const std::vector<size_t>& dropped) {
  const std::string& data = m_Record.m_Data;
  const std::vector<CPDF_ContentRecord::Stream>& streams = m_Record.m_Streams;
  const std::vector<CPDF_ContentRecord::Seam>& seams = m_Record.m_Seams;
  const std::vector<CPDF_ContentRecord::Drawn>& drawn = m_Record.m_Objects;
  const std::vector<CPDF_ContentRecord::TextBlock>& blocks = m_Record.m_TextBlocks;
  size_t nStreams = streams.size();
  out.pieces.assign(nStreams, std::string());
  out.ranges.assign(nStreams, {});
  out.owners.assign(nStreams, {});
  out.copied.clear();
  auto pieceAt = [&](FX_DWORD offset) {
    size_t i = 0;
    while (i + 1 < nStreams && streams[i + 1].begin <= offset)
      ++i;
    return i;
  };
  FX_DWORD pos = 0;
  auto copyTo = [&](FX_DWORD to) {
    for (size_t i = pieceAt(pos); pos < to && i < nStreams; ++i) {
      FX_DWORD begin = streams[i].begin, stop = streams[i].begin + streams[i].size;
      if (pos < begin)
        pos = std::min(begin, to);
      if (pos >= to)
        break;
      if (pos < stop) {
        FX_DWORD take = std::min(to, stop);
        out.copied.push_back({pos, take, i, out.pieces[i].size()});
        out.pieces[i].append(data, pos, take - pos);
        pos = take;
      }
      if (pos < to && i + 1 == nStreams)
        pos = to;
    }
    pos = std::max(pos, to);
  };
  auto writeBatch = [&](size_t piece, const std::string& before, const std::vector<CPDF_PageObject*>& objects,
                        const CPDF_ObjectStates& states, const CPDF_ContentMark& marks, const std::string& after) {
    CFX_ByteTextBuffer buf;
    std::vector<std::pair<FX_STRSIZE, FX_STRSIZE>> written;
    CPDF_ContentGenerator generator(m_pPage);
    generator.WriteObjectsAt(buf, objects, states, marks, &written);
    std::string& text = out.pieces[piece];
    text += before;
    size_t base = text.size();
    text.append(reinterpret_cast<const char*>(buf.GetBuffer()), static_cast<size_t>(buf.GetSize()));
    for (size_t i = 0; i < written.size() && i < objects.size(); ++i) {
      out.ranges[piece].push_back(
          {base + static_cast<size_t>(written[i].first), base + static_cast<size_t>(written[i].second)});
      out.owners[piece].push_back(objects[i]);
    }
    text += after;
  };

  // The objects written anew, by the seam they go to (in the order of the page's objects); those
  // of a seam in a text object taken out whole go to the seam before it.
  struct Event {
    FX_DWORD offset;
    int order;    // 0: a batch, 1: a cut
    size_t what;  // the batch, or the read object (blocks: drawn.size() + the block)
  };
  std::vector<std::pair<size_t, std::vector<CPDF_PageObject*>>> batches;
  std::vector<CPDF_PageObject*> afterAll;
  for (size_t i = 0; i < m_Objects.size(); ++i) {
    if (m_Seam[i] == -2) {
      afterAll.push_back(m_Objects[i]);
      continue;
    }
    if (m_Seam[i] < 0)
      continue;
    size_t seam = static_cast<size_t>(m_Seam[i]);
    long b = DroppedAt(dropped, seams[seam].offset, true);
    if (b >= 0)
      seam = m_BlockSeam[static_cast<size_t>(b)];
    if (batches.empty() || batches.back().first != seam)
      batches.push_back({seam, {}});
    batches.back().second.push_back(m_Objects[i]);
  }
  size_t movesBudget = kMaxMovesWritten;
  std::vector<Event> events;
  for (size_t b = 0; b < batches.size(); ++b)
    events.push_back({seams[batches[b].first].offset, 0, b});
  for (size_t j = 0; j < drawn.size(); ++j) {
    if (!m_Cut[j])
      continue;
    if (DroppedAt(dropped, drawn[j].begin, false) < 0)
      events.push_back({drawn[j].begin, 1, j});
  }
  for (size_t b : dropped)
    events.push_back({blocks[b].begin, 1, drawn.size() + b});
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return a.offset < b.offset || (a.offset == b.offset && a.order < b.order);
  });

  for (const Event& ev : events) {
    if (ev.order == 1) {
      copyTo(ev.offset);
      if (ev.what < drawn.size()) {
        out.pieces[pieceAt(ev.offset)] += Replacement(ev.what);
        pos = std::max(pos, drawn[ev.what].end);
      } else {
        pos = std::max(pos, blocks[ev.what - drawn.size()].end);
      }
      continue;
    }
    const CPDF_ContentRecord::Seam& seam = seams[batches[ev.what].first];
    copyTo(seam.offset);
    // Inside a text object, it is closed for the objects and opened again where it was: the text
    // matrix, the moves to the line's start (readers add up the numbers as they read them, not
    // always to the nearest value: the same moves come to the same line, their sum written as one
    // may not), then the text position along the line. Moves are written again only up to a
    // budget for the whole content (pages of many places in long text objects would cost the square
    // of their length); past it the line's start is one move.
    // Where content not read follows, the sequences open there may be closed around the objects
    // and opened again after them (nothing else comes after).
    bool reopen = false;
    if (m_Record.m_Unread < m_Record.m_Size && batches[ev.what].first + 1 == seams.size()) {
      for (const CPDF_PageObject* pObj : batches[ev.what].second)
        reopen = reopen || !PDF_IsMarkPrefix(seam.marks, pObj->m_ContentMark);
    }
    std::string before = seam.withinText ? "\nET\n" : "\n";
    std::string after = "\nQ\n";
    if (reopen) {
      for (int i = 0; i < seam.marks.CountItems(); ++i)
        before += "EMC\n";
      after += MarksOpened(seam.marks);
    }
    before += "q\n";
    if (seam.withinText) {
      after += "BT\n";
      if (!IsIdentity(seam.state.m_TextMatrixD)) {
        for (double v : seam.state.m_TextMatrixD) {
          AppendNumber(after, v);
          after += " ";
        }
        after += "Tm\n";
      }
      const std::vector<double>* moves = seam.movesKnown ? &seam.state.m_TextChain->m_Moves : nullptr;
      size_t count = 2 * seam.state.m_TextMoves;
      if (moves && count <= movesBudget) {
        movesBudget -= count;
        for (size_t k = 0; k + 1 < count; k += 2) {
          AppendNumber(after, (*moves)[k]);
          after += " ";
          AppendNumber(after, (*moves)[k + 1]);
          after += " Td\n";
        }
      } else if (seam.state.m_TextLineX != 0 || seam.state.m_TextLineY != 0) {
        AppendNumber(after, seam.state.m_TextLineX);
        after += " ";
        AppendNumber(after, seam.state.m_TextLineY);
        after += " Td\n";
      }
      if (seam.advance != 0) {
        after += "[";
        AppendNumber(after, seam.advance);
        after += "]TJ\n";
      }
    }
    if (seam.state.m_TextHorzScale != 1)
      before += "100 Tz\n";
    if (seam.state.m_TextRise != 0)
      before += "0 Ts\n";
    const double* m = seam.state.m_CTMD;
    if (!IsIdentity(m)) {
      // Back to the page's space, where the generator writes.
      double det = m[0] * m[3] - m[1] * m[2];
      double inv[6] = {m[3] / det, -m[1] / det, -m[2] / det, m[0] / det, 0, 0};
      inv[4] = -(m[4] * inv[0] + m[5] * inv[2]);
      inv[5] = -(m[4] * inv[1] + m[5] * inv[3]);
      for (double v : inv) {
        AppendNumber(before, v);
        before += " ";
      }
      before += "cm\n";
    }
    writeBatch(pieceAt(seam.offset), before, batches[ev.what].second, seam.state,
               reopen ? CPDF_ContentMark() : seam.marks, after);
  }
  copyTo(m_Record.m_Size);

  if (!afterAll.empty()) {
    // After the content, from the page's own state: the content is wrapped in "q ... Q" (with one
    // "q" more for each "Q" it writes beyond its own), and what it leaves open is closed.
    const CPDF_ContentRecord::Seam& end = seams.back();
    std::string opening;
    for (int i = 0; i <= m_Record.m_Underflow; ++i)
      opening += "q\n";
    out.pieces[0].insert(0, opening);
    for (Output::Copied& c : out.copied) {
      if (c.piece == 0)
        c.at += opening.size();
    }
    for (auto& r : out.ranges[0]) {
      r.first += opening.size();
      r.second += opening.size();
    }
    std::string closing = "\n";
    if (end.inText)
      closing += "ET\n";
    for (int i = 0; i < end.marks.CountItems(); ++i)
      closing += "EMC\n";
    for (int i = 0; i <= end.depth; ++i)
      closing += "Q\n";
    CPDF_ObjectStates initial;
    initial.m_ColorState.New();
    if (CPDF_ColorStateData* pColor = initial.m_ColorState.GetPrivateCopy())
      pColor->Default();
    initial.m_GeneralState.New();
    writeBatch(nStreams - 1, closing, afterAll, initial, CPDF_ContentMark(), "\n");
  }

  // Where the objects kept went.
  for (size_t i = 0; i < m_Objects.size(); ++i) {
    int k = m_KeptIndex[i];
    if (k < 0)
      continue;
    const CPDF_ContentRecord::Drawn& d = drawn[static_cast<size_t>(k)];
    auto it = std::upper_bound(out.copied.begin(), out.copied.end(), d.end - 1,
                               [](FX_DWORD offset, const Output::Copied& c) { return offset < c.from; });
    if (it == out.copied.begin())
      continue;
    --it;
    if (d.end > it->to)
      continue;
    size_t endAt = it->at + (d.end - it->from);
    size_t beginAt = d.begin >= it->from ? it->at + (d.begin - it->from) : it->at;
    out.ranges[it->piece].push_back({beginAt, endAt});
    out.owners[it->piece].push_back(m_Objects[i]);
  }
}

long CPDF_ContentSplicer::DroppedAt(const std::vector<size_t>& dropped, FX_DWORD offset, bool atEnd) const {
  const std::vector<CPDF_ContentRecord::TextBlock>& blocks = m_Record.m_TextBlocks;
  // The last block beginning before the offset (at it, for an object's operators).
  auto it = std::upper_bound(dropped.begin(), dropped.end(), offset, [&](FX_DWORD at, size_t b) {
    return atEnd ? at <= blocks[b].begin : at < blocks[b].begin;
  });
  if (it == dropped.begin())
    return -1;
  size_t b = *(it - 1);
  bool inside = atEnd ? offset > blocks[b].begin && offset <= blocks[b].end
                      : offset >= blocks[b].begin && offset < blocks[b].end;
  return inside ? static_cast<long>(b) : -1;
}

std::vector<CPDF_PageObject*> CPDF_ContentSplicer::ReadBack(const Output& out, std::unique_ptr<CPDF_Form>& holder,
                                                            CPDF_Stream*& pStream) const {
  // Joined as the page's streams are read: nothing between them, a word ending where one does.
  std::string joined;
  std::vector<FX_DWORD> starts;
  for (size_t i = 0; i < out.pieces.size(); ++i) {
    if (i)
      starts.push_back(static_cast<FX_DWORD>(joined.size()));
    joined += out.pieces[i];
  }
  pStream = new CPDF_Stream(nullptr, 0, CPDF_Dictionary::Create());
  pStream->SetData(reinterpret_cast<FX_LPCBYTE>(joined.data()), static_cast<FX_DWORD>(joined.size()), FALSE, FALSE);
  holder.reset(new CPDF_Form(m_pPage->GetDocument(), m_pPage->m_pPageResources, pStream, m_pPage->m_pResources));
  CPDF_ParseOptions options = m_Options;
  options.m_pJoinedStarts = starts.empty() ? nullptr : starts.data();
  options.m_nJoinedStarts = static_cast<int>(starts.size());
  holder->ParseContent(nullptr, nullptr, nullptr, &options, 0);
  return PDF_ObjectsOf(holder.get());
}

bool CPDF_ContentSplicer::Write() {
  if (!m_bChanges)
    return true;
  Output out;
  Build(out, {});
  // A text object all of whose text was cut is taken out whole, with the state it set, where the
  // content reads the same without it (objects written at its end are written at its start).
  std::vector<size_t> dropped = EmptiedTextBlocks();
  if (!dropped.empty()) {
    Output lean;
    Build(lean, dropped);
    std::unique_ptr<CPDF_Form> a, b;
    CPDF_Stream* pA = nullptr;
    CPDF_Stream* pB = nullptr;
    std::vector<CPDF_PageObject*> full = ReadBack(out, a, pA);
    std::vector<CPDF_PageObject*> cleaned = ReadBack(lean, b, pB);
    bool same = full.size() == cleaned.size();
    for (size_t i = 0; i < full.size() && same; ++i)
      same = PDF_SamePageObject(full[i], cleaned[i]);
    a.reset();
    b.reset();
    pA->Release();
    pB->Release();
    if (same)
      out = std::move(lean);
  }
  if (!Store(out.pieces))
    return false;
  Renumber(out.ranges, out.owners);
  return true;
}

std::vector<size_t> CPDF_ContentSplicer::EmptiedTextBlocks() const {
  const std::vector<CPDF_ContentRecord::TextBlock>& blocks = m_Record.m_TextBlocks;
  const std::vector<CPDF_ContentRecord::Drawn>& drawn = m_Record.m_Objects;
  const std::vector<CPDF_ContentRecord::Seam>& seams = m_Record.m_Seams;
  std::vector<size_t> emptied;
  m_BlockSeam.assign(blocks.size(), 0);
  // The objects written anew at a seam, by its offset (their seams come in order).
  std::vector<std::pair<FX_DWORD, size_t>> placed;
  for (size_t i = 0; i < m_Objects.size(); ++i) {
    if (m_Seam[i] >= 0)
      placed.push_back({seams[static_cast<size_t>(m_Seam[i])].offset, i});
  }
  size_t j = 0, s = 0;
  for (size_t b = 0; b < blocks.size(); ++b) {
    while (j < drawn.size() && drawn[j].begin < blocks[b].begin)
      ++j;
    size_t cut = 0, kept = 0;
    for (size_t k = j; k < drawn.size() && drawn[k].begin < blocks[b].end; ++k)
      (m_Cut[k] ? cut : kept)++;
    while (s < seams.size() && (seams[s].offset < blocks[b].begin || !seams[s].atText))
      ++s;
    if (kept || !cut || s >= seams.size() || seams[s].offset != blocks[b].begin)
      continue;
    // What is written at the block's end must fit where it begins.
    bool fits = true;
    auto first = std::upper_bound(placed.begin(), placed.end(), std::make_pair(blocks[b].begin, m_Objects.size()));
    for (auto it = first; it != placed.end() && it->first <= blocks[b].end && fits; ++it)
      fits = Compatible(m_Objects[it->second], seams[s]);
    if (fits) {
      m_BlockSeam[b] = s;
      emptied.push_back(b);
    }
  }
  return emptied;
}

bool CPDF_ContentSplicer::Store(std::vector<std::string>& pieces) {
  CPDF_Document* pDoc = m_pPage->GetDocument();
  CPDF_Dictionary* pPageDict = m_pPage->GetFormDict();
  CPDF_Object* pEntry = pPageDict->GetElement("Contents");
  CPDF_Object* pContents = pEntry ? pEntry->GetDirect() : nullptr;
  CPDF_Array* pArray = pContents ? pContents->AsArray() : nullptr;
  CPDF_Stream* pSingle = pContents ? pContents->AsStream() : nullptr;
  if ((!pArray && !pSingle) || (pArray && static_cast<size_t>(pArray->GetCount()) != pieces.size()) ||
      (pSingle && pieces.size() != 1))
    return false;
  // An array another page names too becomes the page's own.
  if (pArray && pArray->GetObjNum() && ArraySharedElsewhere(pDoc, pArray->GetObjNum(), pPageDict)) {
    CPDF_Object* pCopy = pArray->Clone();
    if (!pCopy || !pCopy->AsArray())
      return false;
    pPageDict->SetAt("Contents", pCopy);
    pArray = pCopy->AsArray();
  }
  const std::string& data = m_Record.m_Data;
  std::unordered_map<const CPDF_Stream*, int> uses;
  for (int k = 0; pArray && k < pArray->GetCount(); ++k)
    uses[pArray->GetStreamAt(k)]++;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const CPDF_ContentRecord::Stream& s = m_Record.m_Streams[i];
    if (pieces[i].size() == s.size && data.compare(s.begin, s.size, pieces[i]) == 0)
      continue;
    const std::string& piece = pieces[i];
    CPDF_Stream* pStream = pArray ? pArray->GetStreamAt(static_cast<int>(i)) : pSingle;
    FX_DWORD objnum = pStream ? pStream->GetObjNum() : 0;
    // A stream the page draws twice, or another page draws, is not written over.
    bool twice = uses[pStream] > 1;
    if (pStream && objnum && !twice && !pDoc->IsContentUsedElsewhere(objnum, pPageDict)) {
      pStream->SetData(reinterpret_cast<FX_LPCBYTE>(piece.data()), static_cast<FX_DWORD>(piece.size()), FALSE, FALSE);
      continue;
    }
    auto* pNew = new CPDF_Stream(nullptr, 0, CPDF_Dictionary::Create());
    pNew->SetData(reinterpret_cast<FX_LPCBYTE>(piece.data()), static_cast<FX_DWORD>(piece.size()), FALSE, FALSE);
    FX_DWORD newnum = pDoc->AddIndirectObject(pNew);
    if (pArray)
      pArray->SetAt(static_cast<int>(i), new CPDF_Reference(pDoc, newnum));
    else
      pPageDict->SetAtReference("Contents", pDoc, newnum);
  }
  return true;
}

void CPDF_ContentSplicer::Renumber(const std::vector<std::vector<std::pair<size_t, size_t>>>& ranges,
                                   const std::vector<std::vector<CPDF_PageObject*>>& owners) {
  for (CPDF_PageObject* pObj : m_Objects) {
    pObj->m_ContentGen = 0;
    pObj->m_ContentIndex = -1;
  }
  CPDF_ContentRecord record;
  CPDF_Page reread;
  reread.Load(m_pPage->GetDocument(), m_pPage->GetFormDict(), FALSE);
  CPDF_ParseOptions options = m_Options;
  options.m_pRecord = &record;
  reread.ParseContent(&options);
  m_Written = record.m_Data;
  m_pPage->m_ContentGen = reread.m_ContentGen;
  m_pPage->m_ContentSize = reread.m_ContentSize;
  m_pPage->m_ContentHash = reread.m_ContentHash;
  if (record.m_Streams.size() != ranges.size() || record.m_bIncomplete)
    return;
  // Each object's bytes in the content as joined, in order; an object the new content drew from
  // one object's bytes alone is that object.
  struct Owned {
    FX_DWORD begin, end;
    CPDF_PageObject* pObj;
    int hits;
    int index;
  };
  std::vector<Owned> owned;
  for (size_t p = 0; p < ranges.size(); ++p) {
    for (size_t i = 0; i < ranges[p].size(); ++i) {
      FX_DWORD base = record.m_Streams[p].begin;
      owned.push_back({base + static_cast<FX_DWORD>(ranges[p][i].first), base + static_cast<FX_DWORD>(ranges[p][i].second),
                       owners[p][i], 0, -1});
    }
  }
  std::sort(owned.begin(), owned.end(), [](const Owned& a, const Owned& b) { return a.begin < b.begin; });
  std::vector<CPDF_PageObject*> read = PDF_ObjectsOf(&reread);
  for (size_t k = 0; k < record.m_Objects.size() && k < read.size(); ++k) {
    FX_DWORD end = record.m_Objects[k].end;
    auto it = std::upper_bound(owned.begin(), owned.end(), end - 1,
                               [](FX_DWORD offset, const Owned& o) { return offset < o.begin; });
    if (it == owned.begin())
      continue;
    --it;
    if (end > it->end)
      continue;
    if (++it->hits == 1 && it->pObj->m_Type == read[k]->m_Type)
      it->index = static_cast<int>(k);
  }
  for (const Owned& o : owned) {
    if (o.hits == 1 && o.index >= 0) {
      o.pObj->m_ContentGen = reread.m_ContentGen;
      o.pObj->m_ContentIndex = o.index;
    }
  }
}
