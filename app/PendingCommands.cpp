/*
 * Holds two lookup tables that are searched linearly by command id. The first lists commands whose
 * handler is a placeholder, which UpdatePendingCommand disables during command updates. The second
 * maps command-pane ids to tool names through ToolOfCommand.
 */
#include "app/PendingCommands.h"

#include "classlib/CCmdUI.h"

namespace {

// The waitsFor text only describes the entry; no code here reads it.
struct PendingCommand {
  UINT id;
  const char* waitsFor;  // the part that will build it
};

const PendingCommand kPending[] = {
    {32960, "no action of its own"},              // "Print all" of the tab menu
    {32949, "online conversion"},                 // "Create From MS Word"
    {32950, "online conversion"},                 // "Create From PowerPoint"
    {32951, "online conversion"},                 // "Create From MS Excel"
};

struct ToolCommand {
  UINT id;
  const char* tool;
};

// More than one id can name the same tool, as both 12782 and 12783 give "EditPara".
const ToolCommand kToolCommands[] = {
    {12782, "EditPara"}, {12783, "EditPara"},  {12784, "AddImage"},  {12787, "RectLink"},  {12792, "Note"},
    {12793, "Highlight"}, {12794, "Underline"}, {12795, "StrikeOut"}, {12797, "Caret"},     {12798, "Squiggly"},
    {12800, "Ink"},       {12801, "Eraser"},    {32979, "Line"},      {32981, "Rectangle"}, {32982, "Ellipse"},
    {32983, "Polyline"},  {32984, "Polygon"},   {12816, "PlaceSign"},
};

}  // namespace

bool IsPendingCommand(UINT id) {
  for (const PendingCommand& p : kPending) {
    if (p.id == id) return true;
  }
  return false;
}

// pCmdUI is used only for pending ids. For any other id it is left untouched, and the function
// returns false.
bool UpdatePendingCommand(UINT id, CCmdUI* pCmdUI) {
  if (!IsPendingCommand(id)) return false;
  pCmdUI->Enable(FALSE);
  return true;
}

// The returned name is a static string literal, so the caller must not free it.
const char* ToolOfCommand(UINT id) {
  for (const ToolCommand& t : kToolCommands) {
    if (t.id == id) return t.tool;
  }
  return nullptr;
}
