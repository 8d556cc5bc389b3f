#include "document/SelectTextModule.h"

#include "app/IQndEdt_AppServices.h"

CSelectTextTool::CSelectTextTool() : CBasicTool("SelectText") {}
CSelectTextTool::~CSelectTextTool() = default;

int CSelectTextTool::Activate(int) {
  ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  return 1;
}

void CSelectTextTool::Deactivate(IQndEdt_Tool*) { m_nDragging = 0; }
void CSelectTextTool::SetFlag(int value) { m_bIBeam = value; }
int CSelectTextTool::IsCapturingInput() { return m_nDragging; }

CSelectTextModule::CSelectTextModule() = default;

CSelectTextModule::~CSelectTextModule() {
  if (m_pTool != nullptr) {
    m_pTool->Shutdown();
    delete m_pTool;
    m_pTool = nullptr;
  }
}

const char* CSelectTextModule::GetName() { return "SelectText"; }
void CSelectTextModule::SetHost(IQndEdt_AppServices* host) { m_pHost = host; }
void CSelectTextModule::Release() { delete this; }

int CSelectTextModule::Init() {
  m_pTool = new CSelectTextTool;
  m_pTool->SetHost(m_pHost);
  m_pHost->AddTool(m_pTool);
  return 1;
}

IQndEdt_Module* CreateSelectTextModule(void*, IQndEdt_AppServices* host) {
  CSelectTextModule* module = new CSelectTextModule;
  module->SetHost(host);
  return module;
}
