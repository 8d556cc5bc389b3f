// The core's combiner: a new document that takes the pages of PDF files (copied with everything
// they use, as the page editor imports pages) and one page per image file (the picture written as
// an image XObject filling the page: a JPEG that readers draw as it stands keeps its own data, any
// other picture is decoded and stored anew; a JPEG's EXIF orientation turns or mirrors it on the
// page, as image viewers show it), with a bookmark per file on request.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "render/QndBitmap.h"
#include "render/QndJpegFile.h"
#include "document/QndDocumentImpl.h"
#include "QndSdk.h"
#include "fpdfapi/fpdf_page/cpdf_image.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "graphics/fx_dib.h"

namespace qndcore {

namespace {

// A bookmark title as a PDF text string: as it is when plain ASCII, else UTF-16BE with its mark.
CFX_ByteString TextString(const std::wstring& text) {
  bool ascii = true;
  for (wchar_t c : text) ascii = ascii && c >= 0x20 && c < 0x7F;
  if (ascii) {
    std::string bytes(text.begin(), text.end());
    return CFX_ByteString(bytes.data(), static_cast<FX_STRSIZE>(bytes.size()));
  }
  std::string bytes = "\xFE\xFF";
  auto unit = [&bytes](unsigned u) {
    bytes.push_back(static_cast<char>(u >> 8));
    bytes.push_back(static_cast<char>(u & 0xFF));
  };
  for (wchar_t c : text) {
    unsigned code = static_cast<unsigned>(c);
    if (code > 0xFFFF && code <= 0x10FFFF) {  // wide characters of 32 bits
      code -= 0x10000;
      unit(0xD800 + (code >> 10));
      unit(0xDC00 + (code & 0x3FF));
    } else {
      unit(code & 0xFFFF);
    }
  }
  return CFX_ByteString(bytes.data(), static_cast<FX_STRSIZE>(bytes.size()));
}

// The picture of a format 2 bitmap as the image writer takes it: 24-bit when every pixel is
// opaque, else 32-bit with straight alpha. False when memory runs out.
bool ToImageBitmap(Bitmap* picture, CFX_Bitmap* out) {
  const int w = picture->Width(), h = picture->Height();
  bool opaque = true;
  for (int y = 0; y < h && opaque; ++y) {
    const uint8_t* p = picture->Data() + static_cast<size_t>(y) * picture->Pitch();
    for (int x = 0; x < w && opaque; ++x) opaque = p[x * 4 + 3] == 0xFF;
  }
  if (!out->Create(w, h, opaque ? FXDIB_Rgb : FXDIB_Argb)) return false;
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = picture->Data() + static_cast<size_t>(y) * picture->Pitch();
    uint8_t* dest = out->GetBuffer() + static_cast<size_t>(y) * out->GetPitch();
    for (int x = 0; x < w; ++x, src += 4) {
      uint8_t a = src[3];
      if (opaque) {
        std::memcpy(dest, src, 3);
        dest += 3;
        continue;
      }
      for (int k = 0; k < 3; ++k) dest[k] = a ? static_cast<uint8_t>(std::min(255, (src[k] * 255 + a / 2) / a)) : 0;
      dest[3] = a;
      dest += 4;
    }
  }
  return true;
}

class Combiner final : public IQndCore_Combiner {
 public:
  ~Combiner() {
    if (m_result) DERIR_ReleaseDocument(m_result);
  }

  void Release() override { delete this; }
  void SetImageResolution(int x, int y) override {
    if (x >= 1) m_dpiX = x;
    if (y >= 1) m_dpiY = y;
  }
  int AddFile(const wchar_t* path, const wchar_t* name, const char* password) override;
  int Combine(int withBookmarks) override;
  IQndCore_Document* GetDocument() override { return m_combined && HasPages() ? m_result : nullptr; }
  IQndCore_Document* TakeDocument() override {
    IQndCore_Document* doc = GetDocument();
    if (doc) m_result = nullptr;
    return doc;
  }

 private:
  struct Part {
    std::wstring name;
    CPDF_Dictionary* firstPage;
  };

  bool EnsureResult();
  bool HasPages() const { return m_result && !m_result->Pages().empty(); }
  // Appends the pages of a loaded PDF document; false when it has none to give.
  bool AddPdfPages(Document* source);
  // Appends one page showing the picture, turned by the EXIF orientation; false when it cannot be
  // written.
  bool AddImagePage(Bitmap* picture, int orientation);
  // Appends one page showing the JPEG from its own data.
  bool AddJpegPage(const JpegFile& jpeg);
  // Appends one page filled by the image stream (given to the document) turned or mirrored by the
  // EXIF orientation, of the size the picture shows at.
  bool AddPageShowing(CPDF_Stream* image, int pixelWidth, int pixelHeight, int orientation);
  void AddBookmarks();

  Document* m_result = nullptr;
  int m_dpiX = 96;
  int m_dpiY = 96;
  int m_imageCount = 0;
  bool m_combined = false;
  bool m_bookmarked = false;
  std::vector<Part> m_parts;
};

bool Combiner::EnsureResult() {
  if (m_result) return true;
  auto* doc = new Document;
  if (!doc->CreateNew(612.0f, 792.0f, 0)) {
    DERIR_ReleaseDocument(doc);
    return false;
  }
  m_result = doc;
  return true;
}

int Combiner::AddFile(const wchar_t* path, const wchar_t* name, const char* password) {
  if (!path || !*path || !EnsureResult()) return 0;
  size_t before = m_result->Pages().size();
  bool added = false;
  auto* source = new Document;
  if (password && *password) source->SetPassword(password);
  int loaded = source->Load(path, 0);
  if (loaded == QNDCORE_LOAD_OK) {
    added = AddPdfPages(source);
  } else if (loaded == QNDCORE_LOAD_FORMAT_ERROR) {
    // Not a PDF file: perhaps a picture.
    JpegFile jpeg;
    if (LoadPassThroughJpeg(path, &jpeg)) {
      added = AddJpegPage(jpeg);
    } else if (Bitmap* picture = LoadImageFile(path)) {
      added = AddImagePage(picture, jpeg.orientation);
      picture->Release();
    }
  }
  DERIR_ReleaseDocument(source);
  if (!added) return 0;
  m_parts.push_back(Part{name ? name : L"", m_result->Pages()[before]});
  m_combined = false;
  return 1;
}

bool Combiner::AddPdfPages(Document* source) {
  int count = source->GetPageCount();
  if (count <= 0) return false;
  std::vector<int> all(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) all[static_cast<size_t>(i)] = i;
  std::vector<CPDF_Dictionary*> copies = m_result->ImportPages(source, all.data(), count);
  if (copies.empty()) return false;
  std::vector<CPDF_Dictionary*>& list = m_result->Pages();
  list.insert(list.end(), copies.begin(), copies.end());
  m_result->RebuildPageTree();
  return true;
}

bool Combiner::AddImagePage(Bitmap* picture, int orientation) {
  CPDF_Document* doc = m_result->GetCoreDoc();
  CFX_Bitmap pixels;
  if (!doc || !ToImageBitmap(picture, &pixels)) return false;
  CPDF_Image image(doc);
  image.SetImage(&pixels);
  CPDF_Stream* stream = image.GetStream();
  if (!stream || image.GetPixelWidth() != picture->Width()) return false;
  return AddPageShowing(stream, picture->Width(), picture->Height(), orientation);
}

bool Combiner::AddJpegPage(const JpegFile& jpeg) {
  if (!m_result->GetCoreDoc()) return false;
  auto* data = static_cast<FX_LPBYTE>(FX_Alloc(jpeg.data.size()));
  if (!data) return false;
  std::memcpy(data, jpeg.data.data(), jpeg.data.size());
  CPDF_Dictionary* dict = CPDF_Dictionary::Create();
  dict->SetAtName("Type", "XObject");
  dict->SetAtName("Subtype", "Image");
  dict->SetAtInteger("Width", jpeg.width);
  dict->SetAtInteger("Height", jpeg.height);
  dict->SetAtName("ColorSpace", jpeg.components == 1 ? "DeviceGray" : jpeg.components == 3 ? "DeviceRGB" : "DeviceCMYK");
  dict->SetAtInteger("BitsPerComponent", 8);
  dict->SetAtName("Filter", "DCTDecode");
  if (jpeg.invertedCmyk) {
    CPDF_Array* decode = CPDF_Array::Create();
    for (int i = 0; i < 4; ++i) {
      decode->AddInteger(1);
      decode->AddInteger(0);
    }
    dict->SetAt("Decode", decode);
  }
  dict->SetAtInteger("Length", static_cast<int>(jpeg.data.size()));
  return AddPageShowing(new CPDF_Stream(data, static_cast<FX_DWORD>(jpeg.data.size()), dict), jpeg.width,
                        jpeg.height, jpeg.orientation);
}

bool Combiner::AddPageShowing(CPDF_Stream* image, int pixelWidth, int pixelHeight, int orientation) {
  CPDF_Document* doc = m_result->GetCoreDoc();
  FX_DWORD imageNum = doc->AddIndirectObject(image);  // from now on the document's, not the image's

  // Orientations 5 to 8 turn the picture a quarter: it shows as wide as it is stored high.
  const bool quarter = orientation >= 5 && orientation <= 8;
  const float width = static_cast<float>(quarter ? pixelHeight : pixelWidth) * 72.0f / static_cast<float>(m_dpiX);
  const float height = static_cast<float>(quarter ? pixelWidth : pixelHeight) * 72.0f / static_cast<float>(m_dpiY);
  // The image's unit square onto the page, its first stored row at the top: for each orientation
  // the picture as the EXIF tag says viewers show it (2 mirrored left to right, 3 a half turn, 4
  // mirrored top to bottom, 5 mirrored across the diagonal from the top left, 6 a quarter turn
  // clockwise, 7 mirrored across the other diagonal, 8 a quarter turn anticlockwise).
  float m[6] = {width, 0, 0, height, 0, 0};
  switch (orientation) {
    case 2: m[0] = -width; m[4] = width; break;
    case 3: m[0] = -width; m[3] = -height; m[4] = width; m[5] = height; break;
    case 4: m[3] = -height; m[5] = height; break;
    case 5: m[0] = 0; m[1] = -height; m[2] = -width; m[3] = 0; m[4] = width; m[5] = height; break;
    case 6: m[0] = 0; m[1] = -height; m[2] = width; m[3] = 0; m[5] = height; break;
    case 7: m[0] = 0; m[1] = height; m[2] = width; m[3] = 0; break;
    case 8: m[0] = 0; m[1] = height; m[2] = -width; m[3] = 0; m[4] = width; break;
    default: break;
  }
  char nameText[24];
  std::snprintf(nameText, sizeof(nameText), "Im%d", ++m_imageCount);
  CFX_ByteString imageName(nameText);
  char content[200];
  int length = std::snprintf(content, sizeof(content), "q %.4f %.4f %.4f %.4f %.4f %.4f cm /%s Do Q\n", m[0], m[1],
                             m[2], m[3], m[4], m[5], nameText);
  auto* contentData = static_cast<FX_LPBYTE>(FX_Alloc(static_cast<size_t>(length)));
  if (!contentData) return false;
  std::memcpy(contentData, content, static_cast<size_t>(length));
  CPDF_Dictionary* contentDict = CPDF_Dictionary::Create();
  contentDict->SetAtInteger("Length", length);
  FX_DWORD contentNum = doc->AddIndirectObject(new CPDF_Stream(contentData, static_cast<FX_DWORD>(length), contentDict));

  CPDF_Dictionary* page = CPDF_Dictionary::Create();
  page->SetAtName("Type", "Page");
  CPDF_Array* box = CPDF_Array::Create();
  for (float v : {0.0f, 0.0f, width, height}) box->AddNumber(v);
  page->SetAt("MediaBox", box);
  CPDF_Dictionary* xobjects = CPDF_Dictionary::Create();
  xobjects->SetAtReference(imageName.AsView(), doc, imageNum);
  CPDF_Dictionary* resources = CPDF_Dictionary::Create();
  resources->SetAt("XObject", xobjects);
  page->SetAt("Resources", resources);
  page->SetAtReference("Contents", doc, contentNum);
  doc->AddIndirectObject(page);
  m_result->Pages().push_back(page);
  m_result->RebuildPageTree();
  return true;
}

int Combiner::Combine(int withBookmarks) {
  if (!HasPages()) return 0;
  if (withBookmarks && !m_bookmarked) {
    AddBookmarks();
    m_bookmarked = true;
  }
  m_combined = true;
  return 1;
}

void Combiner::AddBookmarks() {
  CPDF_Document* doc = m_result->GetCoreDoc();
  CPDF_Dictionary* root = doc ? doc->GetRoot() : nullptr;
  if (!root) return;
  bool named = false;
  for (const Part& part : m_parts) named = named || !part.name.empty();
  if (!named) return;
  std::vector<CPDF_Dictionary*> items;
  CPDF_Dictionary* outlines = CPDF_Dictionary::Create();
  outlines->SetAtName("Type", "Outlines");
  FX_DWORD outlinesNum = doc->AddIndirectObject(outlines);
  for (const Part& part : m_parts) {
    if (part.name.empty()) continue;
    CPDF_Dictionary* item = CPDF_Dictionary::Create();
    item->SetAt("Title", new CPDF_String(TextString(part.name), FALSE));
    item->SetAtReference("Parent", doc, outlinesNum);
    CPDF_Array* dest = CPDF_Array::Create();
    dest->AddReference(doc, part.firstPage->GetObjNum());
    dest->AddName("Fit");
    item->SetAt("Dest", dest);
    doc->AddIndirectObject(item);
    if (!items.empty()) {
      items.back()->SetAtReference("Next", doc, item->GetObjNum());
      item->SetAtReference("Prev", doc, items.back()->GetObjNum());
    }
    items.push_back(item);
  }
  outlines->SetAtReference("First", doc, items.front()->GetObjNum());
  outlines->SetAtReference("Last", doc, items.back()->GetObjNum());
  outlines->SetAtInteger("Count", static_cast<int>(items.size()));
  root->SetAtReference("Outlines", doc, outlinesNum);
}

}  // namespace

}  // namespace qndcore

extern "C" QNDCORE_API IQndCore_Combiner* DERIR_NewPDFCombinner(void) {
  if (!qndcore::IsLoaded()) return nullptr;
  return new qndcore::Combiner;
}
