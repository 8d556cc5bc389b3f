// The core's creator: writes a document through the PDF core's writer, with the security the
// caller chose, yielding to the caller's progress object while it writes.
#include "document/QndDocumentImpl.h"
#include "QndLock.h"
#include "edit/QndEditFont.h"
#include "QndSdk.h"
#include "fpdfapi/fpdf_edit/cpdf_creator.h"
#include "fpdfapi/parser/cpdf_security_handler.h"

namespace qndcore {

namespace {

class Creator final : public IQndCore_Creator {
 public:
  ~Creator() = default;

  void Release() override { delete this; }
  int Attach(IQndCore_Document* document, int flags) override;
  void RemoveSecurity() override;
  void SetSecurity(int permissions, const char* ownerPassword, const char* userPassword, int cipher, int keyLength,
                   int encryptMetadata) override;
  int SaveAs(const wchar_t* path, IQndCore_Pause* pause, IQndEdt_ProgressCallback* progress) override;

 private:
  // The attached document while it lives: a creator kept past its release writes nothing.
  DocumentLink m_doc;
  int m_flags = 0;
  bool m_bChosen = false;
  SecurityChoice m_choice;
};

// What the writer's object-by-object callback does for a save.
struct SaveWatch {
  IQndCore_Pause* pause;
  IQndEdt_ProgressCallback* progress;
  bool cancelled;

  static FX_BOOL OnObject(void* user, FX_DWORD done, FX_DWORD total) {
    auto* watch = static_cast<SaveWatch*>(user);
    if (!watch->progress) return TRUE;
    if (watch->pause && !watch->pause->NeedToPause()) return TRUE;
    float percent = total ? static_cast<float>(done) * 100.0f / static_cast<float>(total) : 100.0f;
    if (watch->progress->SetPos(percent) != 0 || watch->progress->IsCancelled()) {
      watch->cancelled = true;
      return FALSE;
    }
    return TRUE;
  }
};

int Creator::Attach(IQndCore_Document* document, int flags) {
  auto* doc = static_cast<Document*>(document);
  m_doc = doc ? doc->Link() : nullptr;
  m_flags = flags;
  return doc && doc->GetCoreDoc() ? 1 : 0;
}

void Creator::RemoveSecurity() {
  m_bChosen = true;
  m_choice = SecurityChoice();
  m_choice.kind = SecurityChoice::kNoSecurity;
}

void Creator::SetSecurity(int permissions, const char* ownerPassword, const char* userPassword, int cipher,
                          int keyLength, int encryptMetadata) {
  m_bChosen = true;
  m_choice.kind = SecurityChoice::kNewSecurity;
  m_choice.permissions = permissions;
  m_choice.ownerPassword = ownerPassword ? ownerPassword : "";
  m_choice.userPassword = userPassword ? userPassword : "";
  m_choice.cipher = cipher == PDFCIPHER_AES ? PDFCIPHER_AES : PDFCIPHER_RC4;
  m_choice.keyLength = m_choice.cipher == PDFCIPHER_AES && keyLength == 32 ? 32 : 16;
  m_choice.encryptMetadata = encryptMetadata ? 1 : 0;
}

int Creator::SaveAs(const wchar_t* path, IQndCore_Pause* pause, IQndEdt_ProgressCallback* progress) {
  CoreGuard guard;
  Document* document = m_doc ? *m_doc : nullptr;
  CPDF_Document* doc = document ? document->GetCoreDoc() : nullptr;
  if (!doc || !path || !*path) return 0;
  SecurityChoice choice = m_bChosen ? m_choice : document->GetSecurity();
  // Fonts made for typed text are written as subsets of the glyphs used, also when no page's
  // content was written back since the last character was typed.
  FlushEditFonts(doc);
  CPDF_Creator writer(doc);
  if (choice.kind == SecurityChoice::kNoSecurity) {
    writer.RemoveSecurity();
  } else if (choice.kind == SecurityChoice::kNewSecurity) {
    writer.SetStandardSecurity(static_cast<FX_DWORD>(choice.permissions), choice.ownerPassword, choice.userPassword,
                               choice.cipher, choice.keyLength, choice.encryptMetadata);
  }
  SaveWatch watch = {pause, progress, false};
  writer.SetProgressCallback(&SaveWatch::OnObject, &watch);
  if (progress) progress->SetRange(0.0f, 100.0f);
  FX_BOOL ok = writer.Create(path, static_cast<FX_DWORD>(m_flags) & FPDFCREATE_OBJECTSTREAM);
  if (!ok) return 0;
  if (progress) progress->SetPos(100.0f);
  document->NoteSavedSecurity(choice);
  return 1;
}

}  // namespace

}  // namespace qndcore

extern "C" QNDCORE_API IQndCore_Creator* DERIR_NewCreator(void) {
  if (!qndcore::IsLoaded()) return nullptr;
  return new qndcore::Creator;
}
