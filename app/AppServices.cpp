// The service hub side of the application object: registries, current tool, dispatch, documents.
#include <cstring>

#include "annotations/IQndEdt_AnnotHandler.h"
#include "annotations/IQndEdt_Module.h"
#include "annotations/IQndEdt_ObjectEditHandler.h"
#include "annotations/IQndEdt_SelectionItem.h"
#include "annotations/IQndEdt_SignatureFileSink.h"
#include "annotations/IQndEdt_Tool.h"
#include "app/BasePageHandler.h"
#include "app/FontManager.h"
#include "app/IQndEdt_PageHandler.h"
#include "app/MainFrm.h"
#include "app/ModuleTable.h"
#include "app/MultiDocTemplate.h"
#include "app/QuandorApp.h"
#include "qndcore/QndCore.h"
#include "classlib/AfxGlobals.h"
#include "document/HandTool.h"
#include "document/OpenPasswordDlg.h"
#include "document/QuandorDoc.h"
#include "document/QuandorView.h"
#include "editcontent/IQndEdt_PageObjectHandler.h"

namespace {
// The class is registered in CreateModules with DefWindowProcW as its window procedure, and
// unregistered in Shutdown.
const wchar_t kPreviewClass[] = L"Dynamic Preview";

// The cast is not checked, and index must be within the list's range.
template <typename T>
T* At(const CPtrArray& list, int index) {
  return static_cast<T*>(list[index]);
}

// Two names match only when both are non-null and equal byte for byte, so two nulls do not match.
bool NameIs(const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }
}  // namespace

// Clears the current tool and marks every annotation type value as unset (-1), which is also what
// GetAnnotTypeValue returns for types out of range.
void CQuandorApp::ResetState() {
  m_pCurrentTool = nullptr;
  for (int& v : m_annotTypeValues) v = -1;
}

// Runs the factories in table order. Each factory gets the instance handle and this application; a
// null result is skipped.
void CQuandorApp::CreateModules() {
  HINSTANCE hInstance = AfxGetInstanceHandle();
  int count = 0;
  const QndEdt_ModuleFactory* factories = GetModuleFactoryTable(&count);
  for (int i = 0; i < count; ++i) {
    IQndEdt_Module* module = factories[i](hInstance, this);
    if (module == nullptr) continue;
    AddModule(module);
    module->Init();  // before the next factory runs
  }
  WNDCLASSW wc = {};
  wc.lpfnWndProc = ::DefWindowProcW;
  wc.hInstance = hInstance;
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kPreviewClass;
  // A class that already exists also counts as registered, so Shutdown unregisters it in either
  // case.
  m_bPreviewClassRegistered = ::RegisterClassW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Releases each module before emptying the module list, then shuts down and deletes the default
// tool and the base page handler, and unregisters the preview class. The last steps empty the
// listed registries and clear the current tool.
void CQuandorApp::Shutdown() {
  for (int i = 0; i < m_lists[kModules].GetSize(); ++i) {
    if (IQndEdt_Module* module = At<IQndEdt_Module>(m_lists[kModules], i)) module->Release();
  }
  m_lists[kModules].RemoveAll();
  if (m_pDefaultTool != nullptr) {
    m_pDefaultTool->Shutdown();
    delete m_pDefaultTool;
    m_pDefaultTool = nullptr;
  }
  delete m_pBasePageHandler;
  m_pBasePageHandler = nullptr;
  if (m_bPreviewClassRegistered) {
    ::UnregisterClassW(kPreviewClass, AfxGetInstanceHandle());
    m_bPreviewClassRegistered = false;
  }
  for (int list : {kDocListeners, kPageHandlers, kViewListeners, kPageListeners, kTools, kExtraListeners,
                   kObjectEditHandlers}) {
    m_lists[list].RemoveAll();
  }
  m_pCurrentTool = nullptr;
}

// Null unless the main window is a CMainFrame with a current view that has a document.
IQndEdt_Document* CQuandorApp::GetActiveDocument() {
  CWnd* main = m_pMainWnd;
  if (main == nullptr || !main->IsKindOf(RUNTIME_CLASS(CMainFrame))) return nullptr;
  CQuandorView* view = static_cast<CMainFrame*>(main)->GetCurrentView();
  CQuandorDoc* doc = view ? view->GetDocument() : nullptr;
  return doc;
}

// The caller keeps ownership of document if this fails. On success it is attached to a new
// document shown in a new frame.
IQndEdt_Document* CQuandorApp::OpenCoreDocument(IQndCore_Document* document, const wchar_t* title) {
  if (document == nullptr) return nullptr;
  CQndEdt_MultiDocTemplate* pTemplate = nullptr;
  POSITION pos = GetFirstDocTemplatePosition();
  // Uses the first CQndEdt_MultiDocTemplate in template order; with none, nothing is created.
  while (pos != nullptr && pTemplate == nullptr) {
    CDocTemplate* t = GetNextDocTemplate(pos);
    if (t->IsKindOf(RUNTIME_CLASS(CQndEdt_MultiDocTemplate))) pTemplate = static_cast<CQndEdt_MultiDocTemplate*>(t);
  }
  if (pTemplate == nullptr) return nullptr;
  CDocument* created = pTemplate->CreateNewDocument();
  if (created == nullptr) return nullptr;
  // A created document of the wrong class is deleted straight away.
  if (!created->IsKindOf(RUNTIME_CLASS(CQuandorDoc))) {
    delete created;
    return nullptr;
  }
  CQuandorDoc* doc = static_cast<CQuandorDoc*>(created);
  // Auto-delete is off while the frame is made and is then restored, so a null frame leaves the
  // document for the delete below.
  BOOL autoDelete = doc->m_bAutoDelete;
  doc->m_bAutoDelete = FALSE;
  CFrameWnd* frame = pTemplate->CreateNewFrame(doc, nullptr);
  doc->m_bAutoDelete = autoDelete;
  if (frame == nullptr) {
    delete doc;
    return nullptr;
  }
  CWaitCursor wait;
  // An empty or null title gets a generated untitled name.
  CString name = (title != nullptr && *title != 0) ? CString(title) : MakeUntitledPdfName();
  if (!doc->AttachCoreDocument(document, name)) {
    frame->DestroyWindow();  // the document goes with its last view; the core document stays the caller's
    return nullptr;
  }
  // FALSE keeps the name off the recently-used list.
  doc->SetPathName(name, FALSE);
  // TRUE makes the new frame visible.
  pTemplate->InitialUpdateFrame(frame, doc, TRUE);
  return doc;
}

// Builds a new core document with pageCount pages of width by height and opens it. Any failure
// releases the core document here, because OpenCoreDocument leaves it with the caller.
IQndEdt_Document* CQuandorApp::CreateNewDocument(float width, float height, int pageCount, const wchar_t* title) {
  IQndCore_Document* core = DERIR_NewDocument();
  if (core == nullptr) return nullptr;
  if (core->CreateNew(width, height, pageCount)) {
    if (IQndEdt_Document* doc = OpenCoreDocument(core, title)) {
      // A new document counts as modified, so it is offered for saving.
      doc->SetModified(1);
      return doc;
    }
  }
  DERIR_ReleaseDocument(core);
  return nullptr;
}

// Returns null when the framework's open fails or opens something other than a CQuandorDoc.
IQndEdt_Document* CQuandorApp::OpenDocumentFile(const wchar_t* path) {
  CDocument* doc = CWinApp::OpenDocumentFile(path);
  return doc != nullptr && doc->IsKindOf(RUNTIME_CLASS(CQuandorDoc)) ? static_cast<CQuandorDoc*>(doc) : nullptr;
}

// Returns 0 on cancel and leaves password as it was. On OK it stores the typed password and
// returns 1. The value passed in fills the prompt first.
int CQuandorApp::AskOpenPassword(const wchar_t* fileName, CWnd* parent, CString& password) {
  COpenPasswordDlg prompt(parent);
  prompt.SetFileName(fileName != nullptr ? fileName : L"");
  prompt.m_strPassword = password;
  if (prompt.DoModal() != IDOK) return 0;
  password = prompt.m_strPassword;
  return 1;
}

// Appends with no duplicate check; FindTool returns the first tool with a given name.
void CQuandorApp::AddTool(IQndEdt_Tool* tool) { m_lists[kTools].Add(tool); }

IQndEdt_Tool* CQuandorApp::GetCurrentTool() { return m_pCurrentTool; }

// Returns 0 when no tool has that name.
int CQuandorApp::SetCurrentToolByName(const char* name, int param) {
  IQndEdt_Tool* tool = FindTool(name);
  return tool ? SetCurrentTool(tool, param) : 0;
}

// Returns 0 for a null tool. The current tool returns 1 without being activated again, so param is
// ignored in that case. Otherwise the result is the new tool's Activate result.
int CQuandorApp::SetCurrentTool(IQndEdt_Tool* tool, int param) {
  if (tool == nullptr) return 0;
  if (tool == m_pCurrentTool) return 1;
  // The old tool is deactivated while no tool is current.
  IQndEdt_Tool* old = m_pCurrentTool;
  // Calls made during Deactivate see no current tool and no current page handler. The new tool is
  // passed to it as the successor.
  m_pCurrentTool = nullptr;
  if (old != nullptr) old->Deactivate(tool);
  m_pCurrentTool = tool;
  return tool->Activate(param);
}

IQndEdt_Tool* CQuandorApp::FindTool(const char* name) {
  for (int i = 0; i < m_lists[kTools].GetSize(); ++i) {
    IQndEdt_Tool* t = At<IQndEdt_Tool>(m_lists[kTools], i);
    if (t != nullptr && NameIs(t->GetName(), name)) return t;
  }
  return nullptr;
}

// Each Add appends with no duplicate check, each Count returns the list size, and each Get
// requires an index within range.
void CQuandorApp::AddPageEventListener(IQndEdt_PageEventListener* l) { m_lists[kPageListeners].Add(l); }
int CQuandorApp::GetPageEventListenerCount() { return m_lists[kPageListeners].GetSize(); }
IQndEdt_PageEventListener* CQuandorApp::GetPageEventListener(int i) {
  return At<IQndEdt_PageEventListener>(m_lists[kPageListeners], i);
}
void CQuandorApp::AddViewEventListener(IQndEdt_ViewEventListener* l) { m_lists[kViewListeners].Add(l); }
int CQuandorApp::GetViewEventListenerCount() { return m_lists[kViewListeners].GetSize(); }
IQndEdt_ViewEventListener* CQuandorApp::GetViewEventListener(int i) {
  return At<IQndEdt_ViewEventListener>(m_lists[kViewListeners], i);
}
void CQuandorApp::AddDocEventListener(IQndEdt_DocEventListener* l) { m_lists[kDocListeners].Add(l); }
int CQuandorApp::GetDocEventListenerCount() { return m_lists[kDocListeners].GetSize(); }
IQndEdt_DocEventListener* CQuandorApp::GetDocEventListener(int i) {
  return At<IQndEdt_DocEventListener>(m_lists[kDocListeners], i);
}
void CQuandorApp::AddExtraListener(void* l) { m_lists[kExtraListeners].Add(l); }
int CQuandorApp::GetExtraListenerCount() { return m_lists[kExtraListeners].GetSize(); }
void* CQuandorApp::GetExtraListener(int i) { return m_lists[kExtraListeners][i]; }
void CQuandorApp::AddTextFormatSink(IQndEdt_TextFormatSink* s) { m_lists[kTextFormatSinks].Add(s); }
int CQuandorApp::GetTextFormatSinkCount() { return m_lists[kTextFormatSinks].GetSize(); }
IQndEdt_TextFormatSink* CQuandorApp::GetTextFormatSink(int i) {
  return At<IQndEdt_TextFormatSink>(m_lists[kTextFormatSinks], i);
}

void CQuandorApp::AddModule(IQndEdt_Module* module) { m_lists[kModules].Add(module); }
int CQuandorApp::GetModuleCount() { return m_lists[kModules].GetSize(); }
IQndEdt_Module* CQuandorApp::GetModule(int i) { return At<IQndEdt_Module>(m_lists[kModules], i); }

IQndEdt_Module* CQuandorApp::FindModule(const char* name) {
  for (int i = 0; i < m_lists[kModules].GetSize(); ++i) {
    IQndEdt_Module* m = At<IQndEdt_Module>(m_lists[kModules], i);
    if (m != nullptr && NameIs(m->GetName(), name)) return m;
  }
  return nullptr;
}

// Made and filled with the system's fonts on the first call; the same manager is returned after
// that.
IQndEdt_FontManager* CQuandorApp::GetFontManager() {
  if (m_pFontManager == nullptr) {
    m_pFontManager = new CFontManager;
    m_pFontManager->EnumerateFonts();
  }
  return m_pFontManager;
}

// ---- page-event dispatch to the current tool's page handler -------------------------------------

namespace {
// Calls the member function op on h with target and args, or returns 0 without calling when h is
// null.
template <typename H, typename Op, typename Target, typename... Args>
int CallOn(H* h, Op op, Target target, Args... args) {
  return h ? (h->*op)(target, args...) : 0;
}

// Returns the first handler in registration order that accepts annot, or null when none does.
IQndEdt_AnnotHandler* AcceptingHandler(CPtrArray& handlers, IQndCore_Annot* annot) {
  for (int i = 0; i < handlers.GetSize(); ++i) {
    IQndEdt_AnnotHandler* h = At<IQndEdt_AnnotHandler>(handlers, i);
    if (h != nullptr && h->AcceptsAnnot(annot)) return h;
  }
  return nullptr;
}
}  // namespace

// Mouse events go to the current tool's page handler. With no current tool, or a tool with no
// handler, the result is 0.
int CQuandorApp::DispatchLButtonDown(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags,
                                     const POINT& point) {
  return CallOn(GetCurrentPageHandler(), &IQndEdt_PageHandler::OnLButtonDown, page, item, flags, point);
}
int CQuandorApp::DispatchLButtonUp(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags,
                                     const POINT& point) {
  return CallOn(GetCurrentPageHandler(), &IQndEdt_PageHandler::OnLButtonUp, page, item, flags, point);
}
int CQuandorApp::DispatchLButtonDblClk(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags,
                                     const POINT& point) {
  return CallOn(GetCurrentPageHandler(), &IQndEdt_PageHandler::OnLButtonDblClk, page, item, flags, point);
}
int CQuandorApp::DispatchMouseMove(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags,
                                     const POINT& point) {
  return CallOn(GetCurrentPageHandler(), &IQndEdt_PageHandler::OnMouseMove, page, item, flags, point);
}
int CQuandorApp::DispatchRButtonDown(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags,
                                     const POINT& point) {
  return CallOn(GetCurrentPageHandler(), &IQndEdt_PageHandler::OnRButtonDown, page, item, flags, point);
}
int CQuandorApp::DispatchRButtonUp(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags,
                                     const POINT& point) {
  return CallOn(GetCurrentPageHandler(), &IQndEdt_PageHandler::OnRButtonUp, page, item, flags, point);
}
int CQuandorApp::DispatchPointQuery(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags,
                                     const POINT& point) {
  return CallOn(GetCurrentPageHandler(), &IQndEdt_PageHandler::OnPointQuery, page, item, flags, point);
}
int CQuandorApp::DispatchMouseWheel(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags, short delta,
                                    const POINT& point) {
  return CallOn(GetCurrentPageHandler(), &IQndEdt_PageHandler::OnMouseWheel, page, item, flags, delta, point);
}
// Does nothing when there is no current page handler.
void CQuandorApp::DispatchItemNotify(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item) {
  if (IQndEdt_PageHandler* h = GetCurrentPageHandler()) h->OnItemNotify(page, item);
}
void CQuandorApp::DispatchItemNotifyEnd(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item) {
  if (IQndEdt_PageHandler* h = GetCurrentPageHandler()) h->OnItemNotifyEnd(page, item);
}

// ---- annotation dispatch to the first handler that accepts the annotation -----------------------

int CQuandorApp::DispatchAnnotLButtonDown(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags,
                                          const POINT& point) {
  // Annotation events go to the first handler that accepts the annotation, whatever tool is
  // current; with no accepting handler the result is 0.
  return CallOn(AcceptingHandler(m_lists[kAnnotHandlers], annot), &IQndEdt_AnnotHandler::OnLButtonDown, page, annot,
                flags, point);
}
int CQuandorApp::DispatchAnnotLButtonUp(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags,
                                          const POINT& point) {
  return CallOn(AcceptingHandler(m_lists[kAnnotHandlers], annot), &IQndEdt_AnnotHandler::OnLButtonUp, page, annot,
                flags, point);
}
int CQuandorApp::DispatchAnnotLButtonDblClk(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags,
                                          const POINT& point) {
  return CallOn(AcceptingHandler(m_lists[kAnnotHandlers], annot), &IQndEdt_AnnotHandler::OnLButtonDblClk, page, annot,
                flags, point);
}
int CQuandorApp::DispatchAnnotMouseMove(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags,
                                          const POINT& point) {
  return CallOn(AcceptingHandler(m_lists[kAnnotHandlers], annot), &IQndEdt_AnnotHandler::OnMouseMove, page, annot,
                flags, point);
}
int CQuandorApp::DispatchAnnotRButtonDown(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags,
                                          const POINT& point) {
  return CallOn(AcceptingHandler(m_lists[kAnnotHandlers], annot), &IQndEdt_AnnotHandler::OnRButtonDown, page, annot,
                flags, point);
}
int CQuandorApp::DispatchAnnotRButtonUp(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags,
                                          const POINT& point) {
  return CallOn(AcceptingHandler(m_lists[kAnnotHandlers], annot), &IQndEdt_AnnotHandler::OnRButtonUp, page, annot,
                flags, point);
}
int CQuandorApp::DispatchAnnotPointQuery(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags,
                                          const POINT& point) {
  // A point query on an annotation is routed to the handler's ReservedPointerEvent.
  return CallOn(AcceptingHandler(m_lists[kAnnotHandlers], annot), &IQndEdt_AnnotHandler::ReservedPointerEvent, page, annot,
                flags, point);
}
int CQuandorApp::DispatchAnnotMouseWheel(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags, short delta,
                                         const POINT& point) {
  return CallOn(AcceptingHandler(m_lists[kAnnotHandlers], annot), &IQndEdt_AnnotHandler::OnMouseWheel, page, annot,
                flags, delta, point);
}

// ---- handlers -----------------------------------------------------------------------------------

void CQuandorApp::AddPageHandler(IQndEdt_PageHandler* handler) { m_lists[kPageHandlers].Add(handler); }

// Returns the first page handler whose name, written into a local string by GetName, equals name.
IQndEdt_PageHandler* CQuandorApp::FindPageHandler(const char* name) {
  for (int i = 0; i < m_lists[kPageHandlers].GetSize(); ++i) {
    IQndEdt_PageHandler* h = At<IQndEdt_PageHandler>(m_lists[kPageHandlers], i);
    if (h == nullptr) continue;
    CStringA handlerName;
    if (NameIs(h->GetName(handlerName), name)) return h;
  }
  return nullptr;
}

// The page handler is looked up through the current tool on each call.
IQndEdt_PageHandler* CQuandorApp::GetCurrentPageHandler() {
  return m_pCurrentTool ? m_pCurrentTool->GetPageHandler() : nullptr;
}

void CQuandorApp::AddPageObjectHandler(IQndEdt_PageObjectHandler* h) { m_lists[kPageObjectHandlers].Add(h); }
int CQuandorApp::GetPageObjectHandlerCount() { return m_lists[kPageObjectHandlers].GetSize(); }
IQndEdt_PageObjectHandler* CQuandorApp::GetPageObjectHandler(int i) {
  return At<IQndEdt_PageObjectHandler>(m_lists[kPageObjectHandlers], i);
}

// The item's object is treated as a page object; the first handler that accepts it wins. A null
// item gives null.
IQndEdt_PageObjectHandler* CQuandorApp::FindPageObjectHandler(IQndEdt_SelectionItem* item) {
  if (item == nullptr) return nullptr;
  IQndCore_PageObject* object = static_cast<IQndCore_PageObject*>(item->GetObject());
  for (int i = 0; i < m_lists[kPageObjectHandlers].GetSize(); ++i) {
    IQndEdt_PageObjectHandler* h = At<IQndEdt_PageObjectHandler>(m_lists[kPageObjectHandlers], i);
    if (h != nullptr && h->Accepts(object)) return h;
  }
  return nullptr;
}

// Returns the first handler whose kind equals kind.
IQndEdt_PageObjectHandler* CQuandorApp::FindPageObjectHandlerByKind(int kind) {
  for (int i = 0; i < m_lists[kPageObjectHandlers].GetSize(); ++i) {
    IQndEdt_PageObjectHandler* h = At<IQndEdt_PageObjectHandler>(m_lists[kPageObjectHandlers], i);
    if (h != nullptr && h->GetKind() == kind) return h;
  }
  return nullptr;
}

void CQuandorApp::AddAnnotHandler(IQndEdt_AnnotHandler* h) { m_lists[kAnnotHandlers].Add(h); }
int CQuandorApp::GetAnnotHandlerCount() { return m_lists[kAnnotHandlers].GetSize(); }
IQndEdt_AnnotHandler* CQuandorApp::GetAnnotHandler(int i) { return At<IQndEdt_AnnotHandler>(m_lists[kAnnotHandlers], i); }

// Only items whose kind name is exactly "Annot" are matched, against the first accepting
// annotation handler.
IQndEdt_AnnotHandler* CQuandorApp::FindAnnotHandlerFor(IQndEdt_SelectionItem* item) {
  if (item == nullptr) return nullptr;
  CString kind;
  if (item->GetKindName(kind) != L"Annot") return nullptr;
  return AcceptingHandler(m_lists[kAnnotHandlers], static_cast<IQndCore_Annot*>(item->GetObject()));
}

// Returns the first handler whose type equals type.
IQndEdt_AnnotHandler* CQuandorApp::FindAnnotHandlerByType(int type) {
  for (int i = 0; i < m_lists[kAnnotHandlers].GetSize(); ++i) {
    IQndEdt_AnnotHandler* h = At<IQndEdt_AnnotHandler>(m_lists[kAnnotHandlers], i);
    if (h != nullptr && h->GetType() == type) return h;
  }
  return nullptr;
}

void CQuandorApp::AddObjectEditHandler(IQndEdt_ObjectEditHandler* h) { m_lists[kObjectEditHandlers].Add(h); }
int CQuandorApp::GetObjectEditHandlerCount() { return m_lists[kObjectEditHandlers].GetSize(); }
IQndEdt_ObjectEditHandler* CQuandorApp::GetObjectEditHandler(int i) {
  return At<IQndEdt_ObjectEditHandler>(m_lists[kObjectEditHandlers], i);
}

// Matches names the same way as FindPageHandler.
IQndEdt_ObjectEditHandler* CQuandorApp::FindObjectEditHandler(const char* name) {
  for (int i = 0; i < m_lists[kObjectEditHandlers].GetSize(); ++i) {
    IQndEdt_ObjectEditHandler* h = At<IQndEdt_ObjectEditHandler>(m_lists[kObjectEditHandlers], i);
    if (h == nullptr) continue;
    CStringA handlerName;
    if (NameIs(h->GetName(handlerName), name)) return h;
  }
  return nullptr;
}

void CQuandorApp::AddSignatureFileSink(IQndEdt_SignatureFileSink* sink) { m_lists[kSignatureSinks].Add(sink); }

// Walks a copy of the sink list, so a sink that changes the list during the call does not change
// this walk.
void CQuandorApp::NotifySignatureFile(const wchar_t* path) {
  CPtrArray sinks;
  sinks.Copy(m_lists[kSignatureSinks]);
  for (int i = 0; i < sinks.GetSize(); ++i) {
    if (IQndEdt_SignatureFileSink* s = At<IQndEdt_SignatureFileSink>(sinks, i)) s->SetSignatureFile(path);
  }
}

// Types outside 1 to 28 are ignored.
void CQuandorApp::SetAnnotTypeValue(int type, int value) {
  if (type >= 1 && type <= 28) m_annotTypeValues[type] = value;
}

// An unset type and an out-of-range type both give -1.
int CQuandorApp::GetAnnotTypeValue(int type) { return (type >= 1 && type <= 28) ? m_annotTypeValues[type] : -1; }

// Stored and returned unchanged, with no check on the value.
void CQuandorApp::SetTranslateFlags(int flags) { m_nTranslateFlags = flags; }
int CQuandorApp::GetTranslateFlags() { return m_nTranslateFlags; }
