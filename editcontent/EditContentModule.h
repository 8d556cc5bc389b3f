// The "EditContent" module with its tools "EditPara" and "AddImage" and the image and path object
// handlers. This first form makes and registers them as the application expects (the "EditPara"
// tool registers its handlers when it gets its host, and is a document-event listener and the
// text-format sink); editing page content comes with the content-editing subsystem.
#pragma once
#include "annotations/IQndEdt_DocEventListener.h"
#include "annotations/IQndEdt_Module.h"
#include "annotations/BasicTool.h"
#include "editcontent/IQndEdt_PageObjectHandler.h"
#include "editcontent/IQndEdt_TextFormatSink.h"

class CPageObjectHandlerBase : public IQndEdt_PageObjectHandler {
 public:
  explicit CPageObjectHandlerBase(int kind);
  ~CPageObjectHandlerBase() override;
  int GetKind() override;
  bool Accepts(IQndCore_PageObject* object) override;
  void Rotate(IQndCore_PageObject*, IQndEdt_ViewPage*, int) override;
  void SetCropMode(int, IQndEdt_ViewPage*) override;
  IQndCore_PageObject* ReplaceImage(IQndCore_PageObject*, IQndEdt_ViewPage*, const wchar_t*) override;
  void ExportImage(IQndCore_PageObject*, IQndEdt_ViewPage*, const wchar_t*) override;
  void DeleteObject(IQndCore_PageObject*, IQndEdt_ViewPage*) override;
  BOOL HitTest(IQndCore_PageObject*, IQndEdt_ViewPage*, const POINT&) override;

 private:
  int m_nKind;
};

class CImageObjectHandler : public CPageObjectHandlerBase {
 public:
  CImageObjectHandler() : CPageObjectHandlerBase(1) {}
};

class CPathObjectHandler : public CPageObjectHandlerBase {
 public:
  CPathObjectHandler() : CPageObjectHandlerBase(2) {}
};

class CEditParaTool final : public CBasicTool, public IQndEdt_DocEventListener, public IQndEdt_TextFormatSink {
 public:
  CEditParaTool();
  ~CEditParaTool();

  // Also makes the image and path object handlers and registers them with the host.
  void SetHost(IQndEdt_AppServices* host) override;
  void SetMode(int mode) override;

  void SetFontFace(int) override {}
  void SetFontSize(float) override {}
  void SetTextAlign(int) override {}
  void SetItalic(int) override {}
  void SetBold(int) override {}
  void SetUnderline(int) override {}
  void SetStrikeout(int) override {}
  void SetTextColor(unsigned int) override {}
  void SetTextScript(int) override {}
  void SetCharSpacing(float) override {}
  void SetCharValue(float) override {}
  void SetLineSpacing(float) override {}
  void NoOp() override {}

 private:
  CImageObjectHandler* m_pImageHandler = nullptr;
  CPathObjectHandler* m_pPathHandler = nullptr;
  int m_nMode = 0;
};

class CAddImageTool final : public CBasicTool {
 public:
  CAddImageTool();
  ~CAddImageTool();
};

class CEditContentModule : public IQndEdt_Module {
 public:
  CEditContentModule();
  ~CEditContentModule() override;
  const char* GetName() override;
  void SetHost(IQndEdt_AppServices* host) override;
  void Release() override;
  int Init() override;

 private:
  CEditParaTool* m_pEditTool = nullptr;
  IQndEdt_AppServices* m_pHost = nullptr;
  CAddImageTool* m_pAddImageTool = nullptr;
};

IQndEdt_Module* CreateEditContentModule(void* hInstance, IQndEdt_AppServices* host);
