#include "services/PDF2ImgDlg.h"

#include <cstring>
#include <deque>
#include <future>
#include <utility>

#include "app/LanguageService.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CImage.h"
#include "classlib/CWinThread.h"
#include "classlib/MessageMap.h"
#include "ui/UIFont.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "services/ShellLaunch.h"
#include "services/TextConvert.h"

BEGIN_MESSAGE_MAP(CPDF2ImgDlg, CDialogEx)
  ON_MESSAGE(WM_QND_EXPORT_DONE, &CPDF2ImgDlg::OnExportDone)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CPDF2ImgDlg::CPDF2ImgDlg(CWnd* pParent) : CDialogEx(IDD_PDF_TO_IMAGE, pParent) {}

CPDF2ImgDlg::~CPDF2ImgDlg() = default;

CString CPDF2ImgDlg::ExtensionOf(int format) {
  switch (format) {
    case kBmp: return L".bmp";
    case kJpeg: return L".jpg";
    case kPng: return L".png";
    case kTiff: return L".tiff";
    case kGif: return L".gif";
    default: return CString();
  }
}

BOOL CPDF2ImgDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  ApplyUIFontToWindowTree(this);
  TranslateDialog("Quandor", this, IDD_PDF_TO_IMAGE);
  // Started suspended so that the object stays ours after the thread ends.
  m_pWorker = AfxBeginThread(&CPDF2ImgDlg::ExportWorker, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  if (m_pWorker != nullptr) {
    m_pWorker->m_bAutoDelete = FALSE;
    m_pWorker->ResumeThread();
  } else {
    PostMessage(WM_QND_EXPORT_DONE);
  }
  return TRUE;
}

UINT CPDF2ImgDlg::ExportWorker(LPVOID pParam) {
  auto* dialog = static_cast<CPDF2ImgDlg*>(pParam);
  dialog->ConvertPagesToImages();
  return 0;
}

void CPDF2ImgDlg::ConvertPagesToImages() {
  HWND self = m_hWnd;
  CString source = m_strSourcePath;
  int dot = source.ReverseFind(L'.');
  int slash = source.ReverseFind(L'\\');
  IQndCore_Document* document = nullptr;
  if (slash > 0 && slash < dot) {
    CString name = source.Mid(slash + 1, dot - slash - 1);
    CString folder = m_strOutputFolder;
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != L'\\') folder += L'\\';
    folder += name;
    DWORD attributes = ::GetFileAttributesW(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
      ::CreateDirectoryW(folder, nullptr);
    m_strOutputFolder = folder;
    CString extension = ExtensionOf(m_nFormat);
    CString counter = GetLangString("Quandor", IDS_EXPORT_PAGE_COUNTER);
    HDC screen = ::GetDC(self);
    int dpiX = ::GetDeviceCaps(screen, LOGPIXELSX), dpiY = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(self, screen);

    document = DERIR_NewDocument();
    if (document != nullptr && !m_strPassword.IsEmpty()) document->SetPassword(WideToUtf8(m_strPassword));
    if (document != nullptr && document->Load(source, 0) != QNDCORE_LOAD_OK) {
      DERIR_ReleaseDocument(document);
      document = nullptr;
    }
    if (document != nullptr) {
      m_bOpened = true;
      int count = document->GetPageCount();
      HWND bar = ::GetDlgItem(self, IDC_EXCHANGE_PROGRESS);
      ::SendMessageW(bar, PBM_SETRANGE, 0, MAKELPARAM(0, count));
      // Pages are written while the next ones are drawn (encoding a picture takes about as long as
      // drawing it); each page's outcome is counted in page order.
      std::deque<std::pair<int, std::future<bool>>> writing;
      auto countOldest = [&]() {
        if (writing.front().second.get()) {
          ++m_nWritten;
        } else {
          m_failed.push_back(writing.front().first);
        }
        writing.pop_front();
      };
      auto finishWriting = [&]() {
        while (!writing.empty()) countOldest();
      };
      for (int i = 0; i < count; ++i) {
        if (m_bCancel) {
          finishWriting();
          document->Close(0);
          DERIR_ReleaseDocument(document);
          return;
        }
        ::SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(i + 1), 0);
        IQndCore_Page* page = document->GetPage(i);
        if (page == nullptr) {
          writing.emplace_back(i + 1, std::async(std::launch::deferred, [] { return false; }));
          continue;
        }
        page->Parse();
        int width = static_cast<int>(page->GetWidth() / 72.0f * dpiX + 0.5f);
        int height = static_cast<int>(page->GetHeight() / 72.0f * dpiY + 0.5f);
        IQndCore_Matrix* matrix = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
        IQndCore_Bitmap* bitmap = DERIR_NewDIBitmap(0, width, height);
        bool rendered = false;
        if (matrix != nullptr && bitmap != nullptr) {
          page->GetDisplayMatrix(matrix, 0, 0, width, height, 0);
          bitmap->Clear(0xFFFFFF);
          IQndCore_RenderContext* context = DERIR_NewRenderContext();
          if (context != nullptr) {
            QndCore_RenderOptions options = {0, 0xFFFFFF, 0, 1};
            rendered = context->AppendPage(page, matrix) != 0 && context->Render(bitmap, matrix, &options) != 0;
            context->Release();
          }
        }
        if (matrix != nullptr) matrix->Release();
        page->Release();
        if (m_bCancel) {
          finishWriting();
          document->Close(0);
          DERIR_ReleaseDocument(document);
          if (bitmap != nullptr) bitmap->Release();
          return;
        }
        CString text;
        text.Format(counter, i + 1, count);
        ::SetDlgItemTextW(self, IDC_PDF2IMG_COUNTER, text);
        CString path;
        path.Format(L"%s\\%s_Page%d%s", folder.GetString(), name.GetString(), i + 1, extension.GetString());
        // A page the core could not draw whole is not written as if it were the page.
        if (rendered) {
          // At most two pages wait to be written, so that few pictures are held at once.
          if (writing.size() >= 2) countOldest();
          writing.emplace_back(i + 1, std::async(std::launch::async, [bitmap, path]() {
                                 bool saved = SaveBitmap(bitmap, path);
                                 bitmap->Release();
                                 return saved;
                               }));
        } else {
          if (bitmap != nullptr) bitmap->Release();
          writing.emplace_back(i + 1, std::async(std::launch::deferred, [] { return false; }));
        }
      }
      finishWriting();
      document->Close(0);
      DERIR_ReleaseDocument(document);
    }
  }
  ::PostMessageW(self, WM_QND_EXPORT_DONE, 0, 0);
}

bool CPDF2ImgDlg::SaveBitmap(IQndCore_Bitmap* bitmap, const CString& path) {
  // The pixels go into a picture of the same layout that the encoder reads as it is: a device
  // bitmap made from them was converted twice more on the way to the file.
  int width = bitmap->GetWidth(), height = bitmap->GetHeight(), bpp = bitmap->GetBPP();
  CImage image;
  if (!image.Create(width, -height, bpp)) return false;
  size_t pitch = static_cast<size_t>((width * bpp + 31) / 32 * 4);
  const BYTE* from = bitmap->GetBuffer();
  BYTE* to = static_cast<BYTE*>(image.GetBits());
  for (int y = 0; y < height; ++y)
    std::memcpy(to + static_cast<ptrdiff_t>(y) * image.GetPitch(), from + pitch * static_cast<size_t>(y), pitch);
  return image.Save(path) == S_OK;
}

void CPDF2ImgDlg::StopWorker() {
  m_bCancel = 1;
  if (m_pWorker == nullptr) return;
  HANDLE thread = m_pWorker->m_hThread;
  // The worker sets texts and the bar through this thread's windows: they are served while it
  // runs to its next test of the flag.
  for (;;) {
    DWORD r = ::MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT);
    if (r == WAIT_OBJECT_0) break;
    // A bounded batch, so that the worker's end is seen even while a fast timer (hover tracking)
    // keeps the queue from ever being empty.
    MSG msg;
    for (int n = 0; n < 64 && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
      // The worker's end message is not wanted any more.
      if (msg.hwnd == m_hWnd && msg.message == WM_QND_EXPORT_DONE) continue;
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  delete m_pWorker;
  m_pWorker = nullptr;
}

void CPDF2ImgDlg::OnCancel() {
  StopWorker();
  EndDialog(IDCANCEL);
}

void CPDF2ImgDlg::OnDestroy() {
  StopWorker();
  CDialogEx::OnDestroy();
}

LRESULT CPDF2ImgDlg::OnExportDone(WPARAM, LPARAM) {
  if (m_pWorker != nullptr) {
    ::WaitForSingleObject(m_pWorker->m_hThread, INFINITE);
    delete m_pWorker;
    m_pWorker = nullptr;
  }
  EndDialog(IDOK);
  CWnd* owner = AfxGetMainWnd();
  HWND ownerWindow = owner != nullptr ? owner->m_hWnd : nullptr;
  CString title = GetLangString("Quandor", IDR_MAINFRAME);
  // A source that could not be read (no folder or extension in its name, a wrong password, a
  // damaged file) wrote nothing: that is said instead of offering the folder.
  if (!m_bOpened) {
    AfxShowMessageBox(ownerWindow, GetLangString("Quandor", IDS_EXPORT_OPEN_FAILED), title, MB_OK | MB_ICONERROR);
    return 0;
  }
  if (!m_failed.empty()) {
    CString pages;
    for (size_t i = 0; i < m_failed.size(); ++i) pages.AppendFormat(i == 0 ? L"%d" : L", %d", m_failed[i]);
    CString text;
    text.Format(GetLangString("Quandor", IDS_EXPORT_PAGES_FAILED), pages.GetString());
    AfxShowMessageBox(ownerWindow, text, title, MB_OK | MB_ICONWARNING);
    if (m_nWritten == 0) return 0;
  }
  if (AfxShowMessageBox(ownerWindow, GetLangString("Quandor", IDS_CONVERTING_FINISHED), title,
                        MB_OKCANCEL | MB_ICONQUESTION) == IDOK &&
      !m_strOutputFolder.IsEmpty())
    ShowFolderInExplorer(m_strOutputFolder);
  return 0;
}
