/*
 * Splits and checks the address fields of a mail message, and runs the job that sends it either on
 * the caller's thread or on a worker thread. SendAsync claims m_state (0 to 1) so that only one
 * asynchronous send runs at a time. It hands the worker a heap-held shared_ptr to the job, so the
 * job outlives the caller's references. The worker clears m_state once DoSend returns. Every
 * outcome reaches the listeners through the Notify methods, which walk m_listeners on whichever
 * thread sends. DoSend in this class only reports kFailed, so a subclass overrides it to send.
 */
#include "services/MailJob.h"

#include <process.h>

#include <algorithm>

CMailStatus::~CMailStatus() = default;
IMailJobListener::~IMailJobListener() = default;
IMailJob::~IMailJob() = default;

// ---- addresses and code pages --------------------------------------------------------------------

std::vector<CString> SplitAddresses(const CString& field) {
  std::vector<CString> out;
  if (field.IsEmpty()) return out;
  CString text = field;
  text.Replace(L"\r\n", L";");
  text.Replace(L"\n", L";");
  int start = 0;
  for (;;) {
    int end = text.Find(L';', start);
    CString piece = end < 0 ? text.Mid(start) : text.Mid(start, end - start);
    // Only spaces are trimmed; a tab stays part of the piece.
    piece.Trim(L' ');
    if (!piece.IsEmpty() && std::find(out.begin(), out.end(), piece) == out.end()) out.push_back(piece);
    if (end < 0) break;
    start = end + 1;
  }
  return out;
}

bool FitsAnsiCodePage(const CString& text) {
  if (text.IsEmpty()) return true;
  BOOL usedDefault = FALSE;
  // lpUsedDefaultChar reports whether any character had no mapping, and WC_NO_BEST_FIT_CHARS keeps
  // look-alike substitutions from counting as a fit. Only the length is asked for, and nothing is
  // converted.
  int n = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, text.GetLength(), nullptr, 0, nullptr,
                                &usedDefault);
  return n > 0 && !usedDefault;
}

bool IsPlainMailAddress(const CString& address) {
  int at = address.Find(L'@');
  if (at <= 0 || at != address.ReverseFind(L'@') || at == address.GetLength() - 1) return false;
  for (int i = 0; i < address.GetLength(); ++i) {
    wchar_t c = address[i];
    // Covers the space, every control character below it, and DEL.
    if (c <= 0x20 || c == 0x7F || std::wcschr(L"<>()[]\\,;:\"", c) != nullptr) return false;
  }
  // The domain: labels separated by single dots, at least two of them.
  CString domain = address.Mid(at + 1);
  if (domain.Find(L'.') < 0 || domain[0] == L'.' || domain[domain.GetLength() - 1] == L'.' ||
      domain.Find(L"..") >= 0)
    return false;
  return true;
}

void CMailMessage::SetTo(const CString& field) { m_to = SplitAddresses(field); }
void CMailMessage::SetCc(const CString& field) { m_cc = SplitAddresses(field); }
void CMailMessage::SetBcc(const CString& field) { m_bcc = SplitAddresses(field); }

bool CMailMessage::FitsAnsiCodePage() const {
  if (!::FitsAnsiCodePage(m_subject) || !::FitsAnsiCodePage(m_body)) return false;
  for (const CMailAttachment& a : m_attachments) {
    if (!::FitsAnsiCodePage(a.path) || !::FitsAnsiCodePage(a.displayName)) return false;
  }
  return true;
}

CString CMailMessage::FindBadAddress() const {
  for (const std::vector<CString>* list : {&m_to, &m_cc, &m_bcc}) {
    for (const CString& address : *list) {
      if (!IsPlainMailAddress(address)) return address;
    }
  }
  return CString();
}

// ---- the job ---------------------------------------------------------------------------------------

CMailJob::CMailJob() = default;

CMailJob::~CMailJob() {
  if (m_hWorker != nullptr) {
    // The worker may drop the last reference itself: it must not wait for its own end.
    if (::GetThreadId(m_hWorker) != ::GetCurrentThreadId()) ::WaitForSingleObject(m_hWorker, INFINITE);
    ::CloseHandle(m_hWorker);
  }
}

void CMailJob::AddListener(IMailJobListener* listener) {
  if (listener != nullptr && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
    m_listeners.push_back(listener);
}

void CMailJob::RemoveListener(IMailJobListener* listener) {
  auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
  if (it != m_listeners.end()) m_listeners.erase(it);
}

void CMailJob::RemoveAllListeners() { m_listeners.clear(); }

void CMailJob::SetMessage(CMailMessage message) { m_message = std::move(message); }

CMailStatus CMailJob::SendSync() {
  ::InterlockedExchange(&m_cancel, 0);
  NotifyStarted();
  NotifyProgress(0.0f);
  return DoSend();
}

void CMailJob::SendAsync() {
  // Listeners hear the start and a zero progress before the busy test. A refused call therefore
  // also raises OnSendStarted, then a second zero progress and OnSendFinished with kBusy.
  NotifyStarted();
  NotifyProgress(0.0f);
  // Only the caller that turns m_state from 0 to 1 goes on to start a worker.
  if (::InterlockedCompareExchange(&m_state, 1, 0) != 0) {
    CMailStatus busy;
    busy.code = CMailStatus::kBusy;
    NotifyProgress(0.0f);
    NotifyFinished(busy);
    return;
  }
  ::InterlockedExchange(&m_cancel, 0);
  // A previous worker has left DoSend once m_state is 0 again. Only the newest handle is kept, so
  // that the destructor can wait on it.
  if (m_hWorker != nullptr) {
    ::CloseHandle(m_hWorker);
    m_hWorker = nullptr;
  }
  // The cell carries one owning reference across the thread start. weak_from_this yields empty
  // when no shared_ptr holds the job; then no thread starts and the call ends with kNoThread.
  auto* cell = new std::shared_ptr<CMailJob>(weak_from_this().lock());
  uintptr_t thread = *cell ? _beginthreadex(nullptr, 0, &CMailJob::WorkerEntry, cell, 0, nullptr) : 0;
  if (thread == 0) {
    delete cell;
    CMailStatus failed;
    failed.code = CMailStatus::kNoThread;
    NotifyProgress(0.0f);
    NotifyFinished(failed);
    ::InterlockedCompareExchange(&m_state, 0, 1);
    return;
  }
  m_hWorker = reinterpret_cast<HANDLE>(thread);
}

unsigned __stdcall CMailJob::WorkerEntry(void* cell) {
  // The reference is moved out before the cell is deleted, so the job stays alive through DoSend.
  std::shared_ptr<CMailJob> job = std::move(*static_cast<std::shared_ptr<CMailJob>*>(cell));
  delete static_cast<std::shared_ptr<CMailJob>*>(cell);
  job->DoSend();
  ::InterlockedCompareExchange(&job->m_state, 0, 1);
  job.reset();
  return 0;
}

void CMailJob::Cancel() { ::InterlockedExchange(&m_cancel, 1); }

bool CMailJob::IsBusy() { return m_state != 0; }

void CMailJob::NotifyStarted() {
  for (IMailJobListener* l : m_listeners) l->OnSendStarted();
}

void CMailJob::NotifyFinished(CMailStatus status) {
  for (IMailJobListener* l : m_listeners) l->OnSendFinished(status);
}

void CMailJob::NotifyProgress(float fraction) {
  for (IMailJobListener* l : m_listeners) l->OnSendProgress(fraction);
}

void CMailJob::NotifyEvent(const CString& name) {
  for (IMailJobListener* l : m_listeners) l->OnSendEvent(name);
}

void CMailJob::NotifyNotice() {
  for (IMailJobListener* l : m_listeners) l->OnSendNotice();
}

// With no transport, every send ends as kFailed, and NotifyFinished is raised here just as an
// overriding DoSend raises it.
CMailStatus CMailJob::DoSend() {
  CMailStatus status;
  status.code = CMailStatus::kFailed;
  NotifyFinished(status);
  return status;
}
