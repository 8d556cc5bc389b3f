// CQuandorApp: the program's single application object. It starts and ends the program, is the
// service hub (its second base, so the application and the hub are two views of one object),
// raises the application events, and owns what lives as long as the process: the interface font,
// the screen scale, the single-instance mutex, the hub's lists, the default tool and the "Base"
// page handler, the font manager, the per-annotation-type values, the view history and the
// usage-report thread.
#pragma once
#include "app/IQndEdt_AppServices.h"
#include "app/ViewHistory.h"
#include "classlib/CArray.h"
#include "classlib/CGdiObject.h"
#include "classlib/CWinAppEx.h"

// These four classes are only declared, not included, because this header uses them only through
// pointers (CFloatRect as const pointers), and that needs no full definition.
class CBasePageHandler;
class CFontManager;
class CFloatRect;
class CHandTool;

// The application id: the class library's application user-model id and the instance mutex's name.
#define QUANDOR_APP_ID L"Quandor.AppID.NoVersion"
// Window class of the main frame, by which a second instance finds the first.
#define QUANDOR_MAIN_WND_CLASS L"QuandorMainWnd"

// The two bases are separate subobjects, so a pointer to this object seen as IQndEdt_AppServices
// may hold a different address from one seen as CWinAppEx. Convert between them with a cast
// through CQuandorApp, never by reinterpreting the pointer.
class CQuandorApp : public CWinAppEx, public IQndEdt_AppServices {
 public:
  CQuandorApp();
  // Because this is marked override, the framework base's destructor is virtual, and deleting
  // through a base pointer reaches this one.
  ~CQuandorApp() override;

  BOOL InitInstance() override;
  int ExitInstance() override;
  void PreLoadState() override;

  // Listener removal and the page and view broadcasts (in this order).
  virtual void RemovePageEventListener(IQndEdt_PageEventListener* listener);
  virtual void RemoveViewEventListener(IQndEdt_ViewEventListener* listener);
  virtual void RemoveDocEventListener(IQndEdt_DocEventListener* listener);
  virtual void NotifyCurrentPageChanged(int page);
  // Unlike its neighbours, this broadcast is marked override, so it also belongs to a base's
  // interface. The page list is a non-const reference, so a temporary cannot be passed and the
  // callee is able to change the array.
  void NotifyPagesContentChanged(IQndEdt_Document* doc, CArray<int, int>& pages) override;
  // From here on the page broadcasts come in pairs, a Before form and a plain form, and both forms
  // of each pair take the same arguments, so the same values can be passed to each.
  virtual void NotifyBeforePagesInserted(IQndEdt_Document* doc, int index, int count);
  virtual void NotifyPagesInserted(IQndEdt_Document* doc, int index, int count);
  virtual void NotifyBeforePagesDeleted(IQndEdt_Document* doc, int first, int count);
  virtual void NotifyPagesDeleted(IQndEdt_Document* doc, int first, int count);
  virtual void NotifyBeforePagesReplaced(IQndEdt_Document* doc, int first, IQndCore_Document* source,
                                         CArray<int, int>& sourcePages);
  virtual void NotifyPagesReplaced(IQndEdt_Document* doc, int first, IQndCore_Document* source,
                                   CArray<int, int>& sourcePages);
  virtual void NotifyBeforePagePairEdited(IQndEdt_Document* doc, int a, int b);
  virtual void NotifyPagePairEdited(IQndEdt_Document* doc, int a, int b);
  virtual void NotifyBeforePageRotated(IQndEdt_Document* doc, int page, int quarterTurns);
  virtual void NotifyPageRotated(IQndEdt_Document* doc, int page, int quarterTurns);
  virtual void NotifyBeforePageBoxesChanged(IQndEdt_Document* doc, int page, const CFloatRect* first,
                                            const CFloatRect* second);
  virtual void NotifyPageBoxesChanged(IQndEdt_Document* doc, int page, const CFloatRect* first,
                                      const CFloatRect* second);
  virtual void NotifyBeforePagesExtracted(IQndEdt_Document* doc, CArray<int, int>& pages, IQndCore_Document* target);
  virtual void NotifyPagesExtracted(IQndEdt_Document* doc, CArray<int, int>& pages, IQndCore_Document* target);
  virtual void NotifyBeforeContentChanged(IQndEdt_Document* doc, int a, int b);
  virtual void NotifyContentChanged(IQndEdt_Document* doc, int a, int b);
  virtual void NotifyBeforePagesMoved(IQndEdt_Document* doc, int target, CArray<int, int>& pages);
  virtual void NotifyPagesMoved(IQndEdt_Document* doc, int target, CArray<int, int>& pages);
  virtual void NotifyPageNotice(IQndEdt_Document* doc, int a, int b, int c, int d);

  // Document events and text-format changes.
  void NotifyDocActivated(IQndEdt_Document* doc);
  void NotifyDocDeactivated(IQndEdt_Document* doc);
  void NotifyDocClosing(IQndEdt_Document* doc);
  void NotifyBeforeSave(IQndEdt_Document* doc);
  void NotifyAfterSave(IQndEdt_Document* doc);
  void NotifyFontFace(int fontIndex);
  void NotifyFontSize(float points);
  void NotifyTextAlign(int align);
  void NotifyItalic(int on);
  void NotifyBold(int on);
  void NotifyUnderline(int on);
  void NotifyStrikeout(int on);
  void NotifyTextColor(unsigned int argb);
  void NotifyTextScript(int script);

  // The service hub.
  void ResetState() override;
  void Shutdown() override;
  IQndEdt_Document* GetActiveDocument() override;
  IQndEdt_Document* OpenCoreDocument(IQndCore_Document* document, const wchar_t* title) override;
  IQndEdt_Document* CreateNewDocument(float width, float height, int pageCount, const wchar_t* title) override;
  // Declaring this OpenDocumentFile hides every overload of that name in the framework bases. The
  // using declaration after it brings CWinApp's overloads back into this class, so calls with
  // their argument lists still resolve.
  IQndEdt_Document* OpenDocumentFile(const wchar_t* path) override;
  using CWinApp::OpenDocumentFile;
  void AddTool(IQndEdt_Tool* tool) override;
  IQndEdt_Tool* GetCurrentTool() override;
  int SetCurrentToolByName(const char* name, int param) override;
  int SetCurrentTool(IQndEdt_Tool* tool, int param) override;
  IQndEdt_Tool* FindTool(const char* name) override;
  // Page, view, document and further listeners and text-format sinks are each read back by a count
  // and an index getter, so a caller walks a kind from 0 to the count minus one.
  void AddPageEventListener(IQndEdt_PageEventListener* listener) override;
  int GetPageEventListenerCount() override;
  IQndEdt_PageEventListener* GetPageEventListener(int index) override;
  void AddViewEventListener(IQndEdt_ViewEventListener* listener) override;
  int GetViewEventListenerCount() override;
  IQndEdt_ViewEventListener* GetViewEventListener(int index) override;
  void AddDocEventListener(IQndEdt_DocEventListener* listener) override;
  int GetDocEventListenerCount() override;
  IQndEdt_DocEventListener* GetDocEventListener(int index) override;
  // Further listeners have no type in this interface, so whoever reads one back must cast it to
  // the type that was added.
  void AddExtraListener(void* listener) override;
  int GetExtraListenerCount() override;
  void* GetExtraListener(int index) override;
  void AddTextFormatSink(IQndEdt_TextFormatSink* sink) override;
  int GetTextFormatSinkCount() override;
  IQndEdt_TextFormatSink* GetTextFormatSink(int index) override;
  void AddModule(IQndEdt_Module* module) override;
  int GetModuleCount() override;
  IQndEdt_Module* FindModule(const char* name) override;
  IQndEdt_Module* GetModule(int index) override;
  IQndEdt_FontManager* GetFontManager() override;
  // There are two parallel dispatch families: this one takes a selection item, and the one
  // starting at DispatchAnnotLButtonDown takes a core annotation. Both cover the same eight events
  // (left button down, up and double click, move, right button down and up, point query, wheel)
  // and return an int.
  int DispatchLButtonDown(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags,
                          const POINT& point) override;
  int DispatchLButtonUp(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags, const POINT& point) override;
  int DispatchLButtonDblClk(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags,
                            const POINT& point) override;
  int DispatchMouseMove(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags, const POINT& point) override;
  int DispatchRButtonDown(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags,
                          const POINT& point) override;
  int DispatchRButtonUp(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags, const POINT& point) override;
  int DispatchPointQuery(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags,
                         const POINT& point) override;
  // The wheel delta is a short, so it carries a signed 16-bit amount.
  int DispatchMouseWheel(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags, short delta,
                         const POINT& point) override;
  // Item notifications come as a start call and an end call that take the same page and item and
  // return nothing.
  void DispatchItemNotify(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item) override;
  void DispatchItemNotifyEnd(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item) override;
  int DispatchAnnotLButtonDown(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags,
                               const POINT& point) override;
  int DispatchAnnotLButtonUp(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags, const POINT& point) override;
  int DispatchAnnotLButtonDblClk(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags,
                                 const POINT& point) override;
  int DispatchAnnotMouseMove(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags, const POINT& point) override;
  int DispatchAnnotMouseWheel(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags, short delta,
                              const POINT& point) override;
  int DispatchAnnotRButtonDown(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags,
                               const POINT& point) override;
  int DispatchAnnotRButtonUp(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags, const POINT& point) override;
  int DispatchAnnotPointQuery(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags,
                              const POINT& point) override;
  // Unlike the other handler kinds, page handlers have no count or index getter; they are reached
  // by name or as the current one.
  void AddPageHandler(IQndEdt_PageHandler* handler) override;
  IQndEdt_PageHandler* FindPageHandler(const char* name) override;
  IQndEdt_PageHandler* GetCurrentPageHandler() override;
  void AddPageObjectHandler(IQndEdt_PageObjectHandler* handler) override;
  int GetPageObjectHandlerCount() override;
  // Page-object handlers are looked up for a selection item or by kind; annotation handlers below
  // are likewise looked up for an item or by type.
  IQndEdt_PageObjectHandler* FindPageObjectHandler(IQndEdt_SelectionItem* item) override;
  IQndEdt_PageObjectHandler* GetPageObjectHandler(int index) override;
  IQndEdt_PageObjectHandler* FindPageObjectHandlerByKind(int kind) override;
  void AddAnnotHandler(IQndEdt_AnnotHandler* handler) override;
  int GetAnnotHandlerCount() override;
  IQndEdt_AnnotHandler* FindAnnotHandlerFor(IQndEdt_SelectionItem* item) override;
  IQndEdt_AnnotHandler* GetAnnotHandler(int index) override;
  IQndEdt_AnnotHandler* FindAnnotHandlerByType(int type) override;
  void AddObjectEditHandler(IQndEdt_ObjectEditHandler* handler) override;
  int GetObjectEditHandlerCount() override;
  IQndEdt_ObjectEditHandler* GetObjectEditHandler(int index) override;
  IQndEdt_ObjectEditHandler* FindObjectEditHandler(const char* name) override;
  // Signature-file sinks can only be added and notified, not listed.
  void AddSignatureFileSink(IQndEdt_SignatureFileSink* sink) override;
  void NotifySignatureFile(const wchar_t* path) override;
  void SetAnnotTypeValue(int type, int value) override;
  int GetAnnotTypeValue(int type) override;
  void SetTranslateFlags(int flags) override;
  int GetTranslateFlags() override;

  void GetDpiScale(float* x, float* y) override;
  CString GetFileVersion(BOOL withBuild) override;
  int AskOpenPassword(const wchar_t* fileName, CWnd* parent, CString& password) override;

  // Small operations other parts of the program call.
  static BOOL IsUserAdmin();
  int RunElevated(LPCWSTR parameters, BOOL runIfAdmin);
  DEVMODEW* LockPrinterDevMode();  // the caller unlocks
  CString GetPrinterDeviceName();
  void SetAlwaysShowFloatBar(int on);
  int GetAlwaysShowFloatBar() const { return m_bAlwaysShowFloatBar; }
  // Returns the member itself, so the pointer stays valid as long as the application object and
  // must never be deleted by the caller.
  CFont* GetUIFont() { return &m_uiFont; }
  // Returns a reference to the member, so whatever a caller adds or removes changes the
  // application's own history.
  CViewHistoryList& GetViewHistory() { return m_viewHistory; }

  // Start-up and shutdown steps.
  int CheckSingleInstance();  // nonzero when this process must end
  void CreateUIFont();
  void LoadViewHistory();
  void SaveViewHistory();
  void SendStartupReport();

  afx_msg void OnAppAbout();
  afx_msg BOOL OnOpenRecentFile(UINT nID);

  // This only declares the class's message map; the entries tying the handlers above to messages
  // come from a matching BEGIN_MESSAGE_MAP block.
  DECLARE_MESSAGE_MAP()

 private:
  // The hub's lists: L0 tools, L1 modules, L2 page-event listeners, L3 page handlers, L4 view-event
  // listeners, L5 document-event listeners, L6 further listeners, L7 text-format sinks, L8
  // page-object handlers, L9 annotation handlers, L10 object-edit handlers, L11 signature-file
  // sinks, L12 unused.
  enum { kTools, kModules, kPageListeners, kPageHandlers, kViewListeners, kDocListeners, kExtraListeners,
         kTextFormatSinks, kPageObjectHandlers, kAnnotHandlers, kObjectEditHandlers, kSignatureSinks, kUnused,
         // kListCount follows the last list, so it equals 13 and sizes m_lists; a new list must go
         // before it to get its own array.
         kListCount };

  void CreateDefaultToolAndBaseHandler();
  void CreateModules();
  // Static, so it works only on the list it is given and touches no other state of the object.
  static void RemoveFirst(CPtrArray& list, void* entry);

  // Horizontal and vertical screen scale; 1.0 means unscaled until a value is set.
  float m_fScaleX = 1.0f;
  float m_fScaleY = 1.0f;
  CFont m_uiFont;
  // Stays null while no instance mutex has been made.
  HANDLE m_hInstanceMutex = nullptr;
  int m_bOtherInstance = 0;
  int m_nTranslateFlags = 0;
  // Starts at 1, which GetAlwaysShowFloatBar hands back as is.
  int m_bAlwaysShowFloatBar = 1;
  // One pointer array per hub list, indexed by the enum above (m_lists[kTools] and so on).
  // CPtrArray holds void pointers, so an entry comes back typed only through a cast.
  CPtrArray m_lists[kListCount];
  // Kept apart from m_pDefaultTool: the current tool may be any IQndEdt_Tool, while the default is
  // the concrete hand tool.
  IQndEdt_Tool* m_pCurrentTool = nullptr;
  CHandTool* m_pDefaultTool = nullptr;
  CBasePageHandler* m_pBasePageHandler = nullptr;
  CFontManager* m_pFontManager = nullptr;
  CWinThread* m_pStartupThread = nullptr;
  HANDLE m_hStartupCounted = nullptr;  // set by the report thread once the start is counted
  // Holds 29 per-annotation-type values and has no in-class initializer; a type number outside 0
  // to 28 used as an index would fall outside the array.
  int m_annotTypeValues[29];
  CViewHistoryList m_viewHistory;

  bool m_bCoreLoaded = false;
  bool m_bViewHistoryLoaded = false;
  bool m_bPreviewClassRegistered = false;
};

// The running application, or null before it exists.
CQuandorApp* QndGetApp();
