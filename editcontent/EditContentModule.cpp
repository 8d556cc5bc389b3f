#include "editcontent/EditContentModule.h"

#include "app/IQndEdt_AppServices.h"

CPageObjectHandlerBase::CPageObjectHandlerBase(int kind) : m_nKind(kind) {}
CPageObjectHandlerBase::~CPageObjectHandlerBase() = default;
int CPageObjectHandlerBase::GetKind() { return m_nKind; }
// The core offers no page content objects yet, so no object is of this handler's kind.
bool CPageObjectHandlerBase::Accepts(IQndCore_PageObject*) { return false; }
void CPageObjectHandlerBase::Rotate(IQndCore_PageObject*, IQndEdt_ViewPage*, int) {}
void CPageObjectHandlerBase::SetCropMode(int, IQndEdt_ViewPage*) {}
IQndCore_PageObject* CPageObjectHandlerBase::ReplaceImage(IQndCore_PageObject*, IQndEdt_ViewPage*, const wchar_t*) {
  return nullptr;
}
void CPageObjectHandlerBase::ExportImage(IQndCore_PageObject*, IQndEdt_ViewPage*, const wchar_t*) {}
void CPageObjectHandlerBase::DeleteObject(IQndCore_PageObject*, IQndEdt_ViewPage*) {}
BOOL CPageObjectHandlerBase::HitTest(IQndCore_PageObject*, IQndEdt_ViewPage*, const POINT&) { return FALSE; }

CEditParaTool::CEditParaTool() : CBasicTool("EditPara") {}

CEditParaTool::~CEditParaTool() {
  delete m_pImageHandler;
  delete m_pPathHandler;
}

void CEditParaTool::SetHost(IQndEdt_AppServices* host) {
  CBasicTool::SetHost(host);
  if (m_pImageHandler == nullptr) {
    m_pImageHandler = new CImageObjectHandler;
    m_pPathHandler = new CPathObjectHandler;
    host->AddPageObjectHandler(m_pImageHandler);
    host->AddPageObjectHandler(m_pPathHandler);
  }
}

void CEditParaTool::SetMode(int mode) { m_nMode = mode; }

CAddImageTool::CAddImageTool() : CBasicTool("AddImage") {}
CAddImageTool::~CAddImageTool() = default;

CEditContentModule::CEditContentModule() = default;

CEditContentModule::~CEditContentModule() {
  delete m_pEditTool;
  m_pEditTool = nullptr;
  delete m_pAddImageTool;
  m_pAddImageTool = nullptr;
}

const char* CEditContentModule::GetName() { return "EditContent"; }
void CEditContentModule::SetHost(IQndEdt_AppServices* host) { m_pHost = host; }
void CEditContentModule::Release() { delete this; }

int CEditContentModule::Init() {
  m_pEditTool = new CEditParaTool;
  m_pEditTool->SetHost(m_pHost);
  m_pHost->AddTool(m_pEditTool);
  m_pHost->AddDocEventListener(m_pEditTool);
  m_pHost->AddTextFormatSink(m_pEditTool);
  m_pAddImageTool = new CAddImageTool;
  m_pAddImageTool->SetHost(m_pHost);
  m_pHost->AddTool(m_pAddImageTool);
  return 1;
}

IQndEdt_Module* CreateEditContentModule(void*, IQndEdt_AppServices* host) {
  CEditContentModule* module = new CEditContentModule;
  module->SetHost(host);
  return module;
}
