// Tables of the command pane's and menus' commands. Some commands keep their button, menu item and
// accelerator although they have no action ("Print all", "Create From MS Word", ...): they show
// disabled through the command-update route, so that nothing looks usable and then does nothing.
// Commands that have no handler at all are disabled by the route itself (a widget or menu item
// with no handler shows disabled).
#pragma once
#include <windows.h>

class CCmdUI;

// Disables the command when it is one without an action and says so; false leaves it to the route.
bool DisableCommandWithoutAction(UINT id, CCmdUI* pCmdUI);

// The tool that a command of the command pane makes current ("Highlight", "EditPara", ...), or null
// for commands that are not tool choices.
const char* ToolOfCommand(UINT id);
