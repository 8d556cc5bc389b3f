/*
 * Renders small PDF files from the skin folder into bitmaps and draws a pane's empty state: a
 * centred picture with grey text below it. RenderEmptyStatePicture opens its file once only to
 * learn the page size, then renders it through RenderSkinIcon; DrawEmptyState places the text with
 * EmptyStateTextBand, so the picture's height decides where the text starts.
 */
#include "panels/PanelPictures.h"

#include "qndcore/QndCore.h"
#include "ui/PdfIcon.h"
#include "ui/SkinImageCache.h"

IQndCore_Bitmap* RenderSkinIcon(LPCWSTR relativePath, int width, int height) {
  // An empty path returns null before the skin cache is asked for its folder.
  if (relativePath == nullptr || *relativePath == 0) return nullptr;
  CString path = CSkinImageCache::Instance()->GetSkinFolder() + relativePath;
  return RenderPdfIconToDib(path, width, height);
}

IQndCore_Bitmap* RenderEmptyStatePicture(HDC dc) {
  const wchar_t* relative = L"Navagation\\NoComments.pdf";
  CString path = CSkinImageCache::Instance()->GetSkinFolder() + relative;
  IQndCore_Document* doc = DERIR_NewDocument();
  if (doc == nullptr) return nullptr;
  int width = 0, height = 0;
  // The document is loaded only to read page 0's size; width and height stay 0 when it does not
  // load or has no page, so the function returns null.
  if (doc->Load(path, 0) == QNDCORE_LOAD_OK) {
    if (IQndCore_Page* page = doc->GetPage(0)) {
      int dpiX = dc ? ::GetDeviceCaps(dc, LOGPIXELSX) : 96, dpiY = dc ? ::GetDeviceCaps(dc, LOGPIXELSY) : 96;
      // Points become pixels at the context's resolution, 96 without a context: a 144-point page
      // at 96 dpi gives 192 pixels, rendered below at 96.
      width = static_cast<int>(page->GetWidth() / 72 * dpiX);
      height = static_cast<int>(page->GetHeight() / 72 * dpiY);
      page->Release();
    }
  }
  DERIR_ReleaseDocument(doc);
  if (width <= 0 || height <= 0) return nullptr;
  return RenderSkinIcon(relative, width / 2, height / 2);
}

RECT EmptyStateTextBand(const RECT& client, int pictureHeight, const EmptyStateText& layout) {
  // Below the picture, which stands at y 24: a band measured from the top of the pane would lay
  // the text over the picture.
  int top = pictureHeight > 0 ? kEmptyStatePictureTop + pictureHeight + 6 : kEmptyStatePictureTop;
  return RECT{client.left, top, client.right, top + layout.bandHeight};
}

void DrawEmptyState(HDC dc, const RECT& client, IQndCore_Bitmap* picture, const CString& text,
                    const EmptyStateText& layout) {
  int pictureHeight = 0;
  if (picture != nullptr) {
    pictureHeight = picture->GetHeight();
    int x = client.left + (client.right - client.left - picture->GetWidth()) / 2;
    if (x < 0) x = 0;
    if (IQndCore_WindowsDevice* device = DERIR_CreateWindowsDevice()) {
      device->Attach(dc, 0, 0, 2);
      device->DrawBitmap(picture, x, kEmptyStatePictureTop, 0);
      device->Release();
    }
  }
  LOGFONTW lf = {};
  ::SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(lf), &lf, 0);
  lf.lfHeight = 20;
  lf.lfWeight = 400;
  UINT acp = ::GetACP();
  bool cjk = acp == 936 || acp == 950 || acp == 932 || acp == 949;
  // With keepCjkFace set under a CJK code page the icon-title font keeps its own face; otherwise
  // the face becomes "Segoe UI".
  if (!(layout.keepCjkFace && cjk)) lstrcpynW(lf.lfFaceName, L"Segoe UI", LF_FACESIZE);
  HFONT font = ::CreateFontIndirectW(&lf);
  // The old font is selected back before the new one is deleted, since GDI must not delete a font
  // still selected into a context.
  HGDIOBJ old = ::SelectObject(dc, font);
  ::SetBkMode(dc, TRANSPARENT);
  COLORREF oldColor = ::SetTextColor(dc, RGB(0x5C, 0x5C, 0x5C));
  RECT band = EmptyStateTextBand(client, pictureHeight, layout);
  ::DrawTextW(dc, text, text.GetLength(), &band, layout.format);
  ::SetTextColor(dc, oldColor);
  ::SelectObject(dc, old);
  ::DeleteObject(font);
}
