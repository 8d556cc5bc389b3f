// Text of the page renderer: glyph outlines from the fonts' FreeType faces, drawn in every text
// rendering mode, text clips, and Type 3 glyphs drawn by running their procedures.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>

#include "render/QndPageRender.h"
#include "render/QndGlyphPainter.h"
#include "render/QndRenderUtil.h"
#include "fpdfapi/fonts/cpdf_cidfont.h"
#include "fpdfapi/fonts/cpdf_font.h"
#include "fpdfapi/fonts/cpdf_type3font.h"
#include "fpdfapi/fpdf_page/cpdf_page.h"
#include "fpdfapi/fpdf_page/cpdf_docrenderdata.h"
#include "fpdfapi/fpdf_page/cpdf_pageobject.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "graphics/fx_dib.h"

namespace qndcore {

namespace {

// FreeType faces are shared by every user of a document's fonts; renders on several threads
// (the view and a print job) take turns on them.
std::mutex g_faceLock;

// The matrix of one character: em units of its glyph to the device.
bool CharMatrix(const CFX_Matrix& textToDevice, double fontSize, double originX, double originY, double italic,
                cairo_matrix_t* out) {
  CFX_Matrix m(static_cast<float>(fontSize), 0, static_cast<float>(fontSize * italic), static_cast<float>(fontSize),
               static_cast<float>(originX), static_cast<float>(originY));
  m.Concat(textToDevice);
  return ToCairoMatrix(m, out);
}

}  // namespace

GlyphCache::Entry* PageRenderer::GlyphEntry(CPDF_Font* font, unsigned long charcode, bool* vertical) {
  FX_BOOL vert = FALSE;
  int glyph = font->GlyphFromCharCode(static_cast<FX_DWORD>(charcode), &vert);
  *vertical = vert != FALSE;
  CFX_Font* faceHolder = font->GetFace();
  FXFT_Face face = faceHolder ? faceHolder->GetFace() : nullptr;
  if (glyph < 0 || !face) return nullptr;
  CFX_FontSubstitution* subst = faceHolder->GetSubstitution();
  bool multipleMaster = subst && (subst->m_SubstFlags & FXFONT_SUBST_MM);
  // A stand-in's outline depends on the weight it is made for (and a fitted one on the width).
  GlyphCache::Key key{face, glyph, subst ? subst->m_Weight : 0, 0};
  if (multipleMaster) key.width = font->GetCharWidth(static_cast<FX_DWORD>(charcode));
  GlyphCache& cache = GlyphCache::Get();
  if (GlyphCache::Entry* entry = cache.Find(key)) return entry;
  GlyphCache::Entry* entry = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_faceLock);
    // A built-in substitute is fitted to the width and weight the PDF font asks for.
    if (multipleMaster) FitMultipleMasterWidth(face, glyph, key.width, subst->m_Weight);
    // The outline is loaded scaled, at kOutlineSize pixels per em, so that the rasteriser applies
    // every font matrix the program has (a CID-keyed CFF font may scale each of its font dicts
    // differently from the top one); unscaled outlines would miss them. The face's shared size is
    // put back afterwards.
    constexpr FT_UInt kOutlineSize = GlyphCache::kOutlineSize;
    FT_Size_Metrics kept = face->size ? face->size->metrics : FT_Size_Metrics();
    bool sized = FT_Set_Pixel_Sizes(face, kOutlineSize, kOutlineSize) == 0;
    if (sized &&
        FT_Load_Glyph(face, static_cast<FT_UInt>(glyph), FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) == 0 &&
        face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
      FT_Outline* outline = &face->glyph->outline;
      // A system face standing in for a bolder font is made bolder.
      if (subst && !multipleMaster && subst->m_Weight > 400)
        FT_Outline_Embolden(outline, static_cast<FT_Pos>(64 * kOutlineSize * (subst->m_Weight - 400) / 12000));
      entry = cache.Add(key, outline, face->glyph->library);
    }
    if (sized) FT_Set_Pixel_Sizes(face, kept.x_ppem ? kept.x_ppem : 64, kept.y_ppem ? kept.y_ppem : 64);
  }
  return entry ? entry : cache.Add(key, nullptr, nullptr);
}

bool PageRenderer::AppendTextPath(CPDF_TextObject* obj, const CFX_Matrix& toDevice) {
  CPDF_Font* font = obj->m_TextState.GetFont();
  if (!font || font->GetFontType() == PDFFONT_TYPE3) return false;
  double fontSize = obj->m_TextState.GetFontSize();
  CFX_Matrix textToDevice = obj->GetTextMatrix();
  textToDevice.Concat(toDevice);
  CFX_FontSubstitution* subst = font->GetFace() ? font->GetFace()->GetSubstitution() : nullptr;
  // A substitute standing in for an italic font leans as the font says.
  double italic = subst && subst->m_ItalicAngle ? -std::tan(subst->m_ItalicAngle * 3.14159265358979 / 180) : 0;
  for (int i = 0; i < obj->CountItems(); ++i) {
    CPDF_TextObjectItem item;
    obj->GetItemInfo(i, &item);
    if (item.m_CharCode == PDF_KERNING_MARKER) continue;
    bool vertical = false;
    GlyphCache::Entry* glyph = GlyphEntry(font, item.m_CharCode, &vertical);
    const cairo_path_t* path = glyph ? GlyphCache::Get().PathOf(glyph) : nullptr;
    cairo_matrix_t m;
    if (!path || !CharMatrix(textToDevice, fontSize, item.m_OriginX, item.m_OriginY, italic, &m)) continue;
    cairo_matrix_scale(&m, 1 / GlyphCache::kPathUnitsPerEm, 1 / GlyphCache::kPathUnitsPerEm);
    cairo_save(m_cr);
    cairo_set_matrix(m_cr, &m);
    cairo_append_path(m_cr, path);
    cairo_restore(m_cr);
  }
  return true;
}

bool PageRenderer::FillTextMasks(CPDF_TextObject* obj, const CFX_Matrix& toDevice) {
  // Masks are pixels: a target that keeps drawing commands (a printer's) gets the outlines.
  if (!DrawsPixels()) return false;
  CPDF_Font* font = obj->m_TextState.GetFont();
  CFX_FontSubstitution* subst = font->GetFace() ? font->GetFace()->GetSubstitution() : nullptr;
  if (subst && subst->m_ItalicAngle) return false;
  double fontSize = obj->m_TextState.GetFontSize();
  CFX_Matrix textToDevice = obj->GetTextMatrix();
  textToDevice.Concat(toDevice);
  // Only text whose glyphs stand upright at a moderate size is drawn from masks.
  for (int pass = 0; pass < 2; ++pass) {
    std::optional<GlyphPainter> painter;
    if (pass == 1) painter.emplace(m_cr, &m_glyphColor);
    for (int i = 0; i < obj->CountItems(); ++i) {
      CPDF_TextObjectItem item;
      obj->GetItemInfo(i, &item);
      if (item.m_CharCode == PDF_KERNING_MARKER) continue;
      cairo_matrix_t m;
      if (!CharMatrix(textToDevice, fontSize, item.m_OriginX, item.m_OriginY, 0, &m)) continue;
      if (pass == 0) {
        if (std::fabs(m.xy) > 1e-6 || std::fabs(m.yx) > 1e-6 ||
            std::fabs(m.xx) > render_limits::kMaxMaskedGlyphSize || std::fabs(m.yy) > render_limits::kMaxMaskedGlyphSize)
          return false;
        // The glyphs differ only in their origins: what holds for one drawn holds for all.
        break;
      }
      bool vertical = false;
      GlyphCache::Entry* entry = GlyphEntry(font, item.m_CharCode, &vertical);
      if (!entry || !entry->drawn) continue;
      double x = ClampCoordinate(m.x0), y = ClampCoordinate(m.y0);
      int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
      int subX = static_cast<int>(std::lround((x - ix) * 4)), subY = static_cast<int>(std::lround((y - iy) * 4));
      if (subX == 4) ++ix, subX = 0;
      if (subY == 4) ++iy, subY = 0;
      painter->Draw(GlyphCache::Get().MaskOf(entry, m.xx, m.yy, subX, subY), ix, iy);
    }
  }
  return true;
}

void PageRenderer::DrawText(CPDF_TextObject* obj, const Frame& frame) {
  CPDF_Font* font = obj->m_TextState.GetFont();
  if (!font || obj->CountItems() == 0) return;
  if (font->GetFontType() == PDFFONT_TYPE3) {
    DrawType3Text(obj, frame);
    return;
  }
  int mode = obj->m_TextState.GetTextMode();
  bool fill = mode == 0 || mode == 2 || mode == 4 || mode == 6;
  bool stroke = mode == 1 || mode == 2 || mode == 5 || mode == 6;
  if (!fill && !stroke) return;  // invisible, or clipping only (the clip is the next objects')
  const CPDF_ExtStateData* state = obj->m_GeneralState.GetObject();
  bool masked = BeginMasked(obj);
  cairo_save(m_cr);
  if (state) cairo_set_operator(m_cr, BlendOperator(state->m_BlendType));
  bool filled = false;
  if (fill && !stroke) {
    // Plain filled text, the common case, comes from the glyph masks.
    if (SetPaint(obj, false, frame, state ? state->m_FillAlpha : 1) && FillTextMasks(obj, frame.toDevice)) filled = true;
    if (filled) {
      cairo_restore(m_cr);
      if (masked) EndMasked(obj, frame);
      return;
    }
  }
  cairo_new_path(m_cr);
  AppendTextPath(obj, frame.toDevice);
  cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
  if (fill && SetPaint(obj, false, frame, state ? state->m_FillAlpha : 1)) cairo_fill_preserve(m_cr);
  if (stroke && SetPaint(obj, true, frame, state ? state->m_StrokeAlpha : 1)) {
    // The pen is in the user space the text was shown in: the CTM kept with the text state.
    const CPDF_TextStateData* text = obj->m_TextState.GetObject();
    CFX_Matrix ctm(text->m_CTM[0], text->m_CTM[2], text->m_CTM[1], text->m_CTM[3], 0, 0);
    ctm.Concat(frame.toDevice);
    SetStroke(obj->m_GraphState.GetObject(), ctm);
    cairo_stroke_preserve(m_cr);
    cairo_identity_matrix(m_cr);
  }
  cairo_new_path(m_cr);
  cairo_restore(m_cr);
  if (masked) EndMasked(obj, frame);
}

void PageRenderer::ClipToTexts(CPDF_TextObject* const* texts, int count, const CFX_Matrix& toDevice) {
  // Each layer (ended by a null entry) is the union of its glyphs; layers intersect.
  bool open = false;
  for (int i = 0; i < count; ++i) {
    if (!texts[i]) {
      if (open) {
        cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
        cairo_clip(m_cr);
        open = false;
      }
      continue;
    }
    if (!open) {
      cairo_new_path(m_cr);
      open = true;
    }
    AppendTextPath(texts[i], toDevice);
  }
  if (open) {
    cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
    cairo_clip(m_cr);
  }
}

const CPDF_Type3Cache::Glyph* PageRenderer::CachedType3Glyph(CPDF_Type3Cache* cache, CPDF_Type3Char* glyph,
                                                              unsigned long charcode, const CFX_Matrix& glyphToDevice,
                                                              int level, int* ix, int* iy) {
  // The origin's pixel and the quarter pixel within it.
  double x = ClampCoordinate(glyphToDevice.e), y = ClampCoordinate(glyphToDevice.f);
  *ix = static_cast<int>(std::floor(x));
  *iy = static_cast<int>(std::floor(y));
  int subX = static_cast<int>(std::lround((x - *ix) * 4)), subY = static_cast<int>(std::lround((y - *iy) * 4));
  if (subX == 4) ++*ix, subX = 0;
  if (subY == 4) ++*iy, subY = 0;
  const FX_FLOAT matrix[4] = {glyphToDevice.a, glyphToDevice.b, glyphToDevice.c, glyphToDevice.d};
  if (const CPDF_Type3Cache::Glyph* kept = cache->Find(static_cast<FX_DWORD>(charcode), matrix, subX, subY))
    return kept;
  // The glyph drawn once at this size and position, into a bitmap around what it covers.
  CFX_Matrix placed = glyphToDevice;
  placed.e = subX / 4.0f;
  placed.f = subY / 4.0f;
  CFX_FloatRect box = glyph->m_pForm->CalcBoundingBox();
  placed.TransformRect(box);
  box.Normalize();
  // Glyphs larger than this, or drawn far from their origin, are drawn directly.
  constexpr double kMaxSide = 512, kMaxReach = 1 << 20;
  auto inReach = [&](double v) { return std::isfinite(v) && std::fabs(v) < kMaxReach; };
  if (!inReach(box.left) || !inReach(box.right) || !inReach(box.bottom) || !inReach(box.top) ||
      box.right - box.left > kMaxSide || box.top - box.bottom > kMaxSide)
    return nullptr;
  // Two pixels of room for pens and anti-aliasing.
  int left = static_cast<int>(std::floor(box.left)) - 2, top = static_cast<int>(std::floor(box.bottom)) - 2;
  int width = static_cast<int>(std::ceil(box.right)) + 2 - left, height = static_cast<int>(std::ceil(box.top)) + 2 - top;
  bool colored = glyph->m_bColored != FALSE;
  cairo_surface_t* surface = cairo_image_surface_create(colored ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_A8, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_t* cr = cairo_create(surface);
  placed.e -= static_cast<float>(left);
  placed.f -= static_cast<float>(top);
  RenderNested(cr, glyph->m_pForm, placed, level);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  // Kept as the core's bitmap: an 8-bit mask, or premultiplied blue, green, red, alpha.
  CFX_Bitmap* bitmap = new CFX_Bitmap;
  bool any = false;
  if (bitmap && bitmap->Create(width, height, colored ? FXDIB_Argb : FXDIB_8bppMask)) {
    const uint8_t* src = cairo_image_surface_get_data(surface);
    int srcStride = cairo_image_surface_get_stride(surface);
    size_t rowBytes = static_cast<size_t>(width) * (colored ? 4 : 1);
    for (int row = 0; row < height; ++row) {
      const uint8_t* from = src + static_cast<size_t>(row) * srcStride;
      std::memcpy(bitmap->GetWritableScanline(row), from, rowBytes);
      for (size_t k = 0; k < rowBytes && !any; ++k) any = from[k] != 0;
    }
  } else {
    delete bitmap;
    bitmap = nullptr;
  }
  cairo_surface_destroy(surface);
  if (!bitmap) return nullptr;
  if (!any) {
    delete bitmap;
    bitmap = nullptr;
  }
  return cache->Keep(static_cast<FX_DWORD>(charcode), matrix, subX, subY, bitmap, left, top);
}

void PageRenderer::DrawType3Text(CPDF_TextObject* obj, const Frame& frame) {
  CPDF_Type3Font* font = static_cast<CPDF_Type3Font*>(obj->m_TextState.GetFont());
  int level = frame.level + 1;
  if (level > render_limits::kMaxNesting || m_nesting >= render_limits::kMaxNesting) return;
  // Invisible text (mode 3, the text layer over a scanned page) and text that only clips (mode
  // 7) paint nothing; a Type 3 glyph gives no outline to clip with.
  int mode = obj->m_TextState.GetTextMode();
  if (mode == 3 || mode == 7) return;
  double fontSize = obj->m_TextState.GetFontSize();
  CFX_Matrix textToDevice = obj->GetTextMatrix();
  textToDevice.Concat(frame.toDevice);
  const CPDF_ExtStateData* state = obj->m_GeneralState.GetObject();
  double alpha = state ? state->m_FillAlpha : 1;
  // The document's glyph cache of the font: each glyph's procedure runs once per size.
  CPDF_Document* doc = m_page ? m_page->GetDocument() : nullptr;
  CPDF_DocRenderData* renderData = doc ? doc->GetRenderData() : nullptr;
  CPDF_Type3Cache* cache = renderData ? renderData->GetCachedType3(font) : nullptr;
  bool masked = BeginMasked(obj);
  cairo_save(m_cr);
  if (state) cairo_set_operator(m_cr, BlendOperator(state->m_BlendType));
  // The fill of uncoloured glyphs, set up once (-1: not yet, 0: nothing to paint).
  int paint = -1;
  for (int i = 0; i < obj->CountItems(); ++i) {
    CPDF_TextObjectItem item;
    obj->GetItemInfo(i, &item);
    if (item.m_CharCode == PDF_KERNING_MARKER) continue;
    CPDF_Type3Char* glyph = font->LoadChar(item.m_CharCode, frame.level);
    if (!glyph || !glyph->m_pForm) continue;
    // Glyph space through the font matrix, scaled by the size, to the character's origin.
    CFX_Matrix glyphToDevice = font->GetFontMatrix();
    glyphToDevice.Concat(CFX_Matrix(static_cast<float>(fontSize), 0, 0, static_cast<float>(fontSize), item.m_OriginX,
                                    item.m_OriginY));
    glyphToDevice.Concat(textToDevice);
    int ix = 0, iy = 0;
    const CPDF_Type3Cache::Glyph* kept =
        cache ? CachedType3Glyph(cache, glyph, item.m_CharCode, glyphToDevice, level, &ix, &iy) : nullptr;
    if (kept) {
      if (!kept->m_pBitmap) continue;
      CFX_Bitmap* bitmap = kept->m_pBitmap;
      bool colored = bitmap->GetFormat() == FXDIB_Argb;
      cairo_surface_t* surface =
          cairo_image_surface_create_for_data(bitmap->GetBuffer(), colored ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_A8,
                                              bitmap->GetWidth(), bitmap->GetHeight(), static_cast<int>(bitmap->GetPitch()));
      if (colored) {
        cairo_set_source_surface(m_cr, surface, ix + kept->m_Left, iy + kept->m_Top);
        cairo_paint_with_alpha(m_cr, alpha);
        paint = -1;
      } else {
        if (paint < 0) paint = SetPaint(obj, false, frame, alpha) ? 1 : 0;
        if (paint) cairo_mask_surface(m_cr, surface, ix + kept->m_Left, iy + kept->m_Top);
      }
      cairo_surface_destroy(surface);
      continue;
    }
    cairo_push_group(m_cr);
    RenderNested(m_cr, glyph->m_pForm, glyphToDevice, level);
    paint = -1;
    if (glyph->m_bColored) {
      // "d0": the procedure's own colours.
      cairo_pop_group_to_source(m_cr);
      cairo_paint_with_alpha(m_cr, alpha);
    } else {
      // "d1": the procedure gives a shape that the text's fill colour paints.
      cairo_pattern_t* shape = cairo_pop_group(m_cr);
      if (SetPaint(obj, false, frame, alpha)) cairo_mask(m_cr, shape);
      cairo_pattern_destroy(shape);
    }
  }
  cairo_restore(m_cr);
  if (cache) renderData->ReleaseCachedType3(font);
  if (masked) EndMasked(obj, frame);
}

}  // namespace qndcore
