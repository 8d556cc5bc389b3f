// The viewer's pictures: each shown page is rendered, in steps, into a picture of the part the
// window needs (the whole page while it is small enough), and the pictures are composed into the
// view bitmap. A picture stays on screen, stretched when the zoom changed, until its replacement
// is finished, so the window never shows a page going blank while it is rendered again.
#include <cairo.h>

#include <algorithm>

#include "document/QndPageImpl.h"
#include "render/QndRenderContext.h"
#include "render/QndViewerImpl.h"

namespace qndcore {

namespace {

// Stops a step once its time is up, by the handler's clock.
class StepPause final : public IQndCore_Pause {
 public:
  StepPause(IQndCore_ViewerEventHandler* handler, uint32_t budget)
      : m_handler(handler), m_start(handler->GetTime()), m_budget(budget) {}
  int NeedToPause() override { return m_handler->GetTime() - m_start >= m_budget ? 1 : 0; }

 private:
  IQndCore_ViewerEventHandler* m_handler;
  uint32_t m_start;
  uint32_t m_budget;
};

bool Contains(const QndCore_Rect& outer, const QndCore_Rect& inner) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

bool IsEmpty(const QndCore_Rect& r) { return r.left >= r.right || r.top >= r.bottom; }

int64_t PixelCount(const QndCore_Rect& r) { return int64_t(r.right - r.left) * (r.bottom - r.top); }

}  // namespace

Viewer::Picture::~Picture() {
  if (bitmap) bitmap->Release();
}

Viewer::Job::~Job() {
  render.reset();
  surface.reset();
  if (page) {
    page->FinishRender();
    page->Release();
  }
}

QndCore_Rect Viewer::ShownPart(int page) const {
  QndCore_Rect none{0, 0, 0, 0};
  if (page < 0 || page >= static_cast<int>(m_slots.size()) || !m_slots[page].placed) return none;
  const Slot& s = m_slots[page];
  int l = s.x - m_scrollX + OffsetX(), t = s.y - m_scrollY + OffsetY();
  QndCore_Rect part{std::max(0, -l), std::max(0, -t), std::min(s.w, m_clientW - l), std::min(s.h, m_clientH - t)};
  return IsEmpty(part) ? none : part;
}

bool Viewer::IsCurrentScale(const Picture& p) const {
  if (p.page < 0 || p.page >= static_cast<int>(m_slots.size())) return false;
  const Slot& s = m_slots[p.page];
  return p.scale == m_scale && p.rotation == m_rotation && p.pageW == s.w && p.pageH == s.h;
}

bool Viewer::Covers(const Picture& p, const QndCore_Rect& part) const {
  return IsCurrentScale(p) && Contains(p.area, part);
}

bool Viewer::NextWork(int* page, QndCore_Rect* area) {
  int n = static_cast<int>(m_slots.size());
  // The current page first, then the other shown pages from the top; then, when the window rests,
  // the pages next to the shown ones.
  std::vector<int> order;
  if (m_current >= 0 && m_current < n && m_shown[m_current]) order.push_back(m_current);
  int firstShown = -1, lastShown = -1;
  for (int i = 0; i < n; ++i) {
    if (!m_shown[i]) continue;
    if (firstShown < 0) firstShown = i;
    lastShown = i;
    if (i != m_current) order.push_back(i);
  }
  size_t shownCount = order.size();
  if (m_prefetch && lastShown >= 0) {
    for (int i : {lastShown + 1, firstShown - 1})
      if (i >= 0 && i < n && m_slots[i].placed) order.push_back(i);
  }
  for (size_t k = 0; k < order.size(); ++k) {
    int i = order[k];
    const Slot& s = m_slots[i];
    QndCore_Rect whole{0, 0, s.w, s.h};
    bool ahead = k >= shownCount;
    if (ahead && (PixelCount(whole) > kWholePagePixels ||
                  std::find(m_ahead.begin(), m_ahead.end(), i) != m_ahead.end()))
      continue;
    QndCore_Rect part = ahead ? whole : ShownPart(i);
    bool done = false;
    for (const auto& p : m_pictures)
      if (p->page == i && p->complete && !p->stale && Covers(*p, part)) done = true;
    if (done) continue;
    *page = i;
    if (PixelCount(whole) <= kWholePagePixels) {
      *area = whole;
    } else {
      // Around the window by half a window each way, so that scrolling finds the picture ready.
      int mx = std::max(256, m_clientW / 2), my = std::max(256, m_clientH / 2);
      *area = {std::max(0, part.left - mx), std::max(0, part.top - my), std::min(s.w, part.right + mx),
               std::min(s.h, part.bottom + my)};
    }
    return true;
  }
  if (m_prefetch) m_prefetch = false;
  return false;
}

bool Viewer::StartJob(int index, const QndCore_Rect& area) {
  CancelJob();
  auto picture = std::make_unique<Picture>();
  const Slot& s = m_slots[index];
  picture->page = index;
  picture->scale = m_scale;
  picture->rotation = m_rotation;
  picture->pageW = s.w;
  picture->pageH = s.h;
  picture->area = area;
  picture->used = ++m_clock;
  picture->bitmap = Bitmap::Create(Bitmap::kArgbPremul, area.right - area.left, area.bottom - area.top);
  if (!picture->bitmap) return false;
  picture->bitmap->Clear(0xFFFFFFFF);
  m_handler->OnPageRenderStart(index);
  auto job = std::make_unique<Job>();
  job->picture = std::move(picture);
  IQndCore_Page* page = m_handler->GetPage(index);
  if (page) {
    m_handler->ParsePage(index);
    job->page = static_cast<Page*>(page);
    job->page->AddRef();
    job->page->PrepareRender();
    job->surface = std::make_unique<BitmapSurface>(job->picture->bitmap);
    if (job->surface->Get()) {
      RenderItem item;
      item.page = job->page;
      item.hasMatrix = true;
      item.matrix = job->page->DisplayMatrix(0, 0, s.w, s.h, m_rotation);
      QndCore_RenderOptions options{0, 0xFFFFFF, 0, 0};
      QndCore_Rect clip{0, 0, area.right - area.left, area.bottom - area.top};
      job->render = std::make_unique<RenderJob>(std::vector<RenderItem>{item}, CFX_Matrix(), options,
                                                job->surface->Get(),
                                                CFX_Matrix(1, 0, 0, 1, static_cast<float>(-area.left),
                                                           static_cast<float>(-area.top)),
                                                clip);
    }
  }
  m_job = std::move(job);
  return true;
}

void Viewer::FinishJob() {
  if (!m_job) return;
  if (m_job->surface) m_job->surface->Sync();
  std::unique_ptr<Picture> done = std::move(m_job->picture);
  int index = done->page;
  m_job.reset();
  done->complete = true;
  // What the new picture replaces: older pictures of the page at another scale, stale ones, and
  // those of the same scale that it holds whole.
  m_pictures.erase(std::remove_if(m_pictures.begin(), m_pictures.end(),
                                  [&](const std::unique_ptr<Picture>& p) {
                                    return p->page == index &&
                                           (p->stale || !IsCurrentScale(*p) || Contains(done->area, p->area));
                                  }),
                   m_pictures.end());
  // A page rendered ahead is not asked for again until the window rests anew, even when the
  // picture does not stay.
  if (index >= static_cast<int>(m_shown.size()) || !m_shown[index]) m_ahead.push_back(index);
  m_pictures.push_back(std::move(done));
  m_dirty = true;
  if (m_handler) m_handler->OnPageRenderEnd(index);
  Trim();
}

void Viewer::CancelJob() { m_job.reset(); }

void Viewer::DropPictures(bool all) {
  if (all) {
    m_pictures.clear();
    m_dirty = true;
    return;
  }
  // Pages more than two pages away from the shown ones.
  int n = static_cast<int>(m_slots.size());
  std::vector<char> keep(static_cast<size_t>(n), 0);
  for (int i = 0; i < n; ++i)
    if (m_shown[i])
      for (int k = std::max(0, i - 2); k <= std::min(n - 1, i + 2); ++k) keep[k] = 1;
  m_pictures.erase(std::remove_if(m_pictures.begin(), m_pictures.end(),
                                  [&](const std::unique_ptr<Picture>& p) { return p->page >= n || !keep[p->page]; }),
                   m_pictures.end());
}

void Viewer::Trim() {
  int64_t total = 0;
  for (const auto& p : m_pictures) total += PixelCount(p->area);
  while (total > kCachePixels) {
    auto oldest = m_pictures.end();
    for (auto it = m_pictures.begin(); it != m_pictures.end(); ++it) {
      bool shown = (*it)->page < static_cast<int>(m_shown.size()) && m_shown[(*it)->page];
      if (!shown && (oldest == m_pictures.end() || (*it)->used < (*oldest)->used)) oldest = it;
    }
    if (oldest == m_pictures.end()) break;
    total -= PixelCount((*oldest)->area);
    m_pictures.erase(oldest);
  }
}

void Viewer::Schedule() {
  if (m_timer || !HasLayout()) return;
  int page = 0;
  QndCore_Rect area;
  if (!NextWork(&page, &area)) return;
  m_timer = true;
  m_handler->StartRenderTimer();
}

int Viewer::Refresh() {
  if (!HasLayout()) return 0;
  for (auto& p : m_pictures) p->stale = true;
  CancelJob();
  m_dirty = true;
  Schedule();
  return 1;
}

void Viewer::IdleUpdate() {
  if (!HasLayout()) return;
  DropPictures(false);
  m_prefetch = true;
  m_ahead.clear();
  Schedule();
}

int Viewer::RenderStep() {
  if (!HasLayout()) {
    if (m_timer && m_handler) m_handler->StopRenderTimer();
    m_timer = false;
    return 0;
  }
  if (m_handler->IsRenderingHeld()) return 1;
  StepPause pause(m_handler, kStepMs);
  do {
    int page = 0;
    QndCore_Rect area;
    if (!NextWork(&page, &area)) {
      CancelJob();
      if (m_timer) m_handler->StopRenderTimer();
      m_timer = false;
      m_handler->OnRenderFinished();
      return 0;
    }
    // A job for the page and area that is wanted carries on; anything else starts over.
    bool same = m_job && m_job->picture->page == page && IsCurrentScale(*m_job->picture) &&
                Contains(m_job->picture->area, area);
    if (!same && !StartJob(page, area)) {
      // No memory for the picture: the page stays as it shows.
      m_prefetch = false;
      break;
    }
    m_job->picture->used = ++m_clock;
    m_dirty = true;
    if (!m_job->render || m_job->render->Continue(&pause)) {
      FinishJob();
    } else if (m_job->surface) {
      m_job->surface->Sync();  // what is drawn so far shows
    }
  } while (!pause.NeedToPause());
  return 1;
}

void Viewer::DrawPicture(void* context, const Picture& p, const Slot& s) {
  cairo_t* cr = static_cast<cairo_t*>(context);
  BitmapSurface source(p.bitmap, true);
  if (!source.Get()) return;
  double sx = static_cast<double>(s.w) / p.pageW, sy = static_cast<double>(s.h) / p.pageH;
  int left = s.x - m_scrollX + OffsetX(), top = s.y - m_scrollY + OffsetY();
  cairo_save(cr);
  cairo_translate(cr, left + p.area.left * sx, top + p.area.top * sy);
  cairo_scale(cr, sx, sy);
  cairo_set_source_surface(cr, source.Get(), 0, 0);
  if (sx != 1 || sy != 1) cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  cairo_rectangle(cr, 0, 0, p.area.right - p.area.left, p.area.bottom - p.area.top);
  cairo_fill(cr);
  cairo_restore(cr);
}

void Viewer::Compose() {
  if (!m_view || m_view->Width() != m_clientW || m_view->Height() != m_clientH) {
    if (m_view) m_view->Release();
    m_view = Bitmap::Create(Bitmap::kRgb32, m_clientW, m_clientH);
    if (!m_view) return;
  }
  m_handler->ClearBackground(m_view);
  {
    BitmapSurface target(m_view);
    cairo_t* cr = target.Get() ? cairo_create(target.Get()) : nullptr;
    if (!cr) return;
    int n = static_cast<int>(m_slots.size());
    for (int i = 0; i < n; ++i) {
      if (!m_shown[i]) continue;
      const Slot& s = m_slots[i];
      int left = s.x - m_scrollX + OffsetX(), top = s.y - m_scrollY + OffsetY();
      cairo_save(cr);
      cairo_rectangle(cr, left, top, s.w, s.h);
      cairo_clip(cr);
      // Blank paper first: a page that cannot be rendered shows it.
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_paint(cr);
      bool older = false, exact = false;
      for (const auto& p : m_pictures) {
        if (p->page != i) continue;
        bool current = IsCurrentScale(*p);
        older = older || !current;
        exact = exact || current;
        if (!current && p->rotation == m_rotation) DrawPicture(cr, *p, s);
      }
      // A picture being rendered shows as far as it got, unless an older one still stands in.
      if (m_job && m_job->picture->page == i && !older && !exact) DrawPicture(cr, *m_job->picture, s);
      for (const auto& p : m_pictures)
        if (p->page == i && IsCurrentScale(*p)) DrawPicture(cr, *p, s);
      cairo_restore(cr);
    }
    cairo_destroy(cr);
  }
  for (int i = 0; i < static_cast<int>(m_slots.size()); ++i)
    if (m_shown[i]) m_handler->DecoratePage(m_view, i);
  m_dirty = false;
}

IQndCore_Bitmap* Viewer::GetViewBitmap(int flags) {
  if (!HasLayout()) return nullptr;
  if ((flags & 1) && (m_dirty || !m_view)) Compose();
  return m_view;
}

}  // namespace qndcore
