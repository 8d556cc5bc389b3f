#include "render/QndPageRender.h"

#include <algorithm>
#include <cmath>

#include "QndEnvironment.h"
#include "QndLock.h"
#include "document/QndOptionalContent.h"
#include "render/QndRenderUtil.h"
#include "annot/QndAnnotAppearance.h"
#include "fpdfapi/fpdf_page/cpdf_page.h"
#include "fpdfapi/fpdf_page/cpdf_image.h"
#include "fpdfapi/fpdf_page/cpdf_pageobject.h"
#include "fpdfapi/fpdf_page/cpdf_pattern.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/fpdf_objects.h"

namespace qndcore {

namespace {

// Annotation flags.
constexpr int kAnnotHidden = 2;
constexpr int kAnnotPrint = 4;
constexpr int kAnnotNoView = 32;

}  // namespace

void ObjectRelease::operator()(CPDF_Object* object) const {
  if (object) object->Release();
}

PageRenderer::PageRenderer(cairo_t* cr, const QndCore_RenderOptions& options)
    : m_cr(cairo_reference(cr)), m_options(options) {}

PageRenderer::~PageRenderer() {
  CoreGuard guard;
  // Frames left by a render that did not finish still hold cairo save levels and groups.
  while (!m_frames.empty()) PopFrame();
  for (MaskEntry& mask : m_masks) cairo_pattern_destroy(mask.pattern);
  cairo_destroy(m_cr);
}

bool PageRenderer::StartPage(Page* page, const CFX_Matrix& matrix) {
  CoreGuard guard;
  if (!page || !EnsurePdfCore()) return false;
  m_page = page;
  page->Parse();
  CPDF_Page* pdfPage = page->GetPdfPage();
  if (!pdfPage) return false;
  cairo_save(m_cr);
  // Nothing outside the page's visible area shows (the media box, when asked for).
  CFX_FloatRect box = (m_options.flags & QNDCORE_RENDER_MEDIABOX) ? page->GetMediaRect() : page->GetBBox();
  CFX_PathPoints frame;
  frame.AppendRect(box.left, box.bottom, box.right, box.top);
  ClipToPath(frame, matrix, FXFILL_WINDING);
  if (pdfPage->m_bBackgroundAlphaNeeded) {
    // The page is a group of its own over a transparent backdrop, composited onto the paper when
    // done: a blend mode such as Difference that finds nothing beneath leaves its colour as it is
    // (over the white paper it would turn it inverted). Pages without such blend modes look the
    // same either way and draw straight onto the bitmap.
    cairo_push_group(m_cr);
    PushFrame(pdfPage, matrix, 0, FrameEnd::kGroup);
    return true;
  }
  PushFrame(pdfPage, matrix, 0, FrameEnd::kRestore);
  return true;
}

OptionalContent& PageRenderer::Layers() {
  if (!m_layers) m_layers.reset(new OptionalContent(m_page ? m_page->GetDocument() : nullptr));
  return *m_layers;
}

bool PageRenderer::ShowsUnderLayers(CPDF_PageObject* obj) {
  OptionalContent& layers = Layers();
  if (!layers.ObjectVisible(obj)) return false;
  if (obj->m_Type == PDFPAGE_FORM) {
    CPDF_Form* form = static_cast<CPDF_FormObject*>(obj)->m_pForm;
    return !form || layers.DictVisible(form->GetFormDict());
  }
  if (obj->m_Type == PDFPAGE_IMAGE) {
    CPDF_Image* image = static_cast<CPDF_ImageObject*>(obj)->m_pImage;
    return !image || layers.DictVisible(image->GetDict());
  }
  return true;
}

bool PageRenderer::AnnotVisible(CPDF_Dictionary* annot, uint32_t flags) {
  int f = annot->GetInteger("F");
  if (f & kAnnotHidden) return false;
  if (flags & QNDCORE_RENDER_PRINTING) return (f & kAnnotPrint) != 0;
  return (f & kAnnotNoView) == 0;
}

bool PageRenderer::StartAnnot(Page* page, CPDF_Dictionary* annot, const CFX_Matrix& matrix) {
  CoreGuard guard;
  if (!page || !annot || !EnsurePdfCore() || !AnnotVisible(annot, m_options.flags)) return false;
  m_page = page;
  if (!Layers().DictVisible(annot)) return false;
  CPDF_Dictionary* ap = annot->GetDict("AP");
  CPDF_Object* normal = ap ? ap->GetElementValue("N") : nullptr;
  if (normal && normal->IsDictionary()) {
    // Appearance states: the one "AS" names.
    CPDF_Object* state = normal->AsDictionary()->GetElementValue(annot->GetConstString("AS"));
    normal = state;
  }
  CPDF_Stream* stream = normal ? normal->AsStream() : nullptr;
  // An annotation of a kind the core draws itself, without any appearance, is drawn from its keys
  // as other readers do; the file is not changed for it.
  std::unique_ptr<CPDF_Object, ObjectRelease> transient;
  if (!ap || !ap->KeyExist("N")) {
    transient.reset(NewTransientAppearance(annot));
    stream = transient ? transient->AsStream() : nullptr;
  }
  if (!stream || !stream->GetDict()) return false;
  CPDF_Page* pdfPage = page->GetPdfPage();
  if (!pdfPage) return false;
  std::unique_ptr<CPDF_Form> form(new CPDF_Form(page->GetDocument(), pdfPage->GetResources(), stream));
  form->ParseContent(nullptr, nullptr, nullptr, nullptr, 1);
  // The appearance's box, through its matrix, is fitted onto the annotation's rectangle.
  CPDF_Dictionary* dict = stream->GetDict();
  CFX_FloatRect box = dict->GetRect("BBox");
  box.Normalize();
  dict->GetMatrix("Matrix").TransformRect(box);
  box.Normalize();
  CFX_FloatRect rect = annot->GetRect("Rect");
  rect.Normalize();
  CFX_Matrix fit(1, 0, 0, 1, rect.left - box.left, rect.bottom - box.bottom);
  if (transient)
    fit.SetIdentity();
  else if (box.Width() > 0 && box.Height() > 0)
    fit.Set(rect.Width() / box.Width(), 0, 0, rect.Height() / box.Height(), rect.left - box.left * rect.Width() / box.Width(),
            rect.bottom - box.bottom * rect.Height() / box.Height());
  fit.Concat(matrix);
  cairo_save(m_cr);
  // The appearance carries its own opacity: other readers leave /CA to whoever wrote it, and so
  // does the core.
  PushFrame(form.get(), fit, 1, FrameEnd::kRestore);
  m_frames.back()->owned = std::move(form);
  m_frames.back()->ownedObject = std::move(transient);
  return true;
}

void PageRenderer::PushFrame(CPDF_PageObjectHolder* holder, const CFX_Matrix& toDevice, int level, FrameEnd end) {
  std::unique_ptr<Frame> frame(new Frame);
  frame->holder = holder;
  frame->pos = holder->GetFirstObjectPosition();
  frame->toDevice = toDevice;
  frame->level = level;
  frame->end = end;
  m_frames.push_back(std::move(frame));
}

void PageRenderer::PopFrame() {
  Frame& frame = *m_frames.back();
  if (frame.clipSaved) cairo_restore(m_cr);
  if (frame.end == FrameEnd::kGroup) {
    cairo_pop_group_to_source(m_cr);
    CompositeGroup(frame.groupAlpha, frame.groupBlend, frame.groupMask, frame.groupMaskMatrix, frame.groupOnBackdrop);
  }
  cairo_restore(m_cr);
  m_frames.pop_back();
}

bool PageRenderer::Continue(IQndCore_Pause* pause) {
  CoreGuard guard;
  while (!m_frames.empty()) {
    Frame& frame = *m_frames.back();
    FX_POSITION pos = static_cast<FX_POSITION>(frame.pos);
    if (!pos) {
      PopFrame();
      continue;
    }
    CPDF_PageObject* obj = frame.holder->GetNextObject(pos);
    frame.pos = pos;
    if (obj) DrawObject(frame, obj);
    if (pause && pause->NeedToPause()) return m_frames.empty();
  }
  return true;
}

void PageRenderer::RenderNested(cairo_t* cr, CPDF_PageObjectHolder* holder, const CFX_Matrix& toDevice, int level) {
  if (level > render_limits::kMaxNesting || m_nesting >= render_limits::kMaxNesting) return;
  PageRenderer nested(cr, m_options);
  nested.m_page = m_page;
  nested.m_nesting = m_nesting + 1;
  nested.m_inSparseCell = m_inSparseCell;
  cairo_save(cr);
  nested.PushFrame(holder, toDevice, level, FrameEnd::kRestore);
  nested.Continue(nullptr);
  if (nested.Failed()) m_failed = true;
}

bool PageRenderer::ApplyClip(Frame& frame, CPDF_PageObject* obj) {
  const CPDF_ClipPathData* clip = obj->m_ClipPath.GetObject();
  if (clip != frame.clip || !frame.clipSaved) {
    if (frame.clipSaved) cairo_restore(m_cr);
    frame.clipSaved = false;
    frame.clip = clip;
    if (clip) {
      cairo_save(m_cr);
      frame.clipSaved = true;
      for (int i = 0; i < obj->m_ClipPath.GetPathCount(); ++i) {
        CPDF_Path path = obj->m_ClipPath.GetPath(i);
        const CFX_PathPoints* points = path.GetObject();
        if (!points || points->GetPointCount() == 0) {
          // An empty clip path leaves nothing visible.
          cairo_rectangle(m_cr, 0, 0, 0, 0);
          cairo_clip(m_cr);
          break;
        }
        ClipToPath(*points, frame.toDevice, obj->m_ClipPath.GetClipType(i));
      }
      if (int count = obj->m_ClipPath.GetTextCount()) ClipToTexts(clip->m_pTextList, count, frame.toDevice);
    }
  }
  double x1, y1, x2, y2;
  cairo_clip_extents(m_cr, &x1, &y1, &x2, &y2);
  return x2 > x1 && y2 > y1;
}

void PageRenderer::ClipToPath(const CFX_PathPoints& path, const CFX_Matrix& matrix, int fillType) {
  cairo_new_path(m_cr);
  AppendPath(path, matrix);
  cairo_set_fill_rule(m_cr, fillType == FXFILL_ALTERNATE ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_clip(m_cr);
}

void PageRenderer::DrawObject(Frame& frame, CPDF_PageObject* obj) {
  if (!ShowsUnderLayers(obj) || !ApplyClip(frame, obj)) return;
  switch (obj->m_Type) {
    case PDFPAGE_PATH:
      DrawPath(static_cast<CPDF_PathObject*>(obj), frame);
      break;
    case PDFPAGE_TEXT:
      DrawText(static_cast<CPDF_TextObject*>(obj), frame);
      break;
    case PDFPAGE_IMAGE:
      DrawImage(static_cast<CPDF_ImageObject*>(obj), frame);
      break;
    case PDFPAGE_SHADING:
      DrawShading(static_cast<CPDF_ShadingObject*>(obj), frame);
      break;
    case PDFPAGE_FORM:
      DrawForm(static_cast<CPDF_FormObject*>(obj), frame);
      break;
    default:
      break;
  }
}

bool PageRenderer::BeginMasked(CPDF_PageObject* obj) {
  const CPDF_ExtStateData* state = obj->m_GeneralState.GetObject();
  if (!state || !state->m_pSoftMask) return false;
  cairo_push_group(m_cr);
  return true;
}

void PageRenderer::EndMasked(CPDF_PageObject* obj, const Frame& frame) {
  const CPDF_ExtStateData* state = obj->m_GeneralState.GetObject();
  cairo_pop_group_to_source(m_cr);
  CFX_Matrix maskMatrix(state->m_SMaskMatrix[0], state->m_SMaskMatrix[1], state->m_SMaskMatrix[2],
                        state->m_SMaskMatrix[3], state->m_SMaskMatrix[4], state->m_SMaskMatrix[5]);
  maskMatrix.Concat(frame.toDevice);
  // The object drew itself with its own alpha and blend mode inside the group.
  CompositeGroup(1, 0, state->m_pSoftMask, maskMatrix);
}

void PageRenderer::CompositeGroup(double alpha, int blend, CPDF_Dictionary* mask, const CFX_Matrix& maskMatrix,
                                  bool onBackdrop) {
  cairo_save(m_cr);
  cairo_set_operator(m_cr, BlendOperator(blend));
  cairo_pattern_t* maskPattern = mask ? SoftMaskPattern(mask, maskMatrix) : nullptr;
  if (onBackdrop) {
    // The result lies between the backdrop and the group, by alpha and mask: where the group drew
    // nothing it equals the backdrop and nothing changes.
    cairo_set_operator(m_cr, CAIRO_OPERATOR_SOURCE);
    if (maskPattern && alpha < 1) {
      cairo_pattern_t* group = cairo_pattern_reference(cairo_get_source(m_cr));
      cairo_push_group_with_content(m_cr, CAIRO_CONTENT_ALPHA);
      cairo_set_source(m_cr, maskPattern);
      cairo_paint_with_alpha(m_cr, alpha);
      cairo_pattern_t* weights = cairo_pop_group(m_cr);
      cairo_set_source(m_cr, group);
      cairo_mask(m_cr, weights);
      cairo_pattern_destroy(weights);
      cairo_pattern_destroy(group);
    } else if (maskPattern) {
      cairo_mask(m_cr, maskPattern);
    } else {
      cairo_paint_with_alpha(m_cr, alpha);
    }
  } else if (maskPattern) {
    if (alpha < 1) {
      // Constant alpha and the soft mask both apply: the group goes through the mask into a
      // second group, which is painted with the alpha.
      cairo_pattern_t* group = cairo_pattern_reference(cairo_get_source(m_cr));
      cairo_push_group(m_cr);
      cairo_set_source(m_cr, group);
      cairo_mask(m_cr, maskPattern);
      cairo_pop_group_to_source(m_cr);
      cairo_paint_with_alpha(m_cr, alpha);
      cairo_pattern_destroy(group);
    } else {
      cairo_mask(m_cr, maskPattern);
    }
  } else {
    cairo_paint_with_alpha(m_cr, alpha);
  }
  cairo_restore(m_cr);
}

void PageRenderer::DrawForm(CPDF_FormObject* obj, const Frame& frame) {
  CPDF_Form* form = obj->m_pForm;
  int level = frame.level + 1;
  if (!form || level > render_limits::kMaxNesting) return;
  CFX_Matrix toDevice = obj->m_FormMatrix;
  toDevice.Concat(frame.toDevice);
  const CPDF_ExtStateData* state = obj->m_GeneralState.GetObject();
  bool transparency = (form->m_Transparency & PDFTRANS_GROUP) != 0;
  bool isolated = (form->m_Transparency & PDFTRANS_ISOLATED) != 0;
  bool effects = state && (state->m_pSoftMask || state->m_FillAlpha < 1 || state->m_BlendType != 0);
  // A group that composites plainly draws straight onto the page: its blend modes then mix with
  // what lies beneath, as they must in a non-isolated group. An isolated group whose objects
  // blend needs a backdrop of its own (transparent), and any group with alpha, a soft mask or a
  // blend mode of its own is drawn apart and composited.
  bool group = transparency && (effects || (isolated && form->m_bBackgroundAlphaNeeded));
  cairo_save(m_cr);
  if (!group) {
    PushFrame(form, toDevice, level, FrameEnd::kRestore);
    return;
  }
  cairo_surface_t* backdrop = cairo_get_group_target(m_cr);
  cairo_push_group(m_cr);
  bool onBackdrop = false;
  if (!isolated && (!state || state->m_BlendType == 0)) {
    // A non-isolated group starts from what lies beneath it, so that blend modes inside it mix
    // with the page; compositing it back (with its alpha or soft mask) then changes only what
    // the group drew. The copy is whole up to the group's edge: copied through the clip, the
    // pixels the clip's edge crosses held a faded backdrop, which compositing painted as a frame.
    cairo_save(m_cr);
    cairo_reset_clip(m_cr);
    cairo_set_source_surface(m_cr, backdrop, 0, 0);
    cairo_set_operator(m_cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(m_cr);
    cairo_restore(m_cr);
    onBackdrop = true;
  }
  PushFrame(form, toDevice, level, FrameEnd::kGroup);
  Frame& child = *m_frames.back();
  child.groupOnBackdrop = onBackdrop;
  if (state) {
    child.groupAlpha = state->m_FillAlpha;
    child.groupBlend = state->m_BlendType;
    child.groupMask = state->m_pSoftMask;
    child.groupMaskMatrix.Set(state->m_SMaskMatrix[0], state->m_SMaskMatrix[1], state->m_SMaskMatrix[2],
                              state->m_SMaskMatrix[3], state->m_SMaskMatrix[4], state->m_SMaskMatrix[5]);
    child.groupMaskMatrix.Concat(frame.toDevice);
  }
}

cairo_rectangle_int_t PageRenderer::ClipExtents() const {
  double x1, y1, x2, y2;
  cairo_clip_extents(m_cr, &x1, &y1, &x2, &y2);
  // Clip extents are in user space; the renderer keeps cairo's matrix the identity between
  // objects, so they are device pixels.
  cairo_rectangle_int_t r;
  r.x = static_cast<int>(std::floor(x1));
  r.y = static_cast<int>(std::floor(y1));
  r.width = std::max(0, static_cast<int>(std::ceil(x2)) - r.x);
  r.height = std::max(0, static_cast<int>(std::ceil(y2)) - r.y);
  return r;
}

cairo_pattern_t* PageRenderer::SoftMaskPattern(CPDF_Dictionary* mask, const CFX_Matrix& toDevice) {
  cairo_rectangle_int_t area = ClipExtents();
  for (const MaskEntry& entry : m_masks)
    if (entry.dict == mask && entry.matrix == toDevice && entry.area.x == area.x && entry.area.y == area.y &&
        entry.area.width == area.width && entry.area.height == area.height)
      return entry.pattern;
  CPDF_Stream* groupStream = mask->GetStream("G");
  if (!groupStream || !m_page || area.width <= 0 || area.height <= 0 || m_nesting >= render_limits::kMaxNesting ||
      int64_t(area.width) * area.height > render_limits::kMaxRasterPixels)
    return nullptr;
  bool luminosity = mask->GetString("S") != "Alpha";
  cairo_surface_t* group = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, area.width, area.height);
  // The group's pixels are the area's device pixels: what the group draws in device space lands
  // where it shows (a printed page's area starts where the page lies on the sheet).
  cairo_surface_set_device_offset(group, -area.x, -area.y);
  cairo_t* cr = cairo_create(group);
  if (luminosity) {
    // The backdrop the group is composited onto (black unless "BC" says otherwise).
    double rgb[3] = {0, 0, 0};
    BackdropColor(mask, groupStream, rgb);
    cairo_set_source_rgb(cr, rgb[0], rgb[1], rgb[2]);
    cairo_paint(cr);
  }
  CPDF_Page* pdfPage = m_page->GetPdfPage();
  std::unique_ptr<CPDF_Form> form(
      new CPDF_Form(m_page->GetDocument(), pdfPage ? pdfPage->GetResources() : nullptr, groupStream));
  form->ParseContent(nullptr, nullptr, nullptr, nullptr, 1);
  RenderNested(cr, form.get(), toDevice, 1);
  cairo_destroy(cr);
  cairo_surface_flush(group);
  // The mask's alpha: the group's alpha, or the luminosity of its colours.
  cairo_surface_t* alpha = cairo_image_surface_create(CAIRO_FORMAT_A8, area.width, area.height);
  const uint8_t* src = cairo_image_surface_get_data(group);
  uint8_t* dst = cairo_image_surface_get_data(alpha);
  int srcStride = cairo_image_surface_get_stride(group), dstStride = cairo_image_surface_get_stride(alpha);
  for (int y = 0; src && dst && y < area.height; ++y) {
    const uint8_t* s = src + static_cast<size_t>(y) * srcStride;
    uint8_t* d = dst + static_cast<size_t>(y) * dstStride;
    for (int x = 0; x < area.width; ++x, s += 4)
      d[x] = luminosity ? static_cast<uint8_t>((s[2] * 77 + s[1] * 151 + s[0] * 28 + 128) >> 8) : s[3];
  }
  cairo_surface_mark_dirty(alpha);
  cairo_surface_destroy(group);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(alpha);
  cairo_surface_destroy(alpha);
  cairo_matrix_t offset;
  cairo_matrix_init_translate(&offset, -area.x, -area.y);
  cairo_pattern_set_matrix(pattern, &offset);
  m_masks.push_back({mask, toDevice, area, pattern});
  return pattern;
}

}  // namespace qndcore
