// Sending mail through Simple MAPI: the mail job that picks "MAPISendMail" or "MAPISendMailW" for
// the message and the user's mail client, makes attachments whose names or paths the ANSI code
// page cannot hold sendable, calls the client's compose window and turns its answer into a
// status; and the send-mail task, the front door of the e-mail command.
#pragma once
#include <memory>
#include <vector>

#include "services/MailJob.h"

// The temporary copies of one 8-bit send: every file is deleted, then every folder removed, when
// the record goes, errors ignored.
class CAttachmentStaging {
 public:
  CAttachmentStaging() = default;
  ~CAttachmentStaging();
  CAttachmentStaging(const CAttachmentStaging&) = delete;
  CAttachmentStaging& operator=(const CAttachmentStaging&) = delete;
  // A copy of the file named "attachment" in a new, uniquely named folder of the temporary
  // folder; empty when no folder could be made or the copy failed.
  CString Stage(const CString& path);

 private:
  std::vector<CString> m_directories;
  std::vector<CString> m_files;
};

// The text in the ANSI code page, characters without a mapping replaced by the default character;
// empty for an empty text or a failed conversion.
CStringA ToAnsi(const CString& text);

class CMapiMailJob : public CMailJob {
 public:
  // Which send function a message goes through.
  enum SendForm { kAnsi, kWideSystem, kWideClient };

  CMapiMailJob(const CString& clientName, HWND parent, bool showWindow, bool checkBitness);
  ~CMapiMailJob() override;

  // The rules in order: a message the ANSI code page holds, or an Outlook older than 15, goes
  // 8-bit; the system's wide function next; an Outlook of the other bitness 8-bit; the client's
  // wide function; 8-bit otherwise.
  SendForm ChooseSendForm();

  // What the 8-bit send hands the client for the attachments: display names the code page cannot
  // hold become "attachment", "attachment1", ... with the extension when it fits, and files whose
  // path it cannot hold are sent from staged copies. kSent, or kAttachmentName.
  struct AnsiFile {
    int position = 0;
    CStringA path;
    CStringA name;
  };
  static int PrepareAnsiFiles(const CMailMessage& message, CAttachmentStaging& staging, std::vector<AnsiFile>* files);

 protected:
  CMailStatus DoSend() override;
  // What the choice asks the system; a test may answer for it.
  virtual int QueryOutlookMajorVersion();
  virtual bool QuerySystemOffersUnicode();
  virtual bool QueryBitnessDiffers();
  virtual bool QueryClientOffersUnicode();

 private:
  CMailStatus SendAnsi();
  CMailStatus SendWide(bool throughClient);

  CString m_clientName;
  bool m_bShowWindow;
  HWND m_hParent;
  bool m_bCheckBitness;
};

// Builds the mail of the e-mail command and sends it through the user's default mail client.
class CSendMailTask {
 public:
  CSendMailTask() = default;
  virtual ~CSendMailTask();
  // Address fields as the user types them; one attachment when the path is not empty. The
  // compose window always shows. With async the send runs on a worker and a sent status comes
  // back at once; the listener (may be null) hears the result.
  virtual CMailStatus Send(const CString& to, const CString& cc, const CString& bcc, const CString& subject,
                           const CString& body, const CString& attachmentPath, const CString& attachmentName,
                           HWND parent, bool async, bool showWindow, IMailJobListener* listener);
};
