// Opaque pictures on a printer. A page printed as a picture (a page with transparency) is tens of
// megabytes of pixels at a printer's resolution, and a driver's own picture code (a PostScript
// driver's run-length code, which only finds runs of equal bytes) keeps most of that. So the
// picture goes in strips of rows, each cut into pieces: pieces of one colour go as that one pixel
// stretched over them, neighbouring pieces whose colours share one palette of at most 256 as one
// picture of 4 or 8 bits a pixel (where a run of equal pixels is a run of equal bytes), and only
// pieces of more colours (a photograph) as they are. Every pixel still reaches the device as it
// was. Nothing is drawn as a filled shape: a printer may blacken the pixels a shape's edge
// touches, and so draw over a neighbouring piece.
#include <algorithm>
#include <cstring>
#include <vector>

#include "render/QndWindowsDevice_win.h"

namespace qndcore {

namespace {

// Pieces: rows of one strip, columns of one piece.
constexpr int kStripRows = 128;
constexpr int kPieceColumns = 64;
constexpr int kMaxColors = 256;

// Colours (24-bit, 0xRRGGBB) in an open-addressing table, at most kMaxColors, each with its
// palette index.
class ColorTable {
 public:
  ColorTable() { Clear(); }
  void Clear() {
    std::fill(std::begin(m_keys), std::end(m_keys), kEmpty);
    m_count = 0;
  }
  int Count() const { return m_count; }
  const uint32_t* Colors() const { return m_colors; }
  // The index of the colour, added when new; -1 when the table is full.
  int Index(uint32_t color) {
    size_t slot = Slot(color);
    while (m_keys[slot] != kEmpty) {
      if (m_keys[slot] == color) return m_index[slot];
      slot = (slot + 1) & (kSlots - 1);
    }
    if (m_count == kMaxColors) return -1;
    m_keys[slot] = color;
    m_index[slot] = static_cast<uint8_t>(m_count);
    m_colors[m_count] = color;
    return m_count++;
  }
  // Adds the colours; false (the table part-filled) when they do not all fit.
  bool Add(const std::vector<uint32_t>& colors) {
    for (uint32_t c : colors)
      if (Index(c) < 0) return false;
    return true;
  }

 private:
  static constexpr size_t kSlots = 1024;  // a power of two, four times the most colours
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
  static size_t Slot(uint32_t color) { return (color * 2654435761u) >> 22 & (kSlots - 1); }
  uint32_t m_keys[kSlots];
  uint8_t m_index[kSlots];
  uint32_t m_colors[kMaxColors];
  int m_count = 0;
};

// A picture's pixels as 0xRRGGBB.
struct Pixels {
  const uint8_t* data;
  int pitch;
  int step;  // bytes per pixel, 3 or 4 (blue, green, red first)
  const uint8_t* Row(int y) const { return data + static_cast<size_t>(y) * pitch; }
  // The colours of a run of a row, for each pixel.
  template <class Visit>
  void Scan(int y, int left, int right, Visit visit) const {
    const uint8_t* p = Row(y) + static_cast<size_t>(left) * step;
    if (step == 4) {
      for (int x = left; x < right; ++x, p += 4) {
        uint32_t word;
        std::memcpy(&word, p, 4);
        visit(x, word & 0xFFFFFFu);
      }
    } else {
      for (int x = left; x < right; ++x, p += 3)
        visit(x, static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0]);
    }
  }
};

// One piece of a strip: its colours, or none kept when it has more than kMaxColors.
struct Piece {
  std::vector<uint32_t> colors;
  bool rich = false;
};

void ReadPiece(const Pixels& px, int left, int top, int right, int bottom, ColorTable& table, Piece& piece) {
  table.Clear();
  piece.rich = false;
  uint32_t last = 0xFFFFFFFFu;
  for (int y = top; y < bottom && !piece.rich; ++y)
    px.Scan(y, left, right, [&](int, uint32_t c) {
      if (c == last || piece.rich) return;
      last = c;
      if (table.Index(c) < 0) piece.rich = true;
    });
  if (!piece.rich) piece.colors.assign(table.Colors(), table.Colors() + table.Count());
}

// One colour over the rectangle, as a picture of one pixel stretched over it.
bool DrawPlain(HDC dc, int left, int top, int right, int bottom, uint32_t color) {
  BITMAPINFO info = TopDownInfo(1, 1, 32);
  uint32_t pixel = color;
  return ::StretchDIBits(dc, left, top, right - left, bottom - top, 0, 0, 1, 1, &pixel, &info, DIB_RGB_COLORS,
                         SRCCOPY) != 0;
}

struct PaletteInfo {
  BITMAPINFOHEADER header;
  RGBQUAD colors[kMaxColors];
};

// The rectangle as a picture of the table's colours (which hold all of its colours). Not one bit a
// pixel: a driver may draw such a picture as a filled shape and a mask.
bool DrawIndexed(HDC dc, int x, int y, const Pixels& px, int left, int top, int right, int bottom, ColorTable& table,
                 std::vector<uint8_t>& scratch) {
  int bits = table.Count() <= 16 ? 4 : 8;
  int w = right - left, h = bottom - top, pitch = (w * bits + 31) / 32 * 4;
  scratch.assign(static_cast<size_t>(pitch) * h, 0);
  uint32_t last = 0xFFFFFFFFu;
  unsigned index = 0;
  for (int row = 0; row < h; ++row) {
    uint8_t* out = scratch.data() + static_cast<size_t>(row) * pitch;
    px.Scan(top + row, left, right, [&](int x, uint32_t c) {
      if (c != last) index = static_cast<unsigned>(table.Index(c)), last = c;
      int col = x - left;
      if (bits == 8)
        out[col] = static_cast<uint8_t>(index);
      else
        out[col >> 1] |= static_cast<uint8_t>(index << ((col & 1) ? 0 : 4));
    });
  }
  PaletteInfo info = {};
  info.header = TopDownInfo(w, h, bits).bmiHeader;
  info.header.biClrUsed = static_cast<DWORD>(table.Count());
  for (int i = 0; i < table.Count(); ++i) {
    uint32_t c = table.Colors()[i];
    info.colors[i] = {static_cast<BYTE>(c & 0xFF), static_cast<BYTE>(c >> 8 & 0xFF), static_cast<BYTE>(c >> 16 & 0xFF),
                      0};
  }
  return ::StretchDIBits(dc, x + left, y + top, w, h, 0, 0, w, h, scratch.data(), reinterpret_cast<BITMAPINFO*>(&info),
                         DIB_RGB_COLORS, SRCCOPY) != 0;
}

// The rectangle as it is, 24 bits a pixel.
bool DrawFull(HDC dc, int x, int y, const Pixels& px, int left, int top, int right, int bottom,
              std::vector<uint8_t>& scratch) {
  int w = right - left, h = bottom - top, pitch = (w * 3 + 3) & ~3;
  scratch.resize(static_cast<size_t>(pitch) * h);
  for (int row = 0; row < h; ++row) {
    const uint8_t* in = px.Row(top + row) + static_cast<size_t>(left) * px.step;
    uint8_t* out = scratch.data() + static_cast<size_t>(row) * pitch;
    if (px.step == 3) {
      std::memcpy(out, in, static_cast<size_t>(w) * 3);
    } else {
      for (int col = 0; col < w; ++col, in += 4, out += 3) out[0] = in[0], out[1] = in[1], out[2] = in[2];
    }
  }
  BITMAPINFO info = TopDownInfo(w, h, 24);
  return ::StretchDIBits(dc, x + left, y + top, w, h, 0, 0, w, h, scratch.data(), &info, DIB_RGB_COLORS, SRCCOPY) != 0;
}

}  // namespace

bool DrawPictureOnPrinter(HDC dc, Bitmap* bitmap, int x, int y) {
  const Pixels px = {bitmap->Data(), bitmap->Pitch(), Bitmap::BytesPerPixel(bitmap->Format())};
  // Only what can show is sent.
  RECT clip;
  if (::GetClipBox(dc, &clip) == ERROR) return false;
  const int left = std::max(0, static_cast<int>(clip.left) - x);
  const int right = std::min(bitmap->Width(), static_cast<int>(clip.right) - x);
  const int top = std::max(0, static_cast<int>(clip.top) - y);
  const int bottom = std::min(bitmap->Height(), static_cast<int>(clip.bottom) - y);
  if (left >= right || top >= bottom) return true;
  const int strips = (bottom - top + kStripRows - 1) / kStripRows;
  const int across = (right - left + kPieceColumns - 1) / kPieceColumns;
  auto pieceLeft = [&](int i) { return left + i * kPieceColumns; };
  auto pieceRight = [&](int i) { return std::min(right, left + (i + 1) * kPieceColumns); };
  auto stripTop = [&](int s) { return top + s * kStripRows; };
  auto stripBottom = [&](int s) { return std::min(bottom, top + (s + 1) * kStripRows); };
  ColorTable table;
  std::vector<uint8_t> scratch;
  std::vector<Piece> pieces(static_cast<size_t>(across));
  bool ok = true;
  for (int s = 0; s < strips; ++s) {
    for (int i = 0; i < across; ++i)
      ReadPiece(px, pieceLeft(i), stripTop(s), pieceRight(i), stripBottom(s), table, pieces[i]);
    int i = 0;
    while (i < across) {
      // Neighbours of one and the same colour go together as that colour, neighbours of too many
      // colours as they are, the others as long as their colours share one palette.
      int end = i + 1;
      auto plain = [&](int k) { return !pieces[k].rich && pieces[k].colors.size() == 1; };
      if (plain(i)) {
        while (end < across && plain(end) && pieces[end].colors[0] == pieces[i].colors[0]) ++end;
        ok &= DrawPlain(dc, x + pieceLeft(i), y + stripTop(s), x + pieceRight(end - 1), y + stripBottom(s),
                        pieces[i].colors[0]);
      } else if (pieces[i].rich) {
        while (end < across && pieces[end].rich) ++end;
        ok &= DrawFull(dc, x, y, px, pieceLeft(i), stripTop(s), pieceRight(end - 1), stripBottom(s), scratch);
      } else {
        table.Clear();
        table.Add(pieces[i].colors);
        while (end < across && !pieces[end].rich && !plain(end)) {
          // Joined only when all the neighbour's colours fit (the table is made again when not).
          if (!table.Add(pieces[end].colors)) {
            table.Clear();
            for (int k = i; k < end; ++k) table.Add(pieces[k].colors);
            break;
          }
          ++end;
        }
        ok &= DrawIndexed(dc, x, y, px, pieceLeft(i), stripTop(s), pieceRight(end - 1), stripBottom(s), table, scratch);
      }
      i = end;
    }
  }
  return ok;
}

}  // namespace qndcore
