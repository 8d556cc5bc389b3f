#include "annotations/SignatureModule.h"

#include "app/IQndEdt_AppServices.h"

CPlaceSignTool::CPlaceSignTool() : CBasicTool("PlaceSign") {}
CPlaceSignTool::~CPlaceSignTool() = default;

void CPlaceSignTool::Deactivate(IQndEdt_Tool*) { m_strSignaturePath.Empty(); }
void CPlaceSignTool::SetSignatureFile(const wchar_t* path) { m_strSignaturePath = path; }

CSignatureModule::CSignatureModule() = default;

CSignatureModule::~CSignatureModule() {
  delete m_pTool;
  m_pTool = nullptr;
}

const char* CSignatureModule::GetName() { return "Signature"; }
void CSignatureModule::SetHost(IQndEdt_AppServices* host) { m_pHost = host; }
void CSignatureModule::Release() { delete this; }

int CSignatureModule::Init() {
  m_pTool = new CPlaceSignTool;
  m_pTool->SetHost(m_pHost);
  m_pHost->AddTool(m_pTool);
  m_pHost->AddDocEventListener(m_pTool);
  m_pHost->AddSignatureFileSink(m_pTool);
  return 1;
}

IQndEdt_Module* CreateSignatureModule(void*, IQndEdt_AppServices* host) {
  CSignatureModule* module = new CSignatureModule;
  module->SetHost(host);
  return module;
}
