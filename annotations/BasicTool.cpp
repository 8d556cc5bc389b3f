/*
 * Default tool behaviour: the name and host are only stored, Activate returns 1, and every pointer
 * and draw handler returns 0, leaving the event to the view.
 */
#include "annotations/BasicTool.h"

// Only the pointer is kept, so the name string must outlive the tool.
CBasicTool::CBasicTool(const char* name) : m_pszName(name) {}

void CBasicTool::SetHost(IQndEdt_AppServices* host) { m_pHost = host; }
const char* CBasicTool::GetName() { return m_pszName; }
int CBasicTool::Activate(int) { return 1; }
void CBasicTool::Deactivate(IQndEdt_Tool*) {}
int CBasicTool::OnLButtonDown(IQndEdt_ViewPage*, UINT, const POINT*) { return 0; }
int CBasicTool::OnLButtonUp(IQndEdt_ViewPage*, UINT, const POINT*) { return 0; }
int CBasicTool::OnLButtonDblClk(IQndEdt_ViewPage*, UINT, const POINT*) { return 0; }
int CBasicTool::OnMouseMove(IQndEdt_ViewPage*, UINT, const POINT*) { return 0; }
int CBasicTool::OnRButtonDown(IQndEdt_ViewPage*, UINT, const POINT*) { return 0; }
int CBasicTool::OnRButtonUp(IQndEdt_ViewPage*, UINT, const POINT*) { return 0; }
int CBasicTool::OnMouseWheel(IQndEdt_ViewPage*, UINT, short, const POINT*) { return 0; }
int CBasicTool::OnDraw(IQndEdt_ViewPage*, CDC*) { return 0; }
