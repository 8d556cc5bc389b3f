// The mail job: one message (recipients, subject, body, attachments) sent on the caller's thread or
// on a worker of its own, with listeners told of the start, the progress, named events and the
// result. The send itself belongs to a concrete job (DoSend); this one has no transport and fails.
// Also the two helpers every send uses: splitting an address field, and the test whether a text
// can be written in the system's ANSI code page.
#pragma once
#include <windows.h>

#include <memory>
#include <vector>

#include "classlib/CString.h"

// The result of a send.
class CMailStatus {
 public:
  enum Code {
    kSent = 0,              // sent, or handed to the mail client
    kCancelled = 1,         // by the user in the mail client, or through Cancel
    kFailed = 2,            // any other refusal; a job without transport; an address refused
    kNoThread = 3,          // the worker thread could not be started
    kBusy = 4,              // a send of this job is already running
    kAttachmentName = 7,    // an attachment could not be named or staged
    kAttachmentOpen = 8,    // the mail system could not open an attachment
  };
  CMailStatus() = default;
  virtual ~CMailStatus();
  CMailStatus(const CMailStatus&) = default;
  CMailStatus& operator=(const CMailStatus&) = default;

  int code = kSent;
  // The raw answer of the mail system's send call; 0 where none was made.
  ULONG clientResult = 0;
  // What the code is about where one thing is to blame: the refused address.
  CString text;
};

struct CMailAttachment {
  CString path;         // the file to attach
  CString displayName;  // the name the recipient sees; may be empty
};

class CMailMessage {
 public:
  int GetToCount() const { return static_cast<int>(m_to.size()); }
  int GetCcCount() const { return static_cast<int>(m_cc.size()); }
  int GetBccCount() const { return static_cast<int>(m_bcc.size()); }
  int GetAttachmentCount() const { return static_cast<int>(m_attachments.size()); }
  CString GetTo(int i) const { return m_to[static_cast<size_t>(i)]; }
  CString GetCc(int i) const { return m_cc[static_cast<size_t>(i)]; }
  CString GetBcc(int i) const { return m_bcc[static_cast<size_t>(i)]; }
  CMailAttachment GetAttachment(int i) const { return m_attachments[static_cast<size_t>(i)]; }
  CString GetSubject() const { return m_subject; }
  CString GetBody() const { return m_body; }

  // Each takes one address field and keeps its single addresses (SplitAddresses).
  void SetTo(const CString& field);
  void SetCc(const CString& field);
  void SetBcc(const CString& field);
  void SetSubject(const CString& subject) { m_subject = subject; }
  void SetBody(const CString& body) { m_body = body; }
  void AddAttachment(const CMailAttachment& attachment) { m_attachments.push_back(attachment); }

  // Subject, body, and each attachment's path and display name can all be written in the ANSI
  // code page. Recipient addresses are not part of the test.
  bool FitsAnsiCodePage() const;
  // The first recipient (To, then Cc, then Bcc) that is not a plain address, or empty.
  CString FindBadAddress() const;

 private:
  std::vector<CString> m_to, m_cc, m_bcc;
  std::vector<CMailAttachment> m_attachments;
  CString m_subject, m_body;
};

// One address field ("a; b\r\nc") as single addresses: pieces between ";" and line ends, trimmed
// of spaces, without empty pieces and without repeats, in their first order.
std::vector<CString> SplitAddresses(const CString& field);
// True for an empty text; otherwise when the text converts to the ANSI code page without best-fit
// mapping and without any character replaced.
bool FitsAnsiCodePage(const CString& text);
// Whether the text is one plain address, local part "@" domain: no blanks, control characters,
// quotes, angle brackets or separators, a domain of dotted non-empty labels. What a mail system
// would mistake for something else ("Name <a@b.org>", "a@b@c") is refused before sending.
bool IsPlainMailAddress(const CString& address);

// The receiver of a job's notifications; not owned by the job. The first operation and the one
// between progress and events are not raised by a send.
class IMailJobListener {
 public:
  virtual ~IMailJobListener();
  virtual void OnSendStarted() {}
  virtual void OnSendFinished(CMailStatus status) { (void)status; }
  virtual void OnSendProgress(float fraction) { (void)fraction; }
  // Raised by NotifyNotice only.
  virtual void OnSendNotice() {}
  virtual void OnSendEvent(const CString& name) { (void)name; }
};

class IMailJob {
 public:
  virtual void AddListener(IMailJobListener* listener) = 0;
  virtual void RemoveListener(IMailJobListener* listener) = 0;
  virtual void RemoveAllListeners() = 0;
  virtual void SetMessage(CMailMessage message) = 0;
  virtual CMailStatus SendSync() = 0;
  virtual void SendAsync() = 0;
  virtual void Cancel() = 0;
  virtual bool IsBusy() = 0;
  virtual void NotifyStarted() = 0;
  virtual void NotifyFinished(CMailStatus status) = 0;
  virtual void NotifyProgress(float fraction) = 0;
  virtual void NotifyEvent(const CString& name) = 0;
  virtual void NotifyNotice() = 0;

 protected:
  virtual ~IMailJob();
};

// Always held by shared ownership (made with std::make_shared or Create): an asynchronous send's
// worker holds the job alive while it sends.
class CMailJob : public IMailJob, public std::enable_shared_from_this<CMailJob> {
 public:
  CMailJob();
  ~CMailJob() override;
  CMailJob(const CMailJob&) = delete;
  CMailJob& operator=(const CMailJob&) = delete;

  void AddListener(IMailJobListener* listener) override;
  void RemoveListener(IMailJobListener* listener) override;
  void RemoveAllListeners() override;
  void SetMessage(CMailMessage message) override;
  // Sends on the caller's thread and returns the status.
  CMailStatus SendSync() override;
  // Sends on a worker thread; only the listeners see the result.
  void SendAsync() override;
  void Cancel() override;
  bool IsBusy() override;
  void NotifyStarted() override;
  void NotifyFinished(CMailStatus status) override;
  void NotifyProgress(float fraction) override;
  void NotifyEvent(const CString& name) override;
  void NotifyNotice() override;
  bool IsCancelled() const { return m_cancel != 0; }

 protected:
  // The send: raises its progress and NotifyFinished itself and returns the status.
  virtual CMailStatus DoSend();
  const CMailMessage& GetMessage() const { return m_message; }

 private:
  static unsigned __stdcall WorkerEntry(void* cell);

  CMailMessage m_message;
  std::vector<IMailJobListener*> m_listeners;
  HANDLE m_hWorker = nullptr;
  volatile LONG m_state = 0;  // 0 idle, 1 an asynchronous send runs
  volatile LONG m_cancel = 0;
};
