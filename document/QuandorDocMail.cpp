// Sending the document by e-mail: its file, attached under the document's title, through the
// user's mail program, whose compose window takes over from there.
#include "app/LanguageService.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CWnd.h"
#include "document/QuandorDoc.h"
#include "resources/resource.h"
#include "services/MapiLoader.h"
#include "services/MapiMailJob.h"

int CQuandorDoc::SendByEmail() {
  CString path = CDocument::GetPathName();
  if (path.IsEmpty()) return 0;
  // The title is the file name, which mostly ends in ".pdf" already: the recipient should not
  // get "Plan.pdf.pdf".
  CString name = DecodePercentEscapes(GetTitle());
  if (name.GetLength() < 4 || name.Right(4).CompareNoCase(L".pdf") != 0) name += L".pdf";
  CWnd* main = AfxGetMainWnd();
  CSendMailTask task;
  CMailStatus status = task.Send(CString(), CString(), CString(), CString(), CString(), path, name,
                                 main != nullptr ? main->m_hWnd : nullptr, false, true, nullptr);
  if (status.code == CMailStatus::kSent || status.code == CMailStatus::kCancelled) return 1;
  // The mail program shows its own errors once it has the message; these happened before it did,
  // or it refused without a word.
  CString text;
  switch (status.code) {
    case CMailStatus::kAttachmentName: text = GetLangString("Quandor", IDS_MAIL_ATTACHMENT_NAME); break;
    case CMailStatus::kAttachmentOpen: text = GetLangString("Quandor", IDS_MAIL_ATTACHMENT_OPEN); break;
    case CMailStatus::kNoThread: text = GetLangString("Quandor", IDS_MAIL_NO_THREAD); break;
    default:
      if (!status.text.IsEmpty()) {
        text.Format(GetLangString("Quandor", IDS_MAIL_BAD_ADDRESS), status.text.GetString());
      } else if (status.clientResult == kMapiNoLibrary) {
        text = GetLangString("Quandor", IDS_MAIL_NO_CLIENT);
      } else {
        text.Format(GetLangString("Quandor", IDS_MAIL_FAILED), static_cast<unsigned>(status.clientResult));
      }
      break;
  }
  AfxMessageBox(text, MB_OK | MB_ICONWARNING);
  return 0;
}
