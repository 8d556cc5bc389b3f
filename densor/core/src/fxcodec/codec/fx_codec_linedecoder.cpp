/*
 * Serves scanlines at the scaled output size over the source-specific ReadNextLine, RewindSource
 * and SelectOutputSize, which it calls. SetDownScale fixes the output size and allocates a cache
 * that keeps output lines in reading order. GetScanline gives random access by taking a line from
 * the cache, reusing the line read last, or rewinding and reading forward. SkipToLine advances the
 * same way and can stop when the pause query asks. m_NextLine, m_pLastScanline and the cache are
 * shared by all of these.
 */
#include "fxcodec/fx_codec_linedecoder.h"

#include <string.h>

#include "fxcodec/fx_codec.h"
#include "fxcrt/fx_basic.h"

// The row length in bytes is rounded up, so width 10, 3 components and 1 bit each give 30 bits,
// which is 4 bytes. A non-positive input or more than 0x7FFFFFF0 bytes gives 0.
uint32_t FXCODEC_LineBytes(int width, int comps, int bpc) {
  if (width <= 0 || comps <= 0 || bpc <= 0)
    return 0;
  uint64_t bits = static_cast<uint64_t>(width) * static_cast<uint64_t>(comps) * static_cast<uint64_t>(bpc);
  uint64_t bytes = (bits + 7) / 8;
  return bytes > 0x7FFFFFF0u ? 0 : static_cast<uint32_t>(bytes);
}

CFX_LineDecoder::CFX_LineDecoder() = default;

CFX_LineDecoder::~CFX_LineDecoder() {
  FX_Free(m_pCache);
}

// Because this operator new is noexcept, a failed allocation makes the new-expression yield null
// instead of throwing.
void* CFX_LineDecoder::operator new(size_t size) noexcept {
  return FX_Alloc(size);
}

void CFX_LineDecoder::operator delete(void* p) {
  FX_Free(p);
}

// -1 means the base class knows no offset into the source.
int CFX_LineDecoder::GetSourceOffset() {
  return -1;
}

void CFX_LineDecoder::ReleaseCache() {
  FX_Free(m_pCache);
  m_pCache = nullptr;
}

void CFX_LineDecoder::SetDownScale(int dest_width, int dest_height) {
  dest_width = dest_width < 0 ? -dest_width : dest_width;
  dest_height = dest_height < 0 ? -dest_height : dest_height;
  SelectOutputSize(dest_width, dest_height);
  // A cache of the same output size is kept with its cached lines; any other size drops it.
  if (m_pCache && m_pCache->m_Width == m_OutputWidth && m_pCache->m_Height == m_OutputHeight)
    return;
  ReleaseCache();
  if (m_Pitch <= 0 || m_OutputHeight <= 0)
    return;
  // A cache that cannot be had is not an error; so is one larger than the sizes we handle.
  uint64_t bytes = static_cast<uint64_t>(m_Pitch) * static_cast<uint64_t>(m_OutputHeight);
  if (bytes > 0x7FFFFFF0u - sizeof(LineCache))
    return;
  m_pCache = static_cast<LineCache*>(FX_AllocFlags(sizeof(LineCache) + static_cast<size_t>(bytes), 1));
  if (!m_pCache)
    return;
  m_pCache->m_Width = m_OutputWidth;
  m_pCache->m_Height = m_OutputHeight;
  m_pCache->m_nCachedLines = 0;
}

uint8_t* CFX_LineDecoder::CachedLine(int line) const {
  // The cached rows start right after the LineCache header, each m_Pitch bytes long.
  return reinterpret_cast<uint8_t*>(m_pCache + 1) + static_cast<size_t>(line) * static_cast<size_t>(m_Pitch);
}

uint8_t* CFX_LineDecoder::ReadNextLineWithCache() {
  uint8_t* line = ReadNextLine();
  if (line && m_pCache && m_NextLine == m_pCache->m_nCachedLines && m_NextLine < m_pCache->m_Height) {
    memcpy(CachedLine(m_NextLine), line, m_Pitch);
    m_pCache->m_nCachedLines++;
  }
  return line;
}

uint8_t* CFX_LineDecoder::GetScanline(int line) {
  if (line < 0 || line >= m_OutputHeight)
    return nullptr;
  if (m_pCache && line < m_pCache->m_nCachedLines)
    return CachedLine(line);
  // m_NextLine equal to line + 1 means this line was the one read last.
  if (m_NextLine == line + 1)
    return m_pLastScanline;
  if (m_NextLine < 0 || m_NextLine > line) {
    if (!RewindSource())
      return nullptr;
    m_NextLine = 0;
  }
  while (m_NextLine < line) {
    // Once the data has ended every later line is missing too; don't walk to a far line for it.
    if (!ReadNextLineWithCache()) {
      m_pLastScanline = nullptr;
      m_NextLine = line + 1;
      return nullptr;
    }
    m_NextLine++;
  }
  m_pLastScanline = ReadNextLineWithCache();
  m_NextLine++;
  return m_pLastScanline;
}

// Returns 1 when the pause query stopped the walk, so the caller can call again to resume;
// otherwise it returns 0.
int CFX_LineDecoder::SkipToLine(int line, IFX_PauseQuery* pause) {
  if (m_pCache && line < m_pCache->m_nCachedLines)
    return 0;
  if (m_NextLine == line || m_NextLine == line + 1)
    return 0;
  if (m_NextLine < 0 || m_NextLine > line) {
    RewindSource();
    m_NextLine = 0;
  }
  m_pLastScanline = nullptr;
  // The target is clamped so that the walk never reads past the output height.
  if (line > m_OutputHeight)
    line = m_OutputHeight;
  while (m_NextLine < line) {
    m_pLastScanline = ReadNextLineWithCache();
    m_NextLine++;
    if (!m_pLastScanline)
      break;
    if (pause && pause->ShouldPause())
      return 1;
  }
  return 0;
}
