// An interactive tool: receives the document view's mouse, wheel and key input and its edit
// commands while it is the service hub's current tool. Points are the view's client coordinates,
// flags the message's key-state flags; an int result that is nonzero means the event was taken.
//
// Slot order is part of the contract: every tool derives from this class. Other names in use for
// some operations: SetFlag is also called SetCursorFlag, ResetEditState OnParagraphReleased,
// DeleteSelection Delete, ExecuteCommand OnSelectionCommand.
//
// No virtual destructor: whoever creates a tool deletes it through its own class.
#pragma once
#include "classlib/CDC.h"

class IQndEdt_AppServices;
class IQndEdt_PageHandler;
class IQndEdt_ViewPage;
class IQndCore_Paragraph;

class IQndEdt_Tool {
 public:
  virtual void SetHost(IQndEdt_AppServices* host) = 0;
  virtual void Shutdown() {}
  virtual const char* GetName() = 0;
  virtual void SetMode(int) {}
  virtual void ResetEditState(IQndCore_Paragraph*, IQndEdt_ViewPage*) {}
  // Called by the hub after the tool became current; its result is the result of SetCurrentTool.
  virtual int Activate(int param) = 0;
  // Called on the old current tool, with the new one, while no tool is current.
  virtual void Deactivate(IQndEdt_Tool* next) = 0;
  virtual int OnLButtonDown(IQndEdt_ViewPage* page, UINT flags, const POINT* point) = 0;
  virtual int OnLButtonUp(IQndEdt_ViewPage* page, UINT flags, const POINT* point) = 0;
  virtual int OnLButtonDblClk(IQndEdt_ViewPage* page, UINT flags, const POINT* point) = 0;
  virtual int OnMouseMove(IQndEdt_ViewPage* page, UINT flags, const POINT* point) = 0;
  virtual int OnRButtonDown(IQndEdt_ViewPage* page, UINT flags, const POINT* point) = 0;
  virtual int OnRButtonUp(IQndEdt_ViewPage* page, UINT flags, const POINT* point) = 0;
  virtual int ReservedPointerEvent(IQndEdt_ViewPage*, UINT, const POINT*) { return 0; }
  virtual int OnMouseWheel(IQndEdt_ViewPage* page, UINT flags, short delta, const POINT* point) = 0;
  virtual int OnDraw(IQndEdt_ViewPage* page, CDC* pDC) = 0;
  virtual int OnKeyDown(UINT, UINT) { return 0; }
  virtual int OnKeyUp(UINT, UINT) { return 0; }
  virtual int OnChar(UINT, UINT) { return 0; }
  virtual void SetFlag(int) {}
  // While nonzero the view gives every mouse and key event to the tool first and to nobody else.
  virtual int IsCapturingInput() { return 0; }
  virtual IQndEdt_PageHandler* GetPageHandler() { return nullptr; }
  virtual int Copy(IQndEdt_ViewPage*) { return 0; }
  virtual int Cut(IQndEdt_ViewPage*) { return 0; }
  virtual int ReservedEditCommand(IQndEdt_ViewPage*) { return 0; }
  virtual int DeleteSelection(IQndEdt_ViewPage*) { return 0; }
  virtual int Paste(IQndEdt_ViewPage*) { return 0; }
  virtual int SelectAll(IQndEdt_ViewPage*) { return 0; }
  virtual int DeselectAll(IQndEdt_ViewPage*) { return 0; }
  virtual int ExecuteCommand(IQndEdt_ViewPage*, UINT) { return 0; }

 protected:
  ~IQndEdt_Tool() = default;
};
