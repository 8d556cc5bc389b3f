// The "AddImage" tool: on activation it asks for a picture file; a small preview then follows the
// mouse over the pages, and a click places the picture there (its top-left corner at the click, at
// most 200 points on either side) as a new image object, selects it and hands over to "EditPara".
// One activation places at most one image.
#pragma once
#include "annotations/BasicTool.h"
#include "classlib/CString.h"

class IQndCore_Bitmap;

class CAddImageTool final : public CBasicTool {
 public:
  CAddImageTool() : CBasicTool("AddImage") {}
  ~CAddImageTool();

  void Shutdown() override;
  int Activate(int param) override;
  void Deactivate(IQndEdt_Tool* next) override;
  int OnLButtonDown(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnLButtonUp(IQndEdt_ViewPage*, UINT, const POINT*) override { return 1; }
  int OnMouseMove(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnDraw(IQndEdt_ViewPage* page, CDC* pDC) override;

  IQndCore_Bitmap* GetPreview() const { return m_pPreview; }
  const CString& GetImagePath() const { return m_strPath; }

 private:
  // Asks for the file and loads its preview; true when a picture was loaded.
  bool ChooseImage();
  void DropPreview();

  IQndCore_Bitmap* m_pPreview = nullptr;
  CString m_strPath;
  POINT m_ptMouse = {0, 0};
  int m_nImageWidth = 0;
  int m_nImageHeight = 0;
};
