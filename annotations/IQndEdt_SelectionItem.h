// An item of a document's selection: one annotation, page object, bookmark, ... with the page that
// shows it. GetKindName names the kind of object, which is also the page handler that found it
// ("Annot" for annotations); GetHandlerName names the object-edit handler that edits it
// ("Annot_Ellipse", "ImgObj", ...). Items are compared by GetObject.
//
// Other names in use: GetKindName is also called GetHandlerName where it means the page handler,
// GetHandlerName also GetKindName where it means the edit handler, GetObject GetCoreObject,
// GetObjectType GetKind, GetViewPage GetPage.
#pragma once
#include "classlib/CString.h"

class IQndEdt_ViewPage;

class IQndEdt_SelectionItem {
 public:
  virtual void Release() = 0;
  virtual CString& GetKindName(CString& name) = 0;
  virtual void* GetObject() = 0;
  virtual int GetObjectType() = 0;
  virtual CString& GetHandlerName(CString& name) = 0;
  virtual IQndEdt_SelectionItem* Clone() = 0;  // a new item owned by the caller
  virtual IQndEdt_ViewPage* GetViewPage() = 0;

 protected:
  ~IQndEdt_SelectionItem() = default;  // items are destroyed through Release
};
