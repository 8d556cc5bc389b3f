// What every annotation creation tool shares: the activation rule, the creation defaults, the
// undo record of a new annotation, the double click that opens a pop-up note, and the merging of
// character boxes into one rectangle per text line.
#pragma once
#include "classlib/CArray.h"
#include "document/FloatRect.h"

class IQndEdt_AppServices;
class IQndEdt_ViewPage;
class IQndCore_Annot;
class IQndCore_TextPage;

// Activation: clears the active document's selection (repainting when it held something) and,
// with showPanel, shows the task panel's annotation property page. Answers the last call's result.
int ActivateCreationTool(IQndEdt_AppServices* host, bool showPanel);
// Deactivation: clears the selection the same way.
void DeactivateCreationTool(IQndEdt_AppServices* host);
// Gives a new annotation of the type its defaults: print flag, colour (the one last chosen for the
// type, else the type's default), border width and style, opacity, author, subject, a unique name,
// and the date as creation date (and as modification date with modified).
void ApplyCreationDefaults(IQndEdt_AppServices* host, IQndCore_Annot* annot, int type, const char* date,
                           bool modified = true);
// An undo record of the creation, when the press page is the document's current page.
void RecordCreation(IQndEdt_ViewPage* pressPage, IQndCore_Annot* annot, IQndCore_Annot* popup);
// Opens the pop-up note of the topmost annotation whose rectangle holds the point; 0 when none.
int OpenPopupAt(IQndEdt_ViewPage* page, const POINT& point);

// One page-space rectangle per text line of the character range (first and second as the text
// page takes them), added to out from the top line down; the caller deletes them.
void MergeCharRectsIntoLines(IQndCore_TextPage* text, int first, int second, CArray<CFloatRect*, CFloatRect*>& out);
