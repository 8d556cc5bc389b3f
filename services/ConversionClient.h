// The web conversion and OCR protocol, shared by the conversion dialog and the home page: the
// request addresses, the reading of the service's answers, the output names, and the link between
// a conversion's interface thread and its workers.
//
// The protocol: the file is uploaded (multipart, with the device identifier, the OCR languages and
// the open password as fields) to one path per conversion; the answer names the job (signature and
// time stamp); the job is polled by that key until the service reports it finished, failed or
// stopped; the result is downloaded by the signature the last poll gave.
//
// Workers never touch a window object: they leave their results in the link and post messages to
// the window that runs the conversion. A cancelled link posts nothing more, so a worker that is
// still inside a network call when the user cancels (a stalled server) finishes quietly on its own.
#pragma once
#include <atomic>
#include <mutex>

#include "classlib/CString.h"
#include "qndcore/QndCore.h"

// Conversion kinds: 0 OCR, then to and from Word, Excel, PowerPoint, HTML and text.
enum { kConversionOcr = 0, kConversionToWord = 1, kConversionKinds = 11 };

// The upload path of a kind ("/api/pdf/convert/pdf2word"), empty for any other kind.
CString ConversionRequestPath(int kind);
// The output suffix of a kind ("_OCR.pdf", ".docx", ...), empty for any other kind.
CString MakeConversionOutputName(int kind);
CString GetConversionSuffix(int kind);

// The addresses of the three steps, under the service's base address (WebServiceBase); the job key
// is URL-encoded.
CString ConversionUploadUrl(int kind);
CString ConversionPollUrl(const CString& jobKey);
CString ConversionDownloadUrl(const CString& jobKey);

// What an upload's answer said.
struct CUploadAnswer {
  enum Outcome {
    kAccepted,    // the job key is set
    kRefused,     // status 0; the service's message is set
    kDenied,      // status 401 or 403: refused for this user
    kFailed,      // the upload did not go through (network, HTTP status, time-out)
    kUnreadable,  // an empty or malformed answer
    kNoJob,       // status 1 without the job's data
    kOther        // any other status
  };
  Outcome outcome = kFailed;
  int status = 0;
  CString message;
  CString jobKey;  // signature, "-", time stamp
};
CUploadAnswer ReadUploadAnswer(int result, const CStringA& body);

// What a poll's answer said.
struct CPollAnswer {
  enum Outcome {
    kFinished,    // the download key (the signature alone, or the old key when no data came) is set
    kPending,     // status 2, or any other positive status: poll again
    kStopped,     // status 0
    kFailed,      // a negative status
    kUnreadable   // no answer, an empty one or a malformed one: poll again
  };
  Outcome outcome = kUnreadable;
  CString downloadKey;
  CString fileName;
};
CPollAnswer ReadPollAnswer(int result, const CStringA& body, const CString& jobKey);

// The bar position for a percentage p of the current phase: the upload fills 0 to 30, the wait 31
// to 71 and the download 71 to 101 (the control caps it); -1 outside the three phases.
int PhaseBarPosition(int phase, int percent);

// The link between the window that runs one conversion and its workers.
class CConversionLink {
 public:
  CConversionLink(HWND window, UINT progressMessage);

  void Cancel() { m_bCancelled = true; }
  bool IsCancelled() const { return m_bCancelled; }
  // Posts to the window unless the conversion was cancelled; lParam is the link's serial number,
  // so that the window can tell a late message of an earlier run from those of the current one.
  void Post(UINT message, WPARAM wParam = 0) const;
  LPARAM Serial() const { return m_nSerial; }

  std::atomic<int> m_nPhase{-1};
  std::mutex m_lock;  // guards the results below
  int m_nResult = 0;
  CStringA m_body;
  CString m_strOutputPath;

 private:
  HWND m_hWnd;
  UINT m_nProgressMessage;
  LPARAM m_nSerial;
  std::atomic<bool> m_bCancelled{false};
  friend class CConversionProgress;
};

// The progress callback a conversion's workers hand to their transfers: cancelled with the link;
// each position is posted to the window with the link's progress message, wParam holding the
// percentage in thousandths (ProgressPercent) and the link's phase (ProgressPhase), for the window
// to put on its bar.
inline float ProgressPercent(WPARAM wParam) { return static_cast<float>(wParam & 0xFFFFFF) / 1000.0f; }
inline int ProgressPhase(WPARAM wParam) { return static_cast<int>((wParam >> 24) & 0xFF); }

class CConversionProgress : public IQndEdt_ProgressCallback {
 public:
  explicit CConversionProgress(CConversionLink* link) : m_pLink(link) {}
  ~CConversionProgress() override;
  int IsCancelled() override { return m_pLink->IsCancelled() ? 1 : 0; }
  void SetRange(float, float) override {}
  int SetPos(float position) override;

 private:
  CConversionLink* m_pLink;
};
