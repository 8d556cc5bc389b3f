// Drawing one page's objects (or one annotation's appearance) with cairo.
//
// The renderer walks the page's object list, and the object lists of the forms it meets, with an
// explicit stack of frames, so that it can stop between any two objects and go on later with the
// same cairo context: a render in steps draws exactly what one render in a single step draws.
// Each frame knows the matrix from its holder's space to the device, the clip it has set and
// what finishing it means (restoring the cairo state, compositing a transparency group).
//
// Split by concern over several files: QndPageRender.cpp (walking, clipping, transparency, forms,
// annotations), QndRenderPath.cpp (paths, colours, patterns as sources), QndRenderText.cpp
// (glyph outlines, text, Type 3 glyphs), QndRenderImage.cpp (images and their masks) and
// QndRenderShading.cpp (shadings and tiling patterns).
#pragma once

#include <cairo.h>

#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "document/QndPageImpl.h"
#include "fpdfapi/fpdf_page/cpdf_docrenderdata.h"
#include "render/QndGlyphCache.h"
#include "render/QndGlyphPainter.h"
#include "fxcrt/fx_coordinates.h"

class CPDF_ClipPathData;
class CPDF_Dictionary;
class CPDF_ExtStateData;
class CPDF_Form;
class CPDF_FormObject;
class CPDF_ImageObject;
class CPDF_PageObject;
class CPDF_PageObjectHolder;
class CPDF_PathObject;
class CPDF_Pattern;
class CPDF_ShadingObject;
class CPDF_ShadingPattern;
class CPDF_TextObject;
class CPDF_TilingPattern;
class CPDF_Font;
class CPDF_Type3Char;
class CPDF_Object;
class CPDF_Stream;
class CFX_PathPoints;
class CFX_StrokeState;

namespace qndcore {

class OptionalContent;

// Frees a direct PDF object held alone.
struct ObjectRelease {
  void operator()(CPDF_Object* object) const;
};

// Bounds on the work one render does; what lies beyond them is skipped.
namespace render_limits {
// Forms (and Type 3 glyphs, tiling pattern cells, soft masks) drawn inside one another.
constexpr int kMaxNesting = 32;
// Pixels of one decoded image or one shading raster.
constexpr int64_t kMaxRasterPixels = int64_t(16) << 20;
// Patches or triangles of one mesh shading.
constexpr int kMaxMeshPatches = 1 << 20;
// Pixels of one tiling pattern cell.
constexpr int64_t kMaxCellPixels = int64_t(4) << 20;
// The largest glyph (pixels per em) drawn from a coverage mask.
constexpr double kMaxMaskedGlyphSize = 160;
}  // namespace render_limits

class PageRenderer {
 public:
  PageRenderer(cairo_t* cr, const QndCore_RenderOptions& options);
  ~PageRenderer();
  PageRenderer(const PageRenderer&) = delete;
  PageRenderer& operator=(const PageRenderer&) = delete;

  // The page's content with the page-to-device matrix. False when the page cannot be drawn.
  bool StartPage(Page* page, const CFX_Matrix& matrix);
  // The annotation's normal appearance, when its flags allow drawing it (false when they do not
  // or it has none: nothing is drawn then, which is no failure).
  bool StartAnnot(Page* page, CPDF_Dictionary* annot, const CFX_Matrix& matrix);
  // True when done; false when the pause asked to stop.
  bool Continue(IQndCore_Pause* pause);
  // True when something could not be drawn.
  bool Failed() const { return m_failed; }

  // Whether the annotation is drawn under the options' flags.
  static bool AnnotVisible(CPDF_Dictionary* annot, uint32_t flags);

 private:
  // What ends a frame: restoring the cairo state saved for it, or compositing the transparency
  // group it was drawn into (then restoring).
  enum class FrameEnd { kRestore, kGroup };
  struct Frame {
    CPDF_PageObjectHolder* holder = nullptr;
    void* pos = nullptr;  // FX_POSITION of the next object
    CFX_Matrix toDevice;  // holder space to device
    int level = 0;
    FrameEnd end = FrameEnd::kRestore;
    // For kGroup: how the group composites.
    double groupAlpha = 1;
    int groupBlend = 0;
    CPDF_Dictionary* groupMask = nullptr;
    CFX_Matrix groupMaskMatrix;  // the soft mask's space to device
    // The group started as a copy of its backdrop (non-isolated): compositing replaces the
    // backdrop by the group, weighted by alpha and mask, instead of drawing over it.
    bool groupOnBackdrop = false;
    // The clip this frame has set for its objects (at a cairo save level of its own), or null.
    const CPDF_ClipPathData* clip = nullptr;
    bool clipSaved = false;
    // An object the frame owns (an appearance drawn from an annotation's keys); it goes after the
    // holder made of it.
    std::unique_ptr<CPDF_Object, ObjectRelease> ownedObject;
    // A holder the frame owns (an annotation's appearance).
    std::unique_ptr<CPDF_PageObjectHolder> owned;
  };

  // Walking.
  void PushFrame(CPDF_PageObjectHolder* holder, const CFX_Matrix& toDevice, int level, FrameEnd end);
  // The document's optional content, read on first need.
  OptionalContent& Layers();
  // Whether the object shows under the optional content (its marks, and the "OC" of the form or
  // image it draws).
  bool ShowsUnderLayers(CPDF_PageObject* obj);
  void PopFrame();
  void DrawObject(Frame& frame, CPDF_PageObject* obj);
  // Makes the frame's clip the object's clip (kept while consecutive objects share it).
  bool ApplyClip(Frame& frame, CPDF_PageObject* obj);
  void ClipToPath(const CFX_PathPoints& path, const CFX_Matrix& matrix, int fillType);
  void ClipToTexts(CPDF_TextObject* const* texts, int count, const CFX_Matrix& toDevice);

  // Transparency. An object with a soft mask is drawn into a group (BeginMasked answers true),
  // which EndMasked composites through the mask.
  bool BeginMasked(CPDF_PageObject* obj);
  void EndMasked(CPDF_PageObject* obj, const Frame& frame);
  // Composites the group just popped (the cairo source) with alpha, blend mode and soft mask;
  // onBackdrop: the group holds its backdrop already (see Frame).
  void CompositeGroup(double alpha, int blend, CPDF_Dictionary* mask, const CFX_Matrix& maskMatrix,
                      bool onBackdrop = false);
  // The soft mask dictionary as an alpha pattern in device space, or null when it cannot be made
  // (the group then draws unmasked).
  cairo_pattern_t* SoftMaskPattern(CPDF_Dictionary* mask, const CFX_Matrix& toDevice);
  // Draws a holder at once and to the end (Type 3 glyphs, pattern cells, soft-mask groups) onto a
  // cairo context, one nesting level deeper.
  void RenderNested(cairo_t* cr, CPDF_PageObjectHolder* holder, const CFX_Matrix& toDevice, int level);

  // Kinds.
  void DrawPath(CPDF_PathObject* obj, const Frame& frame);
  void DrawText(CPDF_TextObject* obj, const Frame& frame);
  void DrawImage(CPDF_ImageObject* obj, const Frame& frame);
  void DrawShading(CPDF_ShadingObject* obj, const Frame& frame);
  void DrawForm(CPDF_FormObject* obj, const Frame& frame);

  // Paths and colours (QndRenderPath.cpp).
  void AppendPath(const CFX_PathPoints& path, const CFX_Matrix& matrix);
  // Sets up the pen for a stroke of the state in user space given by matrix (device pixels).
  void SetStroke(const CFX_StrokeState* state, const CFX_Matrix& matrix);
  double MiterLimit(double limit, double width) const;
  // Sets the cairo source for filling (or stroking) obj: a colour or a pattern. False when
  // nothing is to be drawn.
  bool SetPaint(CPDF_PageObject* obj, bool stroke, const Frame& frame, double alpha);
  bool SetPatternSource(CPDF_Pattern* pattern, const CPDF_PageObject* obj, bool stroke, const Frame& frame,
                        double alpha);

  // Text (QndRenderText.cpp).
  // The glyph's entry in the shared glyph cache (outline in em units, masks), made on first
  // use; null when the font has no glyph or face for the code.
  GlyphCache::Entry* GlyphEntry(CPDF_Font* font, unsigned long charcode, bool* vertical);
  // Fills the text object's glyphs with the current source through the masks; false when some
  // glyph is not upright or too large (the caller fills outlines then).
  bool FillTextMasks(CPDF_TextObject* obj, const CFX_Matrix& toDevice);
  // Appends the glyphs of the text object to the path, device space; false for Type 3 fonts.
  bool AppendTextPath(CPDF_TextObject* obj, const CFX_Matrix& toDevice);
  void DrawType3Text(CPDF_TextObject* obj, const Frame& frame);
  // The glyph as drawn at this matrix (to a quarter pixel), from the font's cache or drawn into
  // it now; null when it is too large to keep (it is drawn directly then). ix, iy: the pixel of
  // the glyph's origin.
  const CPDF_Type3Cache::Glyph* CachedType3Glyph(CPDF_Type3Cache* cache, CPDF_Type3Char* glyph, unsigned long charcode,
                                                 const CFX_Matrix& glyphToDevice, int level, int* ix, int* iy);

  // Images (QndRenderImage.cpp): the picture as a premultiplied surface of at most the size it
  // covers on the device (null when it cannot be decoded), and whether it is a stencil mask.
  cairo_surface_t* DecodeImage(CPDF_ImageObject* obj, const CFX_Matrix& imageToDevice, bool* stencil,
                               const Frame& frame);
  // Turns or mirrors the picture's pixels (a new surface replaces it) so that its pixels-to-device
  // matrix only scales up or down and moves; false when the matrix turns it at another angle.
  bool Upright(cairo_surface_t** picture, cairo_matrix_t* toDevice);
  // The picture pattern drawn into device pixels over the clip's extent, as a pattern that only
  // moves it there; null when that area is empty or too large.
  cairo_pattern_t* DevicePicture(cairo_pattern_t* pattern);
  // Whether the target is pixels; otherwise it keeps drawing commands (a printer's surface).
  bool DrawsPixels() const { return cairo_surface_get_type(cairo_get_target(m_cr)) == CAIRO_SURFACE_TYPE_IMAGE; }

  // Shadings and tiling patterns (QndRenderShading.cpp).
  // The shading as a cairo pattern in device space, or null. clip: device area to cover.
  cairo_pattern_t* ShadingPattern(CPDF_ShadingPattern* shading, const CFX_Matrix& toDevice, const cairo_rectangle_int_t& clip,
                                  bool background);
  // The pattern's cell repeated, in device space, or null; an uncoloured pattern paints color.
  cairo_pattern_t* TilingPattern(CPDF_TilingPattern* pattern, const CFX_Matrix& toDevice, const double* color,
                                 int level);
  // The cells of a pattern whose step is far larger than its box, drawn where they show over the
  // visible area (device space), or null when too many show.
  cairo_pattern_t* SparseTiling(CPDF_TilingPattern* pattern, const CFX_Matrix& toDevice, const double* color, int level);
  // The device area still visible (clip extents), integer pixels.
  cairo_rectangle_int_t ClipExtents() const;

  cairo_t* m_cr;
  QndCore_RenderOptions m_options;
  Page* m_page = nullptr;
  std::unique_ptr<OptionalContent> m_layers;
  std::vector<std::unique_ptr<Frame>> m_frames;
  // Soft masks already made, by mask dictionary, matrix and the device area they cover.
  struct MaskEntry {
    CPDF_Dictionary* dict;
    CFX_Matrix matrix;
    cairo_rectangle_int_t area;
    cairo_pattern_t* pattern;
  };
  std::vector<MaskEntry> m_masks;
  // The text colour last drawn from glyph masks, as the compositor has it.
  GlyphPainter::ColorMemo m_glyphColor;
  bool m_failed = false;
  int m_nesting = 0;  // Type 3 glyphs, tiling cells and soft masks being drawn inside others
  // Drawing (at any depth) inside a cell of a pattern whose cells are drawn where they show.
  bool m_inSparseCell = false;
};

}  // namespace qndcore
