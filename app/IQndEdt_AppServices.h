// The application's service hub: the one interface every module, tool and handler receives as its
// host. It keeps the registries of tools, modules and handlers and the listener lists, knows the
// current tool, routes the view's page mouse events to the current tool's page handler, opens
// documents for modules and hands out the font manager. Names are 8-bit texts compared exactly;
// lookups return the earliest registration that matches. Only the interface thread uses the hub
// (GetFileVersion excepted). Index accessors need 0 <= index < count.
//
// Beyond the registries it carries what the modules use of the application object and the
// document subsystem's shared prompts, so that a module reaches the editor only through the hub,
// the document (IQndEdt_Document), the view host (IQndEdt_ViewHost) and the view page
// (IQndEdt_ViewPage).
#pragma once
#include "classlib/CArray.h"
#include "classlib/CDC.h"
#include "classlib/CString.h"

class IQndEdt_Document;
class IQndEdt_Tool;
class IQndEdt_Module;
class IQndEdt_PageHandler;
class IQndEdt_PageEventListener;
class IQndEdt_ViewEventListener;
class IQndEdt_DocEventListener;
class IQndEdt_TextFormatSink;
class IQndEdt_PageObjectHandler;
class IQndEdt_AnnotHandler;
class IQndEdt_ObjectEditHandler;
class IQndEdt_SignatureFileSink;
class IQndEdt_SelectionItem;
class IQndEdt_ViewPage;
class IQndEdt_FontManager;
class IQndCore_Document;
class IQndCore_Annot;
class CWnd;

class IQndEdt_AppServices {
 public:
  virtual void ResetState() = 0;
  virtual void Shutdown() = 0;
  virtual IQndEdt_Document* GetActiveDocument() = 0;
  virtual IQndEdt_Document* OpenCoreDocument(IQndCore_Document* document, const wchar_t* title) = 0;
  virtual IQndEdt_Document* CreateNewDocument(float width, float height, int pageCount, const wchar_t* title) = 0;
  virtual IQndEdt_Document* OpenDocumentFile(const wchar_t* path) = 0;
  virtual void AddTool(IQndEdt_Tool* tool) = 0;
  virtual IQndEdt_Tool* GetCurrentTool() = 0;
  virtual int SetCurrentToolByName(const char* name, int param) = 0;
  virtual int SetCurrentTool(IQndEdt_Tool* tool, int param) = 0;
  virtual IQndEdt_Tool* FindTool(const char* name) = 0;
  virtual void AddPageEventListener(IQndEdt_PageEventListener* listener) = 0;
  virtual int GetPageEventListenerCount() = 0;
  virtual IQndEdt_PageEventListener* GetPageEventListener(int index) = 0;
  virtual void AddViewEventListener(IQndEdt_ViewEventListener* listener) = 0;
  virtual int GetViewEventListenerCount() = 0;
  virtual IQndEdt_ViewEventListener* GetViewEventListener(int index) = 0;
  virtual void AddDocEventListener(IQndEdt_DocEventListener* listener) = 0;
  virtual int GetDocEventListenerCount() = 0;
  virtual IQndEdt_DocEventListener* GetDocEventListener(int index) = 0;
  virtual void AddExtraListener(void* listener) = 0;
  virtual int GetExtraListenerCount() = 0;
  virtual void* GetExtraListener(int index) = 0;
  virtual void AddTextFormatSink(IQndEdt_TextFormatSink* sink) = 0;
  virtual int GetTextFormatSinkCount() = 0;
  virtual IQndEdt_TextFormatSink* GetTextFormatSink(int index) = 0;
  virtual void AddModule(IQndEdt_Module* module) = 0;
  virtual int GetModuleCount() = 0;
  virtual IQndEdt_Module* FindModule(const char* name) = 0;
  virtual IQndEdt_Module* GetModule(int index) = 0;
  virtual IQndEdt_FontManager* GetFontManager() = 0;

  // Page-event dispatch to the current tool's page handler; 0 without a current tool or handler.
  virtual int DispatchLButtonDown(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags,
                                  const POINT& point) = 0;
  virtual int DispatchLButtonUp(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags,
                                const POINT& point) = 0;
  virtual int DispatchLButtonDblClk(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags,
                                    const POINT& point) = 0;
  virtual int DispatchMouseMove(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags,
                                const POINT& point) = 0;
  virtual int DispatchRButtonDown(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags,
                                  const POINT& point) = 0;
  virtual int DispatchRButtonUp(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags,
                                const POINT& point) = 0;
  virtual int DispatchPointQuery(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags,
                                 const POINT& point) = 0;
  virtual int DispatchMouseWheel(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags, short delta,
                                 const POINT& point) = 0;
  virtual void DispatchItemNotify(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item) = 0;
  virtual void DispatchItemNotifyEnd(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item) = 0;

  // Annotation dispatch to the first annotation handler that accepts the annotation; 0 when none.
  virtual int DispatchAnnotLButtonDown(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags,
                                       const POINT& point) = 0;
  virtual int DispatchAnnotLButtonUp(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags,
                                     const POINT& point) = 0;
  virtual int DispatchAnnotLButtonDblClk(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags,
                                         const POINT& point) = 0;
  virtual int DispatchAnnotMouseMove(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags,
                                     const POINT& point) = 0;
  virtual int DispatchAnnotMouseWheel(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags, short delta,
                                      const POINT& point) = 0;
  virtual int DispatchAnnotRButtonDown(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags,
                                       const POINT& point) = 0;
  virtual int DispatchAnnotRButtonUp(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags,
                                     const POINT& point) = 0;
  virtual int DispatchAnnotPointQuery(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags,
                                      const POINT& point) = 0;

  virtual void AddPageHandler(IQndEdt_PageHandler* handler) = 0;
  virtual IQndEdt_PageHandler* FindPageHandler(const char* name) = 0;
  virtual IQndEdt_PageHandler* GetCurrentPageHandler() = 0;
  virtual void AddPageObjectHandler(IQndEdt_PageObjectHandler* handler) = 0;
  virtual int GetPageObjectHandlerCount() = 0;
  virtual IQndEdt_PageObjectHandler* FindPageObjectHandler(IQndEdt_SelectionItem* item) = 0;
  virtual IQndEdt_PageObjectHandler* GetPageObjectHandler(int index) = 0;
  virtual IQndEdt_PageObjectHandler* FindPageObjectHandlerByKind(int kind) = 0;
  virtual void AddAnnotHandler(IQndEdt_AnnotHandler* handler) = 0;
  virtual int GetAnnotHandlerCount() = 0;
  virtual IQndEdt_AnnotHandler* FindAnnotHandlerFor(IQndEdt_SelectionItem* item) = 0;
  virtual IQndEdt_AnnotHandler* GetAnnotHandler(int index) = 0;
  virtual IQndEdt_AnnotHandler* FindAnnotHandlerByType(int type) = 0;
  virtual void AddObjectEditHandler(IQndEdt_ObjectEditHandler* handler) = 0;
  virtual int GetObjectEditHandlerCount() = 0;
  virtual IQndEdt_ObjectEditHandler* GetObjectEditHandler(int index) = 0;
  virtual IQndEdt_ObjectEditHandler* FindObjectEditHandler(const char* name) = 0;
  virtual void AddSignatureFileSink(IQndEdt_SignatureFileSink* sink) = 0;
  virtual void NotifySignatureFile(const wchar_t* path) = 0;
  virtual void SetAnnotTypeValue(int type, int value) = 0;
  virtual int GetAnnotTypeValue(int type) = 0;
  virtual void SetTranslateFlags(int flags) = 0;
  virtual int GetTranslateFlags() = 0;

  // The screen scale factors (logical pixels per inch over 96), horizontally and vertically.
  virtual void GetDpiScale(float* x, float* y) = 0;
  // The program's file version: "%d.%d.%d.%04d" with the build, "%d.%d.%d" without. It only reads
  // the program file, so any thread may ask.
  virtual CString GetFileVersion(BOOL withBuild) = 0;
  // Tells every view-event listener that the content of these pages of the document changed.
  virtual void NotifyPagesContentChanged(IQndEdt_Document* doc, CArray<int, int>& pages) = 0;
  // The open-password prompt for a file that is being opened (its name, without the folder, in the
  // message), owned by the parent (null: the main window). The password comes in as the prompt
  // shows it (masked; empty the first time) and holds the typed one after OK. Nonzero on OK. It
  // only asks: the caller hands the password to the core and decides what a wrong one means.
  virtual int AskOpenPassword(const wchar_t* fileName, CWnd* parent, CString& password) = 0;

 protected:
  ~IQndEdt_AppServices() = default;
};

// The running application's hub, or null before the application object exists (or when the
// program's application object is not the editor's, as in the toolkit's own tests).
IQndEdt_AppServices* QndGetAppServices();
