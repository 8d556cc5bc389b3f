// The platform seam of CPDF_Document::AddWindowsFont: the metrics, widths and names of the
// installed font that a LOGFONTA selects, at a height of 1000 units. Under Windows through GDI
// (cpdf_windowsfont_win.cpp), natively through the graphics engine's system font source and
// FreeType (cpdf_windowsfont_posix.cpp).
#pragma once

#include "fpdfapi/fpdf_edit/fpdf_logfont.h"
#include "fxcrt/fx_basic.h"

class CPDF_WindowsFontMetrics {
 public:
  // The font of the description (whose height and width the caller has set to -1000 and 0), or
  // null when it has no outline metrics.
  static CPDF_WindowsFontMetrics* Open(const LOGFONTA* pLogFont);
  // Releases every platform object.
  virtual ~CPDF_WindowsFontMetrics();

  // Advance widths of the character values first to last, in thousandths of the em.
  virtual void GetWidths(int first, int last, int* widths) = 0;
  // The PostScript name (name id 6 of the "name" table), or empty.
  virtual CFX_ByteString GetPostScriptName() = 0;

  int m_ItalicAngle;  // tenths of a degree
  CFX_IntRect m_FontBox;  // left, top, right, bottom with y up (top above bottom)
  int m_CapHeight;
};
