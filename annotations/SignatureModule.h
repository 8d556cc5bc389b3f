// The signature module and its "PlaceSign" tool. This first form registers the tool as a tool, a
// document-event listener and the signature-file sink, and keeps the chosen file; placing
// signatures comes with the annotation subsystem.
#pragma once
#include "annotations/IQndEdt_DocEventListener.h"
#include "annotations/IQndEdt_Module.h"
#include "annotations/IQndEdt_SignatureFileSink.h"
#include "annotations/BasicTool.h"
#include "classlib/CString.h"

class CPlaceSignTool final : public CBasicTool, public IQndEdt_DocEventListener, public IQndEdt_SignatureFileSink {
 public:
  CPlaceSignTool();
  ~CPlaceSignTool();

  void Deactivate(IQndEdt_Tool* next) override;
  void SetSignatureFile(const wchar_t* path) override;
  const CString& GetSignatureFile() const { return m_strSignaturePath; }

 private:
  CString m_strSignaturePath;
};

class CSignatureModule : public IQndEdt_Module {
 public:
  CSignatureModule();
  ~CSignatureModule() override;
  const char* GetName() override;
  void SetHost(IQndEdt_AppServices* host) override;
  void Release() override;
  int Init() override;

 private:
  CPlaceSignTool* m_pTool = nullptr;
  IQndEdt_AppServices* m_pHost = nullptr;
};

IQndEdt_Module* CreateSignatureModule(void* hInstance, IQndEdt_AppServices* host);
