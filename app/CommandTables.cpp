#include "app/CommandTables.h"

#include "classlib/CCmdUI.h"

namespace {

// The menu items with no action of their own.
const UINT kWithoutAction[] = {
    32960,  // "Print all" of the tab menu
    32949,  // "Create From MS Word"
    32950,  // "Create From PowerPoint"
    32951,  // "Create From MS Excel"
};

struct ToolCommand {
  UINT id;
  const char* tool;
};

const ToolCommand kToolCommands[] = {
    {12782, "EditPara"}, {12783, "EditPara"},  {12784, "AddImage"},  {12787, "RectLink"},  {12792, "Note"},
    {12793, "Highlight"}, {12794, "Underline"}, {12795, "StrikeOut"}, {12797, "Caret"},     {12798, "Squiggly"},
    {12800, "Ink"},       {12801, "Eraser"},    {32979, "Line"},      {32981, "Rectangle"}, {32982, "Ellipse"},
    {32983, "Polyline"},  {32984, "Polygon"},   {12816, "PlaceSign"},
};

}  // namespace

bool DisableCommandWithoutAction(UINT id, CCmdUI* pCmdUI) {
  for (UINT without : kWithoutAction) {
    if (without == id) {
      pCmdUI->Enable(FALSE);
      return true;
    }
  }
  return false;
}

const char* ToolOfCommand(UINT id) {
  for (const ToolCommand& t : kToolCommands) {
    if (t.id == id) return t.tool;
  }
  return nullptr;
}
