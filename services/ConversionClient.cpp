/*
 * Builds the web conversion service's addresses, turns its JSON upload and poll answers into
 * outcomes, maps a phase's percentage onto the shared progress bar, and carries worker progress to
 * the window through a link. The kind tables are read only after a range check. ReadUploadAnswer
 * yields the job key that ConversionPollUrl takes. ReadPollAnswer's download key then goes to
 * ConversionDownloadUrl. Progress is posted only while the link is not cancelled.
 */
#include "services/ConversionClient.h"

#include <json/json.h>

#include "services/HttpClient.h"
#include "services/TextConvert.h"
#include "services/WebSettings.h"

namespace {

// Both tables are indexed by kind in the same order and hold kConversionKinds entries each.
const wchar_t* const kRequestNames[kConversionKinds] = {
    L"ocr", L"pdf2word", L"word2pdf", L"pdf2excel", L"excel2pdf", L"pdf2ppt",
    L"ppt2pdf", L"pdf2html", L"html2pdf", L"pdf2text", L"text2pdf"};
const wchar_t* const kSuffixes[kConversionKinds] = {L"_OCR.pdf", L".docx", L".pdf",      L".xlsx", L".pdf", L".pptx",
                                                    L".pdf",     L".html.zip", L".pdf", L".txt",  L".pdf"};

// A member as text: strings as they are, numbers in decimal, anything else empty.
CString TextOf(const Json::Value& value) {
  if (value.isString()) return Utf8ToWide(CStringA(value.asString().c_str()));
  if (value.isInt64()) {
    CString text;
    text.Format(L"%lld", static_cast<long long>(value.asInt64()));
    return text;
  }
  return CString();
}

bool StatusOf(const Json::Value& reply, int* status) {
  const Json::Value& value = reply["status"];
  if (value.isInt()) {
    *status = value.asInt();
    return true;
  }
  // A status sent as a decimal text counts as well.
  if (value.isString()) {
    std::string text = value.asString();
    char* end = nullptr;
    long n = strtol(text.c_str(), &end, 10);
    // The whole text must be digits, so "12" counts but "12x" and "" do not.
    if (!text.empty() && end != nullptr && *end == '\0') {
      *status = static_cast<int>(n);
      return true;
    }
  }
  return false;
}

}  // namespace

CString ConversionRequestPath(int kind) {
  if (kind < 0 || kind >= kConversionKinds) return CString();
  return CString(L"/api/pdf/convert/") + kRequestNames[kind];
}

CString MakeConversionOutputName(int kind) {
  return kind >= 0 && kind < kConversionKinds ? CString(kSuffixes[kind]) : CString();
}

CString GetConversionSuffix(int kind) { return MakeConversionOutputName(kind); }

CString ConversionUploadUrl(int kind) { return WebServiceBase() + ConversionRequestPath(kind); }

CString ConversionPollUrl(const CString& jobKey) {
  return WebServiceBase() + L"/api/pdf/convert/result?signature=" + UrlEncode(jobKey);
}

CString ConversionDownloadUrl(const CString& jobKey) {
  return WebServiceBase() + L"/api/pdf/convert/download?deleteAfter=0&signature=" + UrlEncode(jobKey);
}

CUploadAnswer ReadUploadAnswer(int result, const CStringA& body) {
  CUploadAnswer answer;
  // Any transfer result other than 1 keeps the default kFailed; from here a parse or status
  // failure reports kUnreadable instead.
  if (result != 1) return answer;
  Json::Value reply;
  answer.outcome = CUploadAnswer::kUnreadable;
  if (!ParseJsonReply(body, reply) || !StatusOf(reply, &answer.status)) return answer;
  answer.message = TextOf(reply["message"]);
  const Json::Value& data = reply["data"];
  switch (answer.status) {
    case 1:
      if (!data.isObject()) {
        answer.outcome = CUploadAnswer::kNoJob;
        break;
      }
      // With signature "ab" and time stamp 170 the key is "ab-170"; a missing member gives empty
      // text on its side of the dash.
      answer.jobKey = TextOf(data["signature"]) + L"-" + TextOf(data["timeStamp"]);
      answer.outcome = CUploadAnswer::kAccepted;
      break;
    case 0:
      answer.outcome = CUploadAnswer::kRefused;
      break;
    case 401:
    case 403:
      answer.outcome = CUploadAnswer::kDenied;
      break;
    default:
      answer.outcome = CUploadAnswer::kOther;
      break;
  }
  return answer;
}

CPollAnswer ReadPollAnswer(int result, const CStringA& body, const CString& jobKey) {
  CPollAnswer answer;
  Json::Value reply;
  int status = 0;
  // Every failure leaves the default kUnreadable, which the caller treats as a reason to poll
  // again.
  if (result != 1 || !ParseJsonReply(body, reply) || !StatusOf(reply, &status)) return answer;
  if (status == 1) {
    answer.outcome = CPollAnswer::kFinished;
    const Json::Value& data = reply["data"];
    if (data.isObject()) {
      answer.downloadKey = TextOf(data["signature"]);
      answer.fileName = TextOf(data["fileName"]);
    } else {
      // A finished answer without data reuses the polled key for the download.
      answer.downloadKey = jobKey;
    }
  } else if (status > 1) {
    answer.outcome = CPollAnswer::kPending;
  } else if (status == 0) {
    answer.outcome = CPollAnswer::kStopped;
  } else {
    answer.outcome = CPollAnswer::kFailed;
  }
  return answer;
}

int PhaseBarPosition(int phase, int percent) {
  if (phase < 0 || phase > 2) return -1;
  if (percent > 100) percent = 100;
  // A percentage of 0 or less puts the bar at the phase's start.
  if (percent <= 0) return phase == 0 ? 0 : (phase == 1 ? 31 : 71);
  float x = 100.0f / static_cast<float>(percent);
  static const float kSpan[3] = {30.0f, 40.0f, 30.0f};
  static const int kStart[3] = {0, 31, 71};
  // Phase 1 at 50 percent gives x = 2, then 40 / 2 = 20, plus 31 = 51; phase 2 at 100 gives 30 +
  // 71 = 101.
  return static_cast<int>(kSpan[phase] / x) + kStart[phase];
}

CConversionLink::CConversionLink(HWND window, UINT progressMessage) : m_hWnd(window), m_nProgressMessage(progressMessage) {
  // Each link gets the next serial from one counter shared by all links, starting at 1.
  static std::atomic<LONG> serial{0};
  m_nSerial = ++serial;
}

void CConversionLink::Post(UINT message, WPARAM wParam) const {
  if (!m_bCancelled) ::PostMessageW(m_hWnd, message, wParam, m_nSerial);
}

CConversionProgress::~CConversionProgress() = default;

int CConversionProgress::SetPos(float position) {
  // Nothing is posted after a cancel.
  if (m_pLink->IsCancelled()) return 0;
  if (position < 0) position = 0;
  if (position > 100) position = 100;
  int phase = m_pLink->m_nPhase.load();
  m_pLink->Post(m_pLink->m_nProgressMessage,
                static_cast<WPARAM>(position * 1000.0f) | (static_cast<WPARAM>(phase < 0 ? 0xFF : phase) << 24));
  return 0;
}
