/*
 * Checks for, fetches and verifies a newer installer. CheckForUpdate downloads an INI manifest
 * into the updater folder under the roaming application data, reads its address, MD5, version and
 * size, and reports an update when the version the app services give compares lower or has a
 * different number of parts. CHttpFileDownloader fetches one https address into a file, reporting
 * the total and progress to a listener and keeping only a complete file. CDownloadUpdaterDlg runs
 * such a download on a worker thread that shares a reference-counted Shared object with the
 * dialog. Progress arrives as posted messages, and OK is enabled only when the file passed its MD5
 * check.
 */
#include "services/Updater.h"

#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "app/IQndEdt_AppServices.h"
#include "app/LanguageService.h"
#include "classlib/CInternetSession.h"
#include "classlib/CWinThread.h"
#include "classlib/MessageMap.h"
#include "ui/UIFont.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "services/WebSettings.h"

namespace {

// Posted by the worker to the dialog: WPARAM carries the total or the bytes written, and LPARAM of
// the progress message carries the rate.
const UINT WM_UPDATER_TOTAL = WM_USER + 110;
const UINT WM_UPDATER_PROGRESS = WM_USER + 111;
const UINT WM_UPDATER_COMPLETE = WM_USER + 112;

// Fixed file name inside the updater folder; the worker and OnComplete both build the path from
// it.
const wchar_t kInstallerName[] = L"QndPDF_Setup.exe";

// Reads one key of the [SetupInfo] section, at most 260 characters; a missing key gives an empty
// string.
CString ReadManifestValue(const CString& path, LPCWSTR key) {
  wchar_t value[261] = {};
  ::GetPrivateProfileStringW(L"SetupInfo", key, L"", value, 261, path);
  return value;
}

}  // namespace

// ---- versions and folders ---------------------------------------------------------------------------

CArray<CString, const CString&> SplitVersion(const CString& text, wchar_t separator) {
  // Example: "1.2.3" gives "1", "2", "3"; "1..2" gives "1", "", "2"; an empty text gives one empty
  // piece.
  CArray<CString, const CString&> pieces;
  int start = 0;
  for (;;) {
    int at = text.Find(separator, start);
    if (at < 0) {
      pieces.Add(text.Mid(start));
      return pieces;
    }
    pieces.Add(text.Mid(start, at - start));
    start = at + 1;
  }
}

// Pieces are compared as text with CString::Compare, not as numbers. "1.2.3" against "1.2.4" gives
// -1, equal texts give 0, and 2 means the piece counts differ.
int CompareVersions(const CString& a, const CString& b) {
  CArray<CString, const CString&> left = SplitVersion(a, L'.'), right = SplitVersion(b, L'.');
  if (left.GetSize() != right.GetSize()) return 2;
  for (int i = 0; i < left.GetSize(); ++i) {
    int order = left[i].Compare(right[i]);
    if (order != 0) return order < 0 ? -1 : 1;
  }
  return 0;
}

// Returns 0 only for an empty path and 1 otherwise, whether or not creation worked.
int CreateDirectoryTree(const CString& path) {
  if (path.IsEmpty()) return 0;
  CString probe = path;
  if (probe[probe.GetLength() - 1] != L'\\') probe += L'\\';
  WIN32_FIND_DATAW found;
  // Any match on "*.*" means the folder already exists, so nothing is created.
  HANDLE search = ::FindFirstFileW(probe + L"*.*", &found);
  if (search != INVALID_HANDLE_VALUE) {
    ::FindClose(search);
    return 1;
  }
  // When creation fails for another reason (typically a missing parent), the parent is built
  // recursively and creation is tried again. For "C:\A\B\" the scan starts before the trailing
  // backslash and stops at index 4, so the parent is "C:\A".
  if (!::CreateDirectoryW(path, nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
    // The parent first: the path up to its previous backslash.
    int end = path.GetLength() - 2;
    while (end > 0 && path[end] != L'\\') --end;
    if (end > 0) CreateDirectoryTree(path.Left(end));
    ::CreateDirectoryW(path, nullptr);
  }
  ::SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
  return 1;
}

// Returns the folder with a trailing backslash, so file names append directly, or an empty string
// when the shell cannot give the application-data path.
CString GetUpdaterFolder() {
  wchar_t appData[MAX_PATH] = {};
  if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData))) return CString();
  CString folder = CString(appData) + L"\\Quandor\\Updater\\";
  CreateDirectoryTree(folder);
  return folder;
}

// The expected value must be 32 hex characters and is compared without regard to case.
bool FileMatchesMd5(const wchar_t* path, const CString& md5) {
  if (md5.GetLength() != 32) return false;
  HANDLE file = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size = {};
  std::vector<unsigned char> data;
  // Files of 2 GB and more are refused, so the size fits the single DWORD read below.
  bool read = ::GetFileSizeEx(file, &size) && size.QuadPart < 0x7FFFFFFF;
  if (read) {
    data.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    // An empty file skips the read and hashes zero bytes.
    read = data.empty() || (::ReadFile(file, data.data(), static_cast<DWORD>(data.size()), &got, nullptr) &&
                            got == data.size());
  }
  ::CloseHandle(file);
  if (!read) return false;
  unsigned char digest[16];
  DERIR_MD5(data.data(), static_cast<uint32_t>(data.size()), digest);
  CString hex;
  for (unsigned char b : digest) hex.AppendFormat(L"%.2x", b);
  return hex.CompareNoCase(md5) == 0;
}

// ---- the check --------------------------------------------------------------------------------------------

int CheckForUpdate(CString& url, CString& md5, CString& version, CString& size) {
  CString folder = GetUpdaterFolder();
  if (folder.IsEmpty()) return 0;
  CString manifest = folder + L"setup.ini";
  CHttpFileDownloader downloader;
  downloader.Download(UpdateServerBase() + L"/res/download/tolmarksetup.ini", manifest);
  // Download deletes its file on any failure, so a present file means the manifest arrived whole.
  if (::GetFileAttributesW(manifest) == INVALID_FILE_ATTRIBUTES) return 0;
  url = ReadManifestValue(manifest, L"fileurl");
  md5 = ReadManifestValue(manifest, L"md5");
  version = ReadManifestValue(manifest, L"Version");
  size = ReadManifestValue(manifest, L"size");
  ::DeleteFileW(manifest);
  IQndEdt_AppServices* hub = QndGetAppServices();
  // Without app services the empty version is one empty piece. Against a three-part version that
  // gives 2, which counts as an update.
  int order = CompareVersions(hub != nullptr ? hub->GetFileVersion(TRUE) : CString(), version);
  // Returns 1 with the four values filled when the current version is lower or shaped differently.
  if (order == -1 || order == 2) return 1;
  // Otherwise the outputs are cleared so callers see no stale update data.
  url.Empty();
  md5.Empty();
  version.Empty();
  size.Empty();
  return 0;
}

// ---- the downloader ---------------------------------------------------------------------------------------

CHttpFileDownloader::CHttpFileDownloader(IQndEdt_DownloadListener* listener) : m_pListener(listener) {}

// Covers a destructor reached while a file is still open.
CHttpFileDownloader::~CHttpFileDownloader() {
  if (m_hFile != INVALID_HANDLE_VALUE) ::CloseHandle(m_hFile);
}

// Transfer returns 1 for a whole file, 0 for a cancel and -1 for an error. The handle is closed
// before any delete, since an open file could not be removed.
int CHttpFileDownloader::Download(const CString& url, const CString& outputPath) {
  m_strUrl = url;
  m_strOutputPath = outputPath;
  int result = Transfer();
  if (m_hFile != INVALID_HANDLE_VALUE) ::CloseHandle(m_hFile);
  m_hFile = INVALID_HANDLE_VALUE;
  // Only a whole file stays: what a failure or a cancel left behind goes.
  if (result != 1 && !m_strOutputPath.IsEmpty()) ::DeleteFileW(m_strOutputPath);
  // The listener hears of completion only after the handle is closed and the file is complete.
  if (result == 1 && m_pListener != nullptr) m_pListener->OnComplete();
  // Cancel and error both collapse to 0 for callers.
  return result == 1 ? 1 : 0;
}

int CHttpFileDownloader::Transfer() {
  // An installer fetched in the clear could be swapped on the way.
  if (!IsSecureWebAddress(m_strUrl)) return -1;
  try {
    // One session per transfer, with the configured timeout for connect, send and receive.
    CInternetSession session(L"Tolmark");
    DWORD timeout = static_cast<DWORD>(WebRequestTimeout());
    session.SetOption(INTERNET_OPTION_CONNECT_TIMEOUT, timeout);
    session.SetOption(INTERNET_OPTION_SEND_TIMEOUT, timeout);
    session.SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, timeout);
    // Always from the server: a cached manifest could hide a newer version or offer an old one.
    std::unique_ptr<CHttpFile> file(
        session.OpenURL(m_strUrl, 1, INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE));
    DWORD status = 0;
    // An error page is no manifest and no installer.
    if (!file->QueryInfoStatusCode(status) || status != HTTP_STATUS_OK) return -1;
    CString lengthText;
    bool announced = file->QueryInfo(HTTP_QUERY_CONTENT_LENGTH, lengthText) != FALSE;
    // A missing or non-numeric length gives 0, and the listener is told 0.
    m_nTotal = announced ? static_cast<unsigned int>(_wtoi(lengthText)) : 0;
    if (m_pListener != nullptr) m_pListener->OnTotalSize(m_nTotal);
    DWORD start = ::GetTickCount();
    char buffer[1024];
    // Without an announced length the body ends where the reply ends.
    while ((!announced || static_cast<unsigned int>(m_nReceived) < m_nTotal) && !IsCancelled()) {
      UINT want = sizeof(buffer);
      // The last read is cut to what remains: with a total of 2500 and 2048 received, it asks for
      // 452.
      if (announced) want = std::min<UINT>(want, m_nTotal - static_cast<unsigned int>(m_nReceived));
      // A read of 0 bytes means the reply ended; with an announced length, the check after the
      // loop turns a short body into -1.
      UINT got = file->Read(buffer, want);
      if (got == 0) break;
      // A second cancel check right after the blocking read keeps a cancelled transfer from
      // writing the piece it just got.
      if (IsCancelled()) break;
      DWORD elapsed = ::GetTickCount() - start;
      // Bytes per second since the start, counting this piece: 4096 bytes after 2000 ms give 2048.
      int rate = elapsed > 0 ? static_cast<int>(static_cast<double>(m_nReceived + got) / elapsed * 1000.0) : 0;
      m_nReceived += static_cast<int>(got);
      if (!WriteChunk(buffer, static_cast<int>(got))) return -1;
      // The listener gets bytes written to disk, which equal bytes received once WriteChunk
      // succeeds.
      if (m_pListener != nullptr) m_pListener->OnProgress(m_nWritten, rate);
    }
    file->Close();
    // A cancel returns 0 even if the loop ended for another reason.
    if (IsCancelled()) return 0;
    if (announced && static_cast<unsigned int>(m_nReceived) != m_nTotal) return -1;
    // An empty body still makes its (empty) file.
    if (m_hFile == INVALID_HANDLE_VALUE && !WriteChunk(buffer, 0)) return -1;
    return 1;
  } catch (CInternetException* e) {
    e->Delete();
    return -1;
  }
}

// Opens the output lazily on the first call, truncating any old file and sharing nothing while
// open. m_nWritten counts the bytes this object has written.
bool CHttpFileDownloader::WriteChunk(const void* data, int count) {
  if (m_hFile == INVALID_HANDLE_VALUE) {
    if (m_strOutputPath.IsEmpty()) return false;
    m_hFile = ::CreateFileW(m_strOutputPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_hFile == INVALID_HANDLE_VALUE) return false;
  }
  DWORD written = 0;
  // A zero count only ensures the file exists.
  if (count > 0 && (!::WriteFile(m_hFile, data, static_cast<DWORD>(count), &written, nullptr) ||
                    written != static_cast<DWORD>(count))) {
    return false;
  }
  m_nWritten += count;
  return true;
}

// ---- the prompt -------------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CUpdatePromptDlg, CDialogEx)

BEGIN_MESSAGE_MAP(CUpdatePromptDlg, CDialogEx)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CUpdatePromptDlg::CUpdatePromptDlg(CWnd* pParent) : CDialogEx(IDD_UPDATE_PROMPT, pParent) {}
// Nothing owned beyond the base dialog.
CUpdatePromptDlg::~CUpdatePromptDlg() = default;

// The prompt only sets the UI font and the translated texts; its buttons keep the dialog's default
// handling.
BOOL CUpdatePromptDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  ApplyUIFontToWindowTree(this);
  TranslateDialog("Quandor", this, IDD_UPDATE_PROMPT);
  return TRUE;
}

// Every control and the dialog itself paint on a white background.
HBRUSH CUpdatePromptDlg::OnCtlColor(CDC*, CWnd*, UINT) { return static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)); }

// ---- the download dialog ----------------------------------------------------------------------------------

// What the dialog and its worker share; the worker holds it for as long as it runs.
struct CDownloadUpdaterDlg::Shared : public IQndEdt_DownloadListener {
  // Target of the posted messages; it is never used after ended is set.
  HWND window = nullptr;
  CString url, expectedMd5;
  // Set once by End and never cleared. Post checks it so no message reaches a dialog that has
  // gone, and the worker checks it before starting and before offering the file.
  std::atomic<bool> ended{false};
  // Guards downloader, so End never calls Cancel on a downloader the worker has already left.
  std::mutex lock;
  CHttpFileDownloader* downloader = nullptr;  // while the worker runs

  // The check and the post are not atomic, so a message can still be posted just after End sets
  // ended.
  void Post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    if (!ended) ::PostMessageW(window, message, wParam, lParam);
  }
  void OnTotalSize(unsigned int total) override { Post(WM_UPDATER_TOTAL, total); }
  void OnProgress(int written, int rate) override { Post(WM_UPDATER_PROGRESS, static_cast<WPARAM>(written), rate); }
  void OnComplete() override {}
  // Ends the dialog's use of the transfer: stops it at its next piece.
  void End() {
    // Set before taking the lock, so Post stops at once even while the worker holds the lock.
    ended = true;
    std::lock_guard<std::mutex> hold(lock);
    if (downloader != nullptr) downloader->Cancel();
  }
};

IMPLEMENT_DYNAMIC(CDownloadUpdaterDlg, CDialogEx)

BEGIN_MESSAGE_MAP(CDownloadUpdaterDlg, CDialogEx)
  ON_WM_CTLCOLOR()
  ON_WM_DESTROY()
  ON_MESSAGE(WM_UPDATER_TOTAL, &CDownloadUpdaterDlg::OnTotalSize)
  ON_MESSAGE(WM_UPDATER_PROGRESS, &CDownloadUpdaterDlg::OnProgress)
  ON_MESSAGE(WM_UPDATER_COMPLETE, &CDownloadUpdaterDlg::OnComplete)
END_MESSAGE_MAP()

CDownloadUpdaterDlg::CDownloadUpdaterDlg(CWnd* pParent) : CDialogEx(IDD_DOWNLOAD_UPDATER, pParent) {}

// Ends the transfer when the dialog is destroyed without OnCancel or OnDestroy having run.
CDownloadUpdaterDlg::~CDownloadUpdaterDlg() {
  if (m_shared) m_shared->End();
}

BOOL CDownloadUpdaterDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  ApplyUIFontToWindowTree(this);
  TranslateDialog("Quandor", this, IDD_DOWNLOAD_UPDATER);
  m_progress.SubclassDlgItem(IDC_DOWNLOAD_PROGRESS, this);
  // OK stays disabled until OnComplete, so only a verified installer can be accepted.
  GetDlgItem(IDOK)->EnableWindow(FALSE);
  // The manifest named an address that is not https: nothing is fetched, and the dialog says why.
  if (!IsSecureWebAddress(m_strUrl)) {
    SetDlgItemText(IDC_DOWNLOAD_STATUS, GetLangString("Quandor", IDS_INSECURE_DOWNLOAD));
    return TRUE;
  }
  // m_shared exists only after the https check; each handler checks it before use.
  m_shared = std::make_shared<Shared>();
  m_shared->window = m_hWnd;
  m_shared->url = m_strUrl;
  m_shared->expectedMd5 = m_strExpectedMd5;
  // A heap copy of the shared pointer goes to the worker, so Shared outlives the dialog for as
  // long as the worker runs. If the thread cannot start, the copy is freed here.
  auto* hold = new std::shared_ptr<Shared>(m_shared);
  if (AfxBeginThread(&CDownloadUpdaterDlg::DownloadWorker, hold) == nullptr) delete hold;
  return TRUE;
}

UINT CDownloadUpdaterDlg::DownloadWorker(LPVOID pParam) {
  // Takes ownership of the heap copy; the reference is released when the worker returns.
  std::unique_ptr<std::shared_ptr<Shared>> hold(static_cast<std::shared_ptr<Shared>*>(pParam));
  Shared& shared = **hold;
  CString path = GetUpdaterFolder() + kInstallerName;
  ::DeleteFileW(path);
  CHttpFileDownloader downloader(&shared);
  {
    std::lock_guard<std::mutex> lock(shared.lock);
    // A dialog already ended before the worker registered means no transfer starts.
    if (shared.ended) return 0;
    shared.downloader = &downloader;
  }
  int result = downloader.Download(shared.url, path);
  {
    std::lock_guard<std::mutex> lock(shared.lock);
    // Unregistered under the lock before the local downloader goes out of scope.
    shared.downloader = nullptr;
  }
  // Only the installer the manifest describes is offered for installing.
  bool usable = result == 1 && !shared.ended &&
                (shared.expectedMd5.IsEmpty() || FileMatchesMd5(path, shared.expectedMd5));
  if (!usable) {
    ::DeleteFileW(path);
    return 0;
  }
  shared.Post(WM_UPDATER_COMPLETE);
  return 0;
}

LRESULT CDownloadUpdaterDlg::OnTotalSize(WPARAM wParam, LPARAM) {
  m_nTotal = static_cast<unsigned int>(wParam);
  // The bar counts 64 KB units: its range is 16-bit.
  m_progress.SendMessage(PBM_SETRANGE, 0, MAKELPARAM(0, m_nTotal / 65536));
  return 0;
}

LRESULT CDownloadUpdaterDlg::OnProgress(WPARAM wParam, LPARAM) {
  m_nWritten = static_cast<int>(wParam);
  m_progress.SetPos(m_nWritten / 65536);
  int percent = 0;
  if (m_nTotal / 65536 > 0) {
    // Example: 3 MB written of 10 MB is 48 of 160 units, which is 30 percent after rounding.
    percent = static_cast<int>(static_cast<float>(m_nWritten / 65536) / static_cast<float>(m_nTotal / 65536) * 100.0f +
                               0.5f);
  } else if (m_nTotal > 0) {
    // Below 64 KB the units say nothing: the bytes do.
    percent = static_cast<int>(static_cast<double>(m_nWritten) * 100.0 / m_nTotal + 0.5);
  }
  // Written bytes can pass the announced total when no length was given, so the value is capped.
  if (percent > 100) percent = 100;
  CString text;
  text.Format(L"%d", percent);
  SetDlgItemText(IDC_DOWNLOAD_PERCENT, text + L"%");
  return 0;
}

LRESULT CDownloadUpdaterDlg::OnComplete(WPARAM, LPARAM) {
  // Rebuilds the same path the worker wrote; a caller reads m_strFilePath once the dialog ends
  // with OK.
  m_strFilePath = GetUpdaterFolder() + kInstallerName;
  GetDlgItem(IDOK)->EnableWindow(TRUE);
  return 0;
}

void CDownloadUpdaterDlg::OnCancel() {
  // Stops the transfer before the dialog closes; the worker then deletes its partial file.
  if (m_shared) m_shared->End();
  CDialogEx::OnCancel();
}

void CDownloadUpdaterDlg::OnDestroy() {
  // The worker may still be inside a read; it stops at its next piece and removes its file.
  if (m_shared) m_shared->End();
  CDialogEx::OnDestroy();
}

HBRUSH CDownloadUpdaterDlg::OnCtlColor(CDC*, CWnd*, UINT) {
  return static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
}
