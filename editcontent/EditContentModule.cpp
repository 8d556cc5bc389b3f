/*
 * Owns the content editor's two tools: Init creates them, gives them the host and registers them,
 * and the destructor deletes them.
 */
#include "editcontent/EditContentModule.h"

#include "app/IQndEdt_AppServices.h"
#include "editcontent/AddImageTool.h"
#include "editcontent/EditParaTool.h"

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

// Every call here goes through m_pHost, so SetHost must come first, as CreateEditContentModule
// does it.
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
