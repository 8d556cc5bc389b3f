// Shadings (all seven types) and tiling patterns as cairo patterns in device space.
//
// Function-based, axial and radial shadings are computed pixel by pixel over the device area
// still visible (colours of the parameter sampled once into a table); free-form and lattice
// triangle meshes are filled triangle by triangle with interpolated colour values; Coons and
// tensor patch meshes become cairo mesh patterns. Tiling pattern cells are drawn once into a
// bitmap at device resolution and repeated.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "render/QndPageRender.h"
#include "render/QndRenderUtil.h"
#include "fpdfapi/fpdf_page/cpdf_colorspace.h"
#include "fpdfapi/fpdf_page/cpdf_function.h"
#include "fpdfapi/fpdf_page/cpdf_page.h"
#include "fpdfapi/fpdf_page/cpdf_pattern.h"
#include "fpdfapi/parser/cpdf_streamacc.h"
#include "fpdfapi/parser/fpdf_objects.h"

namespace qndcore {

namespace {

constexpr int kMaxComponents = 32;
// Entries of a shading's colour table over its parameter: at least kTableSize, and at least two
// per device pixel the parameter spans (a function of thousands of pieces keeps its detail), up
// to kMaxTableSize.
constexpr int kTableSize = 1024;
constexpr int kMaxTableSize = 16384;

// A shading's colour of given values: through its functions when it has them, then through its
// colour space. Premultiplied-ready ARGB with full alpha; 0 when the colour cannot be had.
class ShadingColor {
 public:
  explicit ShadingColor(CPDF_ShadingPattern* shading) : m_shading(shading) {}

  bool Usable() const {
    if (!m_shading->m_pCS) return false;
    for (int i = 0; i < m_shading->m_nFuncs; ++i)
      if (!m_shading->m_pFunctions[i]) return false;
    return true;
  }
  bool HasFunctions() const { return m_shading->m_nFuncs > 0; }

  // values: the function inputs (nInputs of them) with functions, else the colour components.
  uint32_t Argb(const float* values, int nInputs) const {
    float comps[kMaxComponents] = {0};
    int n = m_shading->m_pCS->CountComponents();
    if (n < 1 || n > kMaxComponents) return 0;
    if (HasFunctions()) {
      int filled = 0;
      for (int i = 0; i < m_shading->m_nFuncs; ++i) {
        CPDF_Function* f = m_shading->m_pFunctions[i];
        if (f->CountInputs() != nInputs || f->CountOutputs() > kMaxComponents - filled) return 0;
        int got = 0;
        if (!f->Call(values, nInputs, comps + filled, got)) return 0;
        filled += got;
      }
    } else {
      for (int i = 0; i < n && i < nInputs; ++i) comps[i] = values[i];
    }
    float r = 0, g = 0, b = 0;
    if (!m_shading->m_pCS->GetRGB(comps, r, g, b)) return 0;
    auto byte = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
    return 0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b);
  }

 private:
  CPDF_ShadingPattern* m_shading;
};

// A raster of the device area, transparent until written.
struct Raster {
  cairo_rectangle_int_t area;
  cairo_surface_t* surface = nullptr;
  uint32_t* pixels = nullptr;
  int stride = 0;  // in pixels

  bool Create(const cairo_rectangle_int_t& a) {
    area = a;
    if (a.width <= 0 || a.height <= 0 || int64_t(a.width) * a.height > render_limits::kMaxRasterPixels) return false;
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, a.width, a.height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface);
      surface = nullptr;
      return false;
    }
    cairo_surface_flush(surface);
    pixels = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface));
    stride = cairo_image_surface_get_stride(surface) / 4;
    return true;
  }
  // The raster as a pattern in device space; the raster is handed over.
  cairo_pattern_t* Finish() {
    cairo_surface_mark_dirty(surface);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    cairo_surface_destroy(surface);
    surface = nullptr;
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, -area.x, -area.y);
    cairo_pattern_set_matrix(pattern, &m);
    return pattern;
  }
  ~Raster() {
    if (surface) cairo_surface_destroy(surface);
  }
};

// Colours of a one-input function sampled over the domain.
std::vector<uint32_t> SampleTable(const ShadingColor& color, float t0, float t1, double devicePixels) {
  int size = kTableSize;
  if (std::isfinite(devicePixels) && devicePixels * 2 > kTableSize)
    size = static_cast<int>(std::min<double>(kMaxTableSize, devicePixels * 2));
  std::vector<uint32_t> table(size);
  for (int i = 0; i < size; ++i) {
    float t = t0 + (t1 - t0) * i / (size - 1);
    table[i] = color.Argb(&t, 1);
  }
  return table;
}

uint32_t Lookup(const std::vector<uint32_t>& table, double s) {
  int last = static_cast<int>(table.size()) - 1;
  int i = FX_Truncate(s * last + 0.5);  // s may be NaN where the shading's matrix overflows
  return table[std::clamp(i, 0, last)];
}

float ArrayNumber(CPDF_Array* array, int i, float def) {
  return array && i < array->GetCount() ? array->GetNumberAt(i) : def;
}

// Function-based (1), axial (2) and radial (3) shadings, pixel by pixel.
cairo_pattern_t* ParametricShading(CPDF_ShadingPattern* shading, CPDF_Dictionary* dict, const CFX_Matrix& toDevice,
                                   const cairo_rectangle_int_t& area) {
  ShadingColor color(shading);
  if (!color.Usable()) return nullptr;
  int type = shading->m_ShadingType;
  CFX_Matrix toShading;
  CFX_Matrix full = toDevice;
  if (type == 1) {
    // The function's domain goes through the shading's own matrix first.
    full = dict->GetMatrix("Matrix");
    full.Concat(toDevice);
  }
  double det = static_cast<double>(full.a) * full.d - static_cast<double>(full.b) * full.c;
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return nullptr;
  toShading.SetReverse(full);
  // The shading's own space (where its box is given), from the device.
  CFX_Matrix fromDevice;
  fromDevice.SetReverse(toDevice);
  CPDF_Array* domain = dict->GetArray("Domain");
  CPDF_Array* coords = dict->GetArray("Coords");
  CPDF_Array* extend = dict->GetArray("Extend");
  bool extend0 = extend && extend->GetIntegerAt(0), extend1 = extend && extend->GetIntegerAt(1);
  // Pixels outside the shading's own box stay empty.
  CFX_FloatRect bbox = dict->GetRect("BBox");
  bool hasBox = dict->KeyExist("BBox") && !bbox.IsEmpty();
  if (hasBox) bbox.Normalize();
  Raster raster;
  if (!raster.Create(area)) return nullptr;
  std::vector<uint32_t> table;
  float t0 = 0, t1 = 1;
  if (type != 1) {
    t0 = ArrayNumber(domain, 0, 0);
    t1 = ArrayNumber(domain, 1, 1);
    if (!color.HasFunctions()) return nullptr;
    // How many device pixels the parameter spans: the axis, or the larger circle's diameter.
    double spanX = 0, spanY = 0;
    if (type == 2) {
      spanX = ArrayNumber(coords, 2, 0) - ArrayNumber(coords, 0, 0);
      spanY = ArrayNumber(coords, 3, 0) - ArrayNumber(coords, 1, 0);
    } else {
      spanX = 2 * std::max(std::fabs(ArrayNumber(coords, 2, 0)), std::fabs(ArrayNumber(coords, 5, 0)));
    }
    double devX = toDevice.a * spanX + toDevice.c * spanY, devY = toDevice.b * spanX + toDevice.d * spanY;
    table = SampleTable(color, t0, t1, std::hypot(devX, devY));
  }
  double x0 = ArrayNumber(coords, 0, 0), y0 = ArrayNumber(coords, 1, 0);
  double ax = 0, ay = 0, r0 = 0, cx = 0, cy = 0, dr = 0, axial = 0;
  if (type == 2) {
    ax = ArrayNumber(coords, 2, 0) - x0;
    ay = ArrayNumber(coords, 3, 0) - y0;
    axial = ax * ax + ay * ay;
  } else if (type == 3) {
    r0 = ArrayNumber(coords, 2, 0);
    cx = ArrayNumber(coords, 3, 0) - x0;
    cy = ArrayNumber(coords, 4, 0) - y0;
    dr = ArrayNumber(coords, 5, 0) - r0;
  }
  float d0 = ArrayNumber(domain, 0, 0), d1 = ArrayNumber(domain, 1, 1), d2 = ArrayNumber(domain, 2, 0),
        d3 = ArrayNumber(domain, 3, 1);
  double a = cx * cx + cy * cy - dr * dr;
  for (int row = 0; row < area.height; ++row) {
    uint32_t* out = raster.pixels + static_cast<size_t>(row) * raster.stride;
    for (int col = 0; col < area.width; ++col) {
      FX_FLOAT x = area.x + col + 0.5f, y = area.y + row + 0.5f;
      if (hasBox) {
        FX_FLOAT bx = x, by = y;
        fromDevice.TransformPoint(bx, by);
        if (bx < bbox.left || bx > bbox.right || by < bbox.bottom || by > bbox.top) continue;
      }
      toShading.TransformPoint(x, y);
      uint32_t argb = 0;
      if (type == 1) {
        if (x < std::min(d0, d1) || x > std::max(d0, d1) || y < std::min(d2, d3) || y > std::max(d2, d3)) continue;
        float in[2] = {x, y};
        argb = color.Argb(in, 2);
      } else if (type == 2) {
        double s = axial > 0 ? ((x - x0) * ax + (y - y0) * ay) / axial : 0;
        if (s < 0) {
          if (!extend0) continue;
          s = 0;
        } else if (s > 1) {
          if (!extend1) continue;
          s = 1;
        }
        argb = Lookup(table, s);
      } else {
        // The largest s whose circle passes through the point and has a radius of 0 or more.
        double px = x - x0, py = y - y0;
        double b = px * cx + py * cy + r0 * dr, c = px * px + py * py - r0 * r0;
        double candidates[2];
        int n = 0;
        if (std::fabs(a) < 1e-9) {
          if (std::fabs(b) > 1e-12) candidates[n++] = c / (2 * b);
        } else {
          double disc = b * b - a * c;
          if (disc >= 0) {
            double root = std::sqrt(disc);
            candidates[n++] = std::max((b + root) / a, (b - root) / a);
            candidates[n++] = std::min((b + root) / a, (b - root) / a);
          }
        }
        bool found = false;
        double s = 0;
        for (int i = 0; i < n && !found; ++i) {
          s = candidates[i];
          if (r0 + s * dr < 0) continue;
          if ((s >= 0 && s <= 1) || (s < 0 && extend0) || (s > 1 && extend1)) found = true;
        }
        if (!found) continue;
        argb = Lookup(table, std::clamp(s, 0.0, 1.0));
      }
      out[col] = argb;
    }
  }
  return raster.Finish();
}

// Reads the values of a mesh shading's stream: numbers of given bit widths, most significant
// bit first.
class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size) : m_data(data), m_bits(uint64_t(size) * 8) {}
  bool Has(int bits) const { return m_pos + static_cast<uint64_t>(bits) <= m_bits; }
  uint32_t Read(int bits) {
    uint32_t v = 0;
    for (int i = 0; i < bits; ++i, ++m_pos) v = v << 1 | ((m_data[m_pos >> 3] >> (7 - (m_pos & 7))) & 1);
    return v;
  }
  void ByteAlign() { m_pos = (m_pos + 7) & ~uint64_t(7); }

 private:
  const uint8_t* m_data;
  uint64_t m_bits;
  uint64_t m_pos = 0;
};

struct MeshVertex {
  double x, y;  // device space
  float values[kMaxComponents];
};

class MeshReader {
 public:
  bool Init(CPDF_ShadingPattern* shading, CPDF_Stream* stream, const CFX_Matrix& toDevice) {
    CPDF_Dictionary* dict = stream->GetDict();
    m_toDevice = toDevice;
    m_coordBits = dict->GetInteger("BitsPerCoordinate");
    m_compBits = dict->GetInteger("BitsPerComponent");
    m_flagBits = dict->GetInteger("BitsPerFlag");
    static const int kCoordBits[] = {1, 2, 4, 8, 12, 16, 24, 32};
    static const int kCompBits[] = {1, 2, 4, 8, 12, 16};
    if (std::find(std::begin(kCoordBits), std::end(kCoordBits), m_coordBits) == std::end(kCoordBits) ||
        std::find(std::begin(kCompBits), std::end(kCompBits), m_compBits) == std::end(kCompBits))
      return false;
    m_comps = shading->m_nFuncs > 0 ? 1 : (shading->m_pCS ? shading->m_pCS->CountComponents() : 0);
    if (m_comps < 1 || m_comps > kMaxComponents) return false;
    CPDF_Array* decode = dict->GetArray("Decode");
    if (!decode || decode->GetCount() < 4 + 2 * m_comps) return false;
    for (int i = 0; i < 4 + 2 * m_comps; ++i) m_decode[i] = decode->GetNumberAt(i);
    if (!m_access.LoadAllData(stream)) return false;
    m_reader.reset(new BitReader(m_access.GetData(), m_access.GetSize()));
    return true;
  }
  bool HasFlag() const { return m_reader->Has(m_flagBits); }
  uint32_t ReadFlag() { return m_reader->Read(m_flagBits); }
  bool HasVertex() const { return m_reader->Has(2 * m_coordBits + m_comps * m_compBits); }
  MeshVertex ReadVertex() {
    MeshVertex v;
    FX_FLOAT x = Scale(m_reader->Read(m_coordBits), m_coordBits, m_decode[0], m_decode[1]);
    FX_FLOAT y = Scale(m_reader->Read(m_coordBits), m_coordBits, m_decode[2], m_decode[3]);
    m_toDevice.TransformPoint(x, y);
    v.x = ClampCoordinate(x);
    v.y = ClampCoordinate(y);
    ReadColor(v.values);
    return v;
  }
  bool HasPoint() const { return m_reader->Has(2 * m_coordBits); }
  void ReadPoint(double* x, double* y) {
    FX_FLOAT px = Scale(m_reader->Read(m_coordBits), m_coordBits, m_decode[0], m_decode[1]);
    FX_FLOAT py = Scale(m_reader->Read(m_coordBits), m_coordBits, m_decode[2], m_decode[3]);
    m_toDevice.TransformPoint(px, py);
    *x = ClampCoordinate(px);
    *y = ClampCoordinate(py);
  }
  bool HasColor() const { return m_reader->Has(m_comps * m_compBits); }
  void ReadColor(float* values) {
    for (int i = 0; i < m_comps; ++i)
      values[i] = Scale(m_reader->Read(m_compBits), m_compBits, m_decode[4 + 2 * i], m_decode[5 + 2 * i]);
  }
  void ByteAlign() { m_reader->ByteAlign(); }
  int Components() const { return m_comps; }

 private:
  static FX_FLOAT Scale(uint32_t v, int bits, float min, float max) {
    double full = bits >= 32 ? 4294967295.0 : static_cast<double>((uint64_t(1) << bits) - 1);
    return static_cast<FX_FLOAT>(min + (max - min) * v / full);
  }

  CPDF_StreamAccessor m_access;
  std::unique_ptr<BitReader> m_reader;
  CFX_Matrix m_toDevice;
  int m_coordBits = 0, m_compBits = 0, m_flagBits = 0, m_comps = 0;
  float m_decode[4 + 2 * kMaxComponents] = {0};
};

// Fills a triangle of the raster with colours interpolated from its corners' values.
void FillTriangle(Raster& raster, const ShadingColor& color, int comps, const MeshVertex& a, const MeshVertex& b,
                  const MeshVertex& c) {
  double det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
  if (std::fabs(det) < 1e-9) return;
  int left = std::max(raster.area.x, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
  int right = std::min(raster.area.x + raster.area.width, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
  int top = std::max(raster.area.y, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
  int bottom = std::min(raster.area.y + raster.area.height, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
  for (int y = top; y < bottom; ++y) {
    uint32_t* row = raster.pixels + static_cast<size_t>(y - raster.area.y) * raster.stride;
    for (int x = left; x < right; ++x) {
      double px = x + 0.5, py = y + 0.5;
      double wb = ((px - a.x) * (c.y - a.y) - (c.x - a.x) * (py - a.y)) / det;
      double wc = ((b.x - a.x) * (py - a.y) - (px - a.x) * (b.y - a.y)) / det;
      double wa = 1 - wb - wc;
      const double eps = -1e-6;
      if (wa < eps || wb < eps || wc < eps) continue;
      float values[kMaxComponents];
      for (int i = 0; i < comps; ++i)
        values[i] = static_cast<float>(wa * a.values[i] + wb * b.values[i] + wc * c.values[i]);
      row[x - raster.area.x] = color.Argb(values, comps);
    }
  }
}

// Free-form (4) and lattice-form (5) triangle meshes.
cairo_pattern_t* TriangleMesh(CPDF_ShadingPattern* shading, CPDF_Stream* stream, const CFX_Matrix& toDevice,
                              const cairo_rectangle_int_t& area) {
  ShadingColor color(shading);
  MeshReader mesh;
  Raster raster;
  if (!color.Usable() || !mesh.Init(shading, stream, toDevice) || !raster.Create(area)) return nullptr;
  int comps = mesh.Components();
  int triangles = 0;
  if (shading->m_ShadingType == 4) {
    // Flag 0 starts a triangle of three new vertices; flag 1 makes one of the last triangle's
    // second and third vertices and a new one, flag 2 of its first and third and a new one.
    MeshVertex a, b, c;
    bool have = false;
    while (mesh.HasFlag() && triangles < render_limits::kMaxMeshPatches) {
      uint32_t flag = mesh.ReadFlag();
      if (!mesh.HasVertex()) break;
      MeshVertex v = mesh.ReadVertex();
      if (flag == 0) {
        a = v;
        bool complete = true;
        for (MeshVertex* next : {&b, &c}) {
          if (!mesh.HasFlag()) { complete = false; break; }
          mesh.ReadFlag();
          if (!mesh.HasVertex()) { complete = false; break; }
          *next = mesh.ReadVertex();
        }
        if (!complete) break;
      } else if (!have) {
        break;
      } else if (flag == 1) {
        a = b;
        b = c;
        c = v;
      } else {
        b = c;
        c = v;
      }
      have = true;
      FillTriangle(raster, color, comps, a, b, c);
      ++triangles;
    }
  } else {
    int perRow = stream->GetDict()->GetInteger("VerticesPerRow");
    if (perRow < 2) return nullptr;
    std::vector<MeshVertex> previous, current;
    while (mesh.HasVertex() && triangles < render_limits::kMaxMeshPatches) {
      current.clear();
      for (int i = 0; i < perRow && mesh.HasVertex(); ++i) current.push_back(mesh.ReadVertex());
      if (static_cast<int>(current.size()) < perRow) break;
      if (!previous.empty()) {
        for (int i = 0; i + 1 < perRow; ++i) {
          FillTriangle(raster, color, comps, previous[i], previous[i + 1], current[i]);
          FillTriangle(raster, color, comps, previous[i + 1], current[i + 1], current[i]);
          triangles += 2;
        }
      }
      previous.swap(current);
    }
  }
  return raster.Finish();
}

// Coons (6) and tensor-product (7) patch meshes as cairo mesh patterns.
cairo_pattern_t* PatchMesh(CPDF_ShadingPattern* shading, CPDF_Stream* stream, const CFX_Matrix& toDevice) {
  ShadingColor color(shading);
  MeshReader mesh;
  if (!color.Usable() || !mesh.Init(shading, stream, toDevice)) return nullptr;
  bool tensor = shading->m_ShadingType == 7;
  int comps = mesh.Components();
  int points = tensor ? 16 : 12;
  // The points of the last patch in PDF order and its four corner colours.
  double px[16] = {0}, py[16] = {0};
  float colors[4][kMaxComponents] = {{0}};
  bool havePrevious = false;
  cairo_pattern_t* pattern = cairo_pattern_create_mesh();
  int patches = 0;
  while (mesh.HasFlag() && patches < render_limits::kMaxMeshPatches) {
    uint32_t flag = mesh.ReadFlag();
    if (flag != 0 && !havePrevious) break;
    double nx[16], ny[16];
    float ncolors[4][kMaxComponents];
    int first = 0, firstColor = 0;
    if (flag != 0) {
      // The new patch shares an edge of the previous one (points 0-3 and colours 0-1).
      static const int kShared[3][4] = {{3, 4, 5, 6}, {6, 7, 8, 9}, {9, 10, 11, 0}};
      static const int kSharedColor[3][2] = {{1, 2}, {2, 3}, {3, 0}};
      if (flag > 3) break;
      for (int i = 0; i < 4; ++i) {
        nx[i] = px[kShared[flag - 1][i]];
        ny[i] = py[kShared[flag - 1][i]];
      }
      for (int i = 0; i < 2; ++i) std::copy_n(colors[kSharedColor[flag - 1][i]], kMaxComponents, ncolors[i]);
      first = 4;
      firstColor = 2;
    }
    bool complete = true;
    for (int i = first; i < points && complete; ++i) {
      if (!mesh.HasPoint()) complete = false;
      else mesh.ReadPoint(&nx[i], &ny[i]);
    }
    for (int i = firstColor; i < 4 && complete; ++i) {
      if (!mesh.HasColor()) complete = false;
      else mesh.ReadColor(ncolors[i]);
    }
    if (!complete) break;
    std::copy_n(nx, 16, px);
    std::copy_n(ny, 16, py);
    std::copy_n(&ncolors[0][0], 4 * kMaxComponents, &colors[0][0]);
    havePrevious = true;
    // PDF order of a patch's boundary: 0 (corner), 1, 2, 3 (corner), 4, 5, 6 (corner), 7, 8,
    // 9 (corner), 10, 11; cairo walks the same boundary.
    cairo_mesh_pattern_begin_patch(pattern);
    cairo_mesh_pattern_move_to(pattern, px[0], py[0]);
    cairo_mesh_pattern_curve_to(pattern, px[1], py[1], px[2], py[2], px[3], py[3]);
    cairo_mesh_pattern_curve_to(pattern, px[4], py[4], px[5], py[5], px[6], py[6]);
    cairo_mesh_pattern_curve_to(pattern, px[7], py[7], px[8], py[8], px[9], py[9]);
    cairo_mesh_pattern_curve_to(pattern, px[10], py[10], px[11], py[11], px[0], py[0]);
    if (tensor) {
      // Interior points 12-15 belong to the corners 0, 3, 6, 9 in that order.
      cairo_mesh_pattern_set_control_point(pattern, 0, px[12], py[12]);
      cairo_mesh_pattern_set_control_point(pattern, 1, px[13], py[13]);
      cairo_mesh_pattern_set_control_point(pattern, 2, px[14], py[14]);
      cairo_mesh_pattern_set_control_point(pattern, 3, px[15], py[15]);
    }
    for (int corner = 0; corner < 4; ++corner) {
      uint32_t argb = color.Argb(colors[corner], comps);
      cairo_mesh_pattern_set_corner_color_rgba(pattern, corner, ((argb >> 16) & 0xFF) / 255.0,
                                               ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0, (argb >> 24) / 255.0);
    }
    cairo_mesh_pattern_end_patch(pattern);
    ++patches;
  }
  if (patches == 0) {
    cairo_pattern_destroy(pattern);
    return nullptr;
  }
  return pattern;
}

}  // namespace

cairo_pattern_t* PageRenderer::ShadingPattern(CPDF_ShadingPattern* shading, const CFX_Matrix& toDevice,
                                              const cairo_rectangle_int_t& clip, bool background) {
  CPDF_Object* object = shading->m_pShadingObj;
  CPDF_Dictionary* dict = object ? object->GetDict() : nullptr;
  if (!dict || clip.width <= 0 || clip.height <= 0) return nullptr;
  switch (shading->m_ShadingType) {
    case 1:
    case 2:
    case 3:
      return ParametricShading(shading, dict, toDevice, clip);
    case 4:
    case 5:
      return object->AsStream() ? TriangleMesh(shading, object->AsStream(), toDevice, clip) : nullptr;
    case 6:
    case 7:
      return object->AsStream() ? PatchMesh(shading, object->AsStream(), toDevice) : nullptr;
    default:
      return nullptr;
  }
}

cairo_pattern_t* PageRenderer::SparseTiling(CPDF_TilingPattern* pattern, const CFX_Matrix& toDevice,
                                            const double* color, int level) {
  CPDF_Dictionary* dict = pattern->m_pPatternObj->AsStream()->GetDict();
  double xstep = std::fabs(dict->GetNumber("XStep")), ystep = std::fabs(dict->GetNumber("YStep"));
  CFX_FloatRect box = dict->GetRect("BBox");
  box.Normalize();
  cairo_rectangle_int_t area = ClipExtents();
  if (area.width <= 0 || area.height <= 0 || int64_t(area.width) * area.height > render_limits::kMaxRasterPixels ||
      box.IsEmpty())
    return nullptr;
  // The visible area in pattern space, and the cells whose box reaches into it.
  CFX_Matrix fromDevice;
  fromDevice.SetReverse(toDevice);
  CFX_FloatRect visible(static_cast<float>(area.x), static_cast<float>(area.y), static_cast<float>(area.x + area.width),
                        static_cast<float>(area.y + area.height));
  fromDevice.TransformRect(visible);
  visible.Normalize();
  double i0 = std::floor((visible.left - box.right) / xstep), i1 = std::ceil((visible.right - box.left) / xstep);
  double j0 = std::floor((visible.bottom - box.top) / ystep), j1 = std::ceil((visible.top - box.bottom) / ystep);
  // The step's raster would exceed the cell budget, so few cells can show in an area the renderer
  // draws at all; more means a damaged pattern.
  constexpr double kMaxCells = 64;
  if (!std::isfinite(i0) || !std::isfinite(i1) || !std::isfinite(j0) || !std::isfinite(j1) ||
      (i1 - i0 + 1) * (j1 - j0 + 1) > kMaxCells)
    return nullptr;
  cairo_surface_t* raster = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, area.width, area.height);
  // Drawn in device coordinates.
  cairo_surface_set_device_offset(raster, -area.x, -area.y);
  cairo_t* cr = cairo_create(raster);
  CFX_Matrix unmatrix;
  unmatrix.SetReverse(dict->GetMatrix("Matrix"));
  for (double j = j0; j <= j1; ++j) {
    for (double i = i0; i <= i1; ++i) {
      CFX_Matrix cellToDevice(1, 0, 0, 1, static_cast<float>(i * xstep), static_cast<float>(j * ystep));
      cellToDevice.Concat(toDevice);
      cairo_matrix_t m;
      if (!ToCairoMatrix(cellToDevice, &m)) continue;
      // Each cell is clipped to the pattern's box.
      cairo_save(cr);
      cairo_transform(cr, &m);
      cairo_rectangle(cr, box.left, box.bottom, box.Width(), box.Height());
      cairo_restore(cr);
      cairo_save(cr);
      cairo_clip(cr);
      cairo_identity_matrix(cr);
      CFX_Matrix contentToDevice = unmatrix;
      contentToDevice.Concat(cellToDevice);
      bool inCell = m_inSparseCell;
      m_inSparseCell = true;
      RenderNested(cr, pattern->m_pForm, contentToDevice, level);
      m_inSparseCell = inCell;
      cairo_restore(cr);
    }
  }
  if (!pattern->m_bColored) {
    cairo_identity_matrix(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_IN);
    cairo_set_source_rgba(cr, color[0], color[1], color[2], 1);
    cairo_paint(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(raster);
  cairo_surface_set_device_offset(raster, 0, 0);
  cairo_pattern_t* result = cairo_pattern_create_for_surface(raster);
  cairo_surface_destroy(raster);
  cairo_matrix_t offset;
  cairo_matrix_init_translate(&offset, -area.x, -area.y);
  cairo_pattern_set_matrix(result, &offset);
  return result;
}

cairo_pattern_t* PageRenderer::TilingPattern(CPDF_TilingPattern* pattern, const CFX_Matrix& toDevice,
                                             const double* color, int level) {
  CPDF_Stream* stream = pattern->m_pPatternObj ? pattern->m_pPatternObj->AsStream() : nullptr;
  if (!stream || !stream->GetDict() || !m_page || m_nesting >= render_limits::kMaxNesting) return nullptr;
  CPDF_Dictionary* dict = stream->GetDict();
  double xstep = std::fabs(dict->GetNumber("XStep")), ystep = std::fabs(dict->GetNumber("YStep"));
  if (!std::isfinite(xstep) || !std::isfinite(ystep) || xstep < 1e-6 || ystep < 1e-6) return nullptr;
  if (!pattern->m_pForm) {
    CPDF_Page* pdfPage = m_page->GetPdfPage();
    pattern->m_pForm = new CPDF_Form(m_page->GetDocument(), pdfPage ? pdfPage->GetResources() : nullptr, stream);
    pattern->m_pForm->ParseContent(nullptr, nullptr, nullptr, nullptr, 1);
  }
  // The cell's raster is upright in pattern space, as fine as the device shows the pattern.
  double sx = std::hypot(toDevice.a, toDevice.b), sy = std::hypot(toDevice.c, toDevice.d);
  double w = std::max(1.0, std::ceil(xstep * sx)), h = std::max(1.0, std::ceil(ystep * sy));
  if (!std::isfinite(w) || !std::isfinite(h)) return nullptr;
  double shrink = std::sqrt(static_cast<double>(render_limits::kMaxCellPixels) / (w * h));
  if (shrink < 1) {
    // A step far larger than the cell (a few marks far apart): the cells that show are drawn
    // where they fall, at full resolution, instead of a shrunken raster of the whole step.
    // Not inside another such pattern's cell: patterns drawing themselves would multiply the
    // cells at every level.
    if (!m_inSparseCell)
      if (cairo_pattern_t* sparse = SparseTiling(pattern, toDevice, color, level)) return sparse;
    w = std::max(1.0, std::floor(w * shrink));
    h = std::max(1.0, std::floor(h * shrink));
  }
  // A step far longer one way than the other stays far beyond int after shrinking.
  int width = FX_Truncate(w), height = FX_Truncate(h);
  // Pattern space to the raster: x right, y down.
  CFX_Matrix toRaster(static_cast<float>(width / xstep), 0, 0, static_cast<float>(-height / ystep), 0,
                      static_cast<float>(height));
  // The cell's objects carry the pattern's own matrix; take it back out.
  CFX_Matrix contentToRaster;
  contentToRaster.SetReverse(dict->GetMatrix("Matrix"));
  contentToRaster.Concat(toRaster);
  cairo_surface_t* cell = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(cell);
  RenderNested(cr, pattern->m_pForm, contentToRaster, level);
  if (!pattern->m_bColored) {
    // The cell's coverage, painted with the given colour.
    cairo_set_operator(cr, CAIRO_OPERATOR_IN);
    cairo_set_source_rgba(cr, color[0], color[1], color[2], 1);
    cairo_paint(cr);
  }
  cairo_destroy(cr);
  cairo_pattern_t* result = cairo_pattern_create_for_surface(cell);
  cairo_surface_destroy(cell);
  cairo_pattern_set_extend(result, CAIRO_EXTEND_REPEAT);
  // Device to raster: the inverse of raster to pattern to device.
  CFX_Matrix rasterToDevice;
  rasterToDevice.SetReverse(toRaster);
  rasterToDevice.Concat(toDevice);
  cairo_matrix_t m;
  if (!ToCairoMatrix(rasterToDevice, &m) || cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) {
    cairo_pattern_destroy(result);
    return nullptr;
  }
  cairo_pattern_set_matrix(result, &m);
  return result;
}

}  // namespace qndcore
