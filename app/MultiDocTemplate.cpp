/*
 * Passes its arguments unchanged to CMultiDocTemplate and adds only runtime-class information.
 */
#include "app/MultiDocTemplate.h"

// This is what lets IsKindOf with RUNTIME_CLASS(CQndEdt_MultiDocTemplate) pick this template out
// from the application's others.
IMPLEMENT_DYNAMIC(CQndEdt_MultiDocTemplate, CMultiDocTemplate)

CQndEdt_MultiDocTemplate::CQndEdt_MultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass,
                                                   CRuntimeClass* pFrameClass, CRuntimeClass* pViewClass)
    : CMultiDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass) {}

CQndEdt_MultiDocTemplate::~CQndEdt_MultiDocTemplate() = default;
