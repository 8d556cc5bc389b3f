// CDynamicPreviewWnd: the live preview of the page-design dialogs. It shows one page of the open
// document as the core stamps it with the dialog's settings of its kind, stretched over the whole
// window, with dotted guide lines for the margins of the header and footer strips. The dialogs
// hold it as a member and subclass their "Dynamic Preview" control with it.
#pragma once
#include "classlib/CWnd.h"

class IQndCore_Page;
class IQndCore_PageDesign;
class IQndCore_Matrix;
class CDC;

// The window class of the preview controls, registered once for the program (start-up) and
// unregistered at its end. Registering again succeeds.
bool RegisterDynamicPreviewClass();
void UnregisterDynamicPreviewClass();

class CDynamicPreviewWnd : public CWnd {
 public:
  explicit CDynamicPreviewWnd(IQndCore_PageDesign* pDesign);
  ~CDynamicPreviewWnd() override;

  // Chooses the page shown (0-based); neither repaints nor forgets the stamp-present flag.
  void SetPage(int index);
  // false: repaints; true: the page's stamp is made again from the settings, then repainted.
  void Refresh(bool rebuild);
  void SetTopGuides(float left, float right, float top);
  void SetBottomGuides(float left, float right, float bottom);

  void PreSubclassWindow() override;

  // Read and set by the dialogs and the derived previews.
  IQndCore_PageDesign* m_pDesign;
  int m_nPageIndex = -1;
  IQndCore_Page* m_pPage = nullptr;
  int m_bStampPresent = 0;
  int m_nMode = 1;  // the page-design kind stamped: 0 background, 1 watermark, 2 header/footer, 3 Bates

 protected:
  afx_msg void OnPaint();
  afx_msg void OnDestroy();
  // Dotted blue lines at the guide positions (page points through the page's matrix).
  void DrawGuideLines(CDC* pDC, IQndCore_Page* page, IQndCore_Matrix* matrix);
  // Whether the settings of the mode are complete enough to stamp.
  bool IsComplete();

  float* m_pTopGuides = nullptr;     // left, right, top, 0
  float* m_pBottomGuides = nullptr;  // left, right, 0, bottom

  DECLARE_MESSAGE_MAP()
};
