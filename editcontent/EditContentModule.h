// The "EditContent" module: at start-up it makes the content editor's two tools, "EditPara" (which
// makes and registers the image and path object handlers when it gets its host, and is a
// document-event listener and the text-format sink) and "AddImage", and registers them with the
// application's service hub; it deletes them at shutdown.
#pragma once
#include "annotations/IQndEdt_Module.h"

class CEditParaTool;
class CAddImageTool;
class IQndEdt_AppServices;

class CEditContentModule : public IQndEdt_Module {
 public:
  CEditContentModule();
  ~CEditContentModule() override;
  const char* GetName() override;
  void SetHost(IQndEdt_AppServices* host) override;
  void Release() override;
  int Init() override;

  CEditParaTool* GetEditTool() const { return m_pEditTool; }
  CAddImageTool* GetAddImageTool() const { return m_pAddImageTool; }

 private:
  CEditParaTool* m_pEditTool = nullptr;
  IQndEdt_AppServices* m_pHost = nullptr;
  CAddImageTool* m_pAddImageTool = nullptr;
};

IQndEdt_Module* CreateEditContentModule(void* hInstance, IQndEdt_AppServices* host);
