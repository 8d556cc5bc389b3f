/*
 * Sends one mail message through Simple MAPI. DoSend turns away a message with a bad address, and
 * ChooseSendForm picks either the 8-bit send or the wide send through the system's library or the
 * client's. SendAnsi and SendWide each build the MAPI records as locals that point into local
 * strings and vectors, and hand them to CallClient. CallClient checks for cancellation around the
 * client's call and turns its answer into a status. The 8-bit path renames attachments and stages
 * copies when the ANSI code page cannot hold their names or paths, and CSendMailTask wraps a whole
 * job for the e-mail command.
 */
#include "services/MapiMailJob.h"

#include <functional>

#include "services/MapiLoader.h"

namespace {

// The part of a path after its last "\", or empty when there is none or nothing follows it.
CString LastPathPart(const CString& path) {
  // For example, "C:\docs\a.pdf" gives "a.pdf", while both "C:\docs\" and "a.pdf" (no backslash)
  // give an empty text.
  int slash = path.ReverseFind(L'\\');
  if (slash < 0 || slash == path.GetLength() - 1) return CString();
  return path.Mid(slash + 1);
}

// List 0 maps to To and 1 to Cc; any other value maps to Bcc.
ULONG RecipientClass(int list) { return list == 0 ? MAPI_TO : (list == 1 ? MAPI_CC : MAPI_BCC); }

// Returns To, then Cc, then Bcc addresses, and appends one class per address to classes, so index
// i of both vectors describes the same recipient.
std::vector<CString> AllRecipients(const CMailMessage& m, std::vector<ULONG>* classes) {
  std::vector<CString> all;
  for (int list = 0; list < 3; ++list) {
    int n = list == 0 ? m.GetToCount() : (list == 1 ? m.GetCcCount() : m.GetBccCount());
    for (int i = 0; i < n; ++i) {
      all.push_back(list == 0 ? m.GetTo(i) : (list == 1 ? m.GetCc(i) : m.GetBcc(i)));
      classes->push_back(RecipientClass(list));
    }
  }
  return all;
}

}  // namespace

// ---- staging -----------------------------------------------------------------------------------------

CAttachmentStaging::~CAttachmentStaging() {
  // Files go first so that each folder is empty by the time it is removed.
  for (const CString& file : m_files) ::DeleteFileW(file);
  for (const CString& dir : m_directories) ::RemoveDirectoryW(dir);
}

CString CAttachmentStaging::Stage(const CString& path) {
  wchar_t temp[MAX_PATH + 1] = {};
  DWORD n = ::GetTempPathW(MAX_PATH, temp);
  // A result above MAX_PATH is the size the temporary path would need, so it did not fit the
  // buffer.
  if (n == 0 || n > MAX_PATH) return CString();
  wchar_t unique[MAX_PATH] = {};
  // GetTempFileNameW creates an empty file under the unique name; that file is deleted on the next
  // line to free the name.
  if (::GetTempFileNameW(temp, L"kelvo", 0, unique) == 0) return CString();
  // The unique name becomes a folder of our own, so that the copy can carry a fixed name.
  ::DeleteFileW(unique);
  if (!::CreateDirectoryW(unique, nullptr)) return CString();
  CString folder(unique);
  // The folder is recorded before the copy is made, so it is removed even when the copy fails.
  m_directories.push_back(folder);
  CString copy = folder;
  if (copy[copy.GetLength() - 1] != L'\\') copy += L'\\';
  copy += L"attachment";
  if (!::CopyFileW(path, copy, FALSE)) return CString();
  DWORD attributes = ::GetFileAttributesW(copy);
  // DeleteFileW fails on a read-only file, so clearing the flag lets the destructor delete the
  // copy.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    ::SetFileAttributesW(copy, attributes & ~FILE_ATTRIBUTE_READONLY);
  m_files.push_back(copy);
  return copy;
}

CStringA ToAnsi(const CString& text) {
  if (text.IsEmpty()) return CStringA();
  // The first call only measures the byte count. Because an explicit length is passed, no
  // terminating zero is counted or written.
  int n = ::WideCharToMultiByte(CP_ACP, 0, text, text.GetLength(), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return CStringA();
  std::string bytes(static_cast<size_t>(n), '\0');
  if (::WideCharToMultiByte(CP_ACP, 0, text, text.GetLength(), &bytes[0], n, nullptr, nullptr) <= 0)
    return CStringA();
  return CStringA(bytes);
}

CSendMailTask::~CSendMailTask() = default;

// ---- the job -------------------------------------------------------------------------------------------

CMapiMailJob::CMapiMailJob(const CString& clientName, HWND parent, bool showWindow, bool checkBitness)
    : m_clientName(clientName), m_bShowWindow(showWindow), m_hParent(parent), m_bCheckBitness(checkBitness) {}

CMapiMailJob::~CMapiMailJob() = default;

int CMapiMailJob::QueryOutlookMajorVersion() { return OutlookMajorVersion(); }
bool CMapiMailJob::QuerySystemOffersUnicode() { return SystemMapiOffersUnicode(); }
bool CMapiMailJob::QueryBitnessDiffers() { return OutlookBitnessDiffers(m_clientName); }
bool CMapiMailJob::QueryClientOffersUnicode() { return ClientOffersUnicodeMapi(m_clientName); }

// Example: a subject in Greek, Outlook version 16 and a system mapi32.dll that exports
// "MAPISendMailW" give kWideSystem. The same message with Outlook 14 gives kAnsi. The bitness test
// runs only after the system check has failed.
CMapiMailJob::SendForm CMapiMailJob::ChooseSendForm() {
  if (GetMessage().FitsAnsiCodePage()) return kAnsi;
  if (m_clientName == L"Microsoft Outlook" && QueryOutlookMajorVersion() < 15) return kAnsi;
  if (QuerySystemOffersUnicode()) return kWideSystem;
  if (m_bCheckBitness && QueryBitnessDiffers()) return kAnsi;
  if (QueryClientOffersUnicode()) return kWideClient;
  return kAnsi;
}

CMailStatus CMapiMailJob::DoSend() {
  CMailStatus status;
  CString bad = GetMessage().FindBadAddress();
  if (!bad.IsEmpty()) {
    // Nothing reaches the mail client with an address it could misread.
    status.code = CMailStatus::kFailed;
    status.text = bad;
  } else {
    SendForm form = ChooseSendForm();
    // kWideClient sends through the client's own library; kWideSystem sends through the system's
    // library.
    status = form == kAnsi ? SendAnsi() : SendWide(form == kWideClient);
  }
  // Progress ends at 1 only for a sent status; any other outcome resets it to 0 before the
  // listeners hear the result.
  NotifyProgress(status.code == CMailStatus::kSent ? 1.0f : 0.0f);
  NotifyFinished(status);
  return status;
}

int CMapiMailJob::PrepareAnsiFiles(const CMailMessage& message, CAttachmentStaging& staging,
                                   std::vector<AnsiFile>* files) {
  // The vector is sized to the attachment count so that entry i matches attachment i. An early
  // return leaves the remaining entries empty.
  files->assign(static_cast<size_t>(message.GetAttachmentCount()), AnsiFile());
  // Every file gets this same position: 0 when the body has text, otherwise the all-ones ULONG.
  ULONG position = message.GetBody().IsEmpty() ? static_cast<ULONG>(-1) : 0;
  for (int i = 0; i < message.GetAttachmentCount(); ++i) {
    CMailAttachment a = message.GetAttachment(i);
    AnsiFile& out = (*files)[static_cast<size_t>(i)];
    out.position = static_cast<int>(position);
    // An attachment with no path keeps an empty entry, which SendAnsi turns into a zeroed record.
    if (a.path.IsEmpty()) continue;
    CString name = a.displayName;
    if (name.IsEmpty()) {
      name = LastPathPart(a.path);
      if (name.IsEmpty()) return CMailStatus::kAttachmentName;
    }
    int dot = name.ReverseFind(L'.');
    CString extension = dot >= 0 ? name.Mid(dot + 1) : CString();
    // The extension comes after the name's last "."; "archive" has none. An extension the code
    // page cannot hold is dropped rather than kept half-converted.
    if (!FitsAnsiCodePage(extension)) extension.Empty();
    if (!FitsAnsiCodePage(name)) {
      CString replacement = L"attachment";
      // Example: "Отчёт.pdf" under code page 1252 becomes "attachment.pdf" at index 0 and
      // "attachment2.pdf" at index 2.
      if (i != 0) replacement.AppendFormat(L"%d", i);
      if (!extension.IsEmpty()) replacement += L"." + extension;
      name = replacement;
    }
    CString path = a.path;
    if (!FitsAnsiCodePage(path)) {
      // The staged copy has the fixed ASCII name "attachment" inside a temporary folder.
      path = staging.Stage(path);
      if (path.IsEmpty()) return CMailStatus::kAttachmentName;
    }
    out.path = ToAnsi(path);
    out.name = ToAnsi(name);
  }
  return CMailStatus::kSent;
}

namespace {

// Steps shared by both sends once the message is built: the flags, the cancel checks around the
// client's call, and its answer mapped to a status.
CMailStatus CallClient(CMapiMailJob* job, bool showWindow, const std::function<ULONG(FLAGS)>& call) {
  CMailStatus status;
  // With the window shown, the client opens its compose dialog; otherwise only a logon prompt may
  // appear.
  FLAGS flags = showWindow ? MAPI_DIALOG : MAPI_LOGON_UI;
  if (job->IsCancelled()) {
    status.code = CMailStatus::kCancelled;
    return status;
  }
  job->NotifyEvent(L"BeforeShowUI");
  ULONG result = call(flags);
  job->NotifyEvent(L"AfterShowUI");
  // A cancel that arrives during the call overrides whatever the client answered.
  if (job->IsCancelled()) {
    status.code = CMailStatus::kCancelled;
    return status;
  }
  status.clientResult = result;
  switch (result) {
    case SUCCESS_SUCCESS: status.code = CMailStatus::kSent; break;
    case MAPI_USER_ABORT: status.code = CMailStatus::kCancelled; break;
    case MAPI_E_ATTACHMENT_OPEN_FAILURE: status.code = CMailStatus::kAttachmentOpen; break;
    default: status.code = CMailStatus::kFailed; break;
  }
  return status;
}

}  // namespace

CMailStatus CMapiMailJob::SendAnsi() {
  CMailStatus status;
  NotifyProgress(0.25f);
  CAttachmentStaging staging;
  // Per MapiInstallModule, if a library is already in use it stays in use and this freshly loaded
  // mapi32.dll is unloaded again.
  MapiInstallModule(MapiLoadSystemMapi32());
  NotifyProgress(0.35f);
  if (IsCancelled()) {
    status.code = CMailStatus::kCancelled;
    return status;
  }
  const CMailMessage& m = GetMessage();
  // Characters the code page lacks become the default character here. ChooseSendForm sends such
  // messages wide whenever a wide function is available.
  CStringA subject = ToAnsi(m.GetSubject()), body = ToAnsi(m.GetBody());
  std::vector<ULONG> classes;
  std::vector<CString> addresses = AllRecipients(m, &classes);
  std::vector<CStringA> names, smtp;
  for (const CString& a : addresses) {
    names.push_back(ToAnsi(a));
    // Each recipient's name is the bare address, and its address is "SMTP:" followed by the
    // address. Both vectors are filled completely before any pointer is taken into them.
    smtp.push_back(ToAnsi(L"SMTP:" + a));
  }
  std::vector<MapiRecipDesc> recipients(addresses.size());
  for (size_t i = 0; i < addresses.size(); ++i) {
    recipients[i] = MapiRecipDesc{0, classes[i], const_cast<LPSTR>(names[i].GetString()),
                                  const_cast<LPSTR>(smtp[i].GetString()), 0, nullptr};
  }
  // With no recipient the compose window is forced to show. The flag stays set for any later send
  // by this job.
  if (addresses.empty()) m_bShowWindow = true;
  std::vector<AnsiFile> prepared;
  // staging lives until this method returns, so the staged copies outlive the client's call.
  int code = PrepareAnsiFiles(m, staging, &prepared);
  if (code != CMailStatus::kSent) {
    status.code = code;
    return status;
  }
  std::vector<MapiFileDesc> files(prepared.size());
  for (size_t i = 0; i < prepared.size(); ++i) {
    files[i] = MapiFileDesc{};
    if (prepared[i].path.IsEmpty()) continue;
    files[i].nPosition = static_cast<ULONG>(prepared[i].position);
    files[i].lpszPathName = const_cast<LPSTR>(prepared[i].path.GetString());
    files[i].lpszFileName = const_cast<LPSTR>(prepared[i].name.GetString());
  }
  MapiMessage message = {};
  message.lpszSubject = const_cast<LPSTR>(subject.GetString());
  message.lpszNoteText = const_cast<LPSTR>(body.GetString());
  message.nRecipCount = static_cast<ULONG>(recipients.size());
  message.lpRecips = recipients.empty() ? nullptr : recipients.data();
  message.nFileCount = static_cast<ULONG>(files.size());
  message.lpFiles = files.empty() ? nullptr : files.data();
  // The staged copies stay until the client's call has returned.
  return CallClient(this, m_bShowWindow, [&](FLAGS flags) {
    // The lambda captures by reference; every pointer in message refers to locals of this method,
    // which are still alive during the call.
    return MapiSendMailAnsi(0, reinterpret_cast<ULONG_PTR>(m_hParent), &message, flags, 0);
  });
}

CMailStatus CMapiMailJob::SendWide(bool throughClient) {
  CMailStatus status;
  NotifyProgress(0.25f);
  if (throughClient) {
    // ActivateMailClient makes the client's library the one in use and releases the previous one.
    ActivateMailClient(m_clientName);
  } else {
    MapiInstallModule(MapiLoadSystemMapi32());
  }
  NotifyProgress(0.35f);
  if (IsCancelled()) {
    status.code = CMailStatus::kCancelled;
    return status;
  }
  const CMailMessage& m = GetMessage();
  CString subject = m.GetSubject(), body = m.GetBody();
  std::vector<ULONG> classes;
  std::vector<CString> addresses = AllRecipients(m, &classes);
  std::vector<CString> smtp;
  for (const CString& a : addresses) smtp.push_back(L"SMTP:" + a);
  std::vector<MapiRecipDescW> recipients(addresses.size());
  for (size_t i = 0; i < addresses.size(); ++i) {
    recipients[i] = MapiRecipDescW{0, classes[i], const_cast<PWSTR>(addresses[i].GetString()),
                                   const_cast<PWSTR>(smtp[i].GetString()), 0, nullptr};
  }
  if (addresses.empty()) m_bShowWindow = true;
  std::vector<CMailAttachment> attachments;
  std::vector<MapiFileDescW> files(static_cast<size_t>(m.GetAttachmentCount()));
  // The reserve keeps push_back from reallocating. Without it, the pointers to earlier
  // attachments' texts stored in files would dangle.
  attachments.reserve(files.size());
  ULONG position = body.IsEmpty() ? static_cast<ULONG>(-1) : 0;
  for (size_t i = 0; i < files.size(); ++i) {
    attachments.push_back(m.GetAttachment(static_cast<int>(i)));
    CMailAttachment& a = attachments.back();
    files[i] = MapiFileDescW{};
    // An attachment with no path is left as a zeroed record.
    if (a.path.IsEmpty()) continue;
    if (a.displayName.IsEmpty()) {
      // A missing display name is filled into the local copy, so the pointer taken below stays
      // valid.
      a.displayName = LastPathPart(a.path);
      if (a.displayName.IsEmpty()) {
        status.code = CMailStatus::kAttachmentName;
        return status;
      }
    }
    files[i].nPosition = position;
    files[i].lpszPathName = const_cast<PWSTR>(a.path.GetString());
    files[i].lpszFileName = const_cast<PWSTR>(a.displayName.GetString());
  }
  MapiMessageW message = {};
  message.lpszSubject = const_cast<PWSTR>(subject.GetString());
  message.lpszNoteText = const_cast<PWSTR>(body.GetString());
  message.nRecipCount = static_cast<ULONG>(recipients.size());
  message.lpRecips = recipients.empty() ? nullptr : recipients.data();
  message.nFileCount = static_cast<ULONG>(files.size());
  message.lpFiles = files.empty() ? nullptr : files.data();
  return CallClient(this, m_bShowWindow, [&](FLAGS flags) {
    return MapiSendMailWide(0, reinterpret_cast<ULONG_PTR>(m_hParent), &message, flags, 0);
  });
}

// ---- the task ------------------------------------------------------------------------------------------

CMailStatus CSendMailTask::Send(const CString& to, const CString& cc, const CString& bcc, const CString& subject,
                                const CString& body, const CString& attachmentPath, const CString& attachmentName,
                                HWND parent, bool async, bool showWindow, IMailJobListener* listener) {
  (void)showWindow;  // the compose window always shows
  // Each address field goes in exactly as the user typed it; CMailMessage's setters decide how it
  // is split.
  CMailMessage message;
  message.SetTo(to);
  message.SetCc(cc);
  message.SetBcc(bcc);
  message.SetSubject(subject);
  message.SetBody(body);
  if (!attachmentPath.IsEmpty()) message.AddAttachment(CMailAttachment{attachmentPath, attachmentName});
  CMailStatus result;
  // The job is built with showWindow and checkBitness both true and uses the default client's
  // name; the showWindow argument plays no part.
  auto job = std::make_shared<CMapiMailJob>(DefaultMailClientName(), parent, true, true);
  job->SetMessage(message);
  if (listener != nullptr) job->AddListener(listener);
  if (async) {
    job->SendAsync();
    // An asynchronous send returns a default-constructed status; the listener hears the real
    // result.
    return result;
  }
  return job->SendSync();
}
