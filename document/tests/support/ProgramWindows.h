// The whole program as the feature modules' tests drive it: the application object (each test
// program defines its own, as the class library wants one per program), the main frame with its
// command pane and page and zoom bar, the document, the MDI view, the document window and the
// document view with its per-page objects and print document. The modules reach these only through
// the IQndEdt_* interfaces; their tests start the program and work its windows with real input,
// so they need the windows themselves, and reach them here, in one place.
#pragma once
#include "app/MainFrm.h"
#include "app/PageZoomBar.h"
#include "app/QuandorApp.h"
#include "app/ShowView.h"
#include "app/ToolPane.h"
#include "document/PDFView.h"
#include "document/PrintDocument.h"
#include "document/QuandorDoc.h"
#include "document/QuandorView.h"
#include "document/ViewPage.h"
