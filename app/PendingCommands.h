// Commands that the program shows but whose parts are not built yet. Each keeps its button, menu
// item and accelerator, disabled through the command-update route, so that nothing looks usable and
// then does nothing; an entry leaves the table when its part lands. Commands that have no handler
// at all are disabled by the route itself (a widget or menu item with no handler shows disabled);
// this table holds the ones whose handler is still a placeholder.
#pragma once
#include <windows.h>

class CCmdUI;
class IQndEdt_AppServices;

// Disables the command when it is pending and says so; false leaves it to the route.
bool UpdatePendingCommand(UINT id, CCmdUI* pCmdUI);
// Whether the command is pending (for menus that are tracked without the update route).
bool IsPendingCommand(UINT id);

// The tool that a command of the command pane makes current ("Highlight", "EditPara", ...), or null
// for commands that are not tool choices.
const char* ToolOfCommand(UINT id);
