// The "SelectText" module and its tool. This first form registers the tool by its name with its
// cursor; selecting, copying and marking up text come with the document view.
#pragma once
#include "annotations/IQndEdt_Module.h"
#include "annotations/BasicTool.h"

class CSelectTextTool final : public CBasicTool {
 public:
  CSelectTextTool();
  ~CSelectTextTool();

  int Activate(int param) override;
  void Deactivate(IQndEdt_Tool* next) override;
  void SetFlag(int value) override;
  int IsCapturingInput() override;

 private:
  int m_nDragging = 0;
  int m_bIBeam = 1;
};

class CSelectTextModule : public IQndEdt_Module {
 public:
  CSelectTextModule();
  ~CSelectTextModule() override;

  const char* GetName() override;
  void SetHost(IQndEdt_AppServices* host) override;
  void Release() override;
  int Init() override;

 private:
  CSelectTextTool* m_pTool = nullptr;
  IQndEdt_AppServices* m_pHost = nullptr;
};

IQndEdt_Module* CreateSelectTextModule(void* hInstance, IQndEdt_AppServices* host);
