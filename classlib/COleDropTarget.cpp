/*
 * Adapts the system's IDropTarget calls to the owner's virtual handlers. XDropTarget finds the
 * registered window, converts screen points to client coordinates, and keeps the dragged data in
 * the owner's m_dataObject from DragEnter until DragLeave or Drop. The effect last answered by
 * OnDragEnter or OnDragOver is stored in m_lastEffect and reused as the effect of the drop.
 * Register must have stored the window handle; until then DragEnter, DragOver and Drop fail with
 * E_UNEXPECTED.
 */
#include "classlib/COleDropTarget.h"

#include "classlib/CWnd.h"

IMPLEMENT_DYNAMIC(COleDropTarget, CCmdTarget)

class COleDropTarget::XDropTarget final : public IDropTarget {
 public:
  explicit XDropTarget(COleDropTarget* owner) : m_owner(owner) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IDropTarget) {
      *ppv = static_cast<IDropTarget*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // The object lives as long as its C++ owner; the count only serves the system's bookkeeping.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override { return m_refs > 1 ? --m_refs : 1; }

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override {
    CWnd* pWnd = Window();
    if (pWnd == nullptr) return E_UNEXPECTED;
    // This AddRef pairs with the Release that m_dataObject makes because it is attached with
    // auto-release, so the system's own reference is left intact.
    data->AddRef();
    m_owner->m_dataObject.Attach(data, TRUE);
    m_owner->m_lastEffect = m_owner->OnDragEnter(pWnd, &m_owner->m_dataObject, keys, ClientPoint(pt));
    *effect = m_owner->m_lastEffect;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL pt, DWORD* effect) override {
    CWnd* pWnd = Window();
    if (pWnd == nullptr) return E_UNEXPECTED;
    m_owner->m_lastEffect = m_owner->OnDragOver(pWnd, &m_owner->m_dataObject, keys, ClientPoint(pt));
    *effect = m_owner->m_lastEffect;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    CWnd* pWnd = Window();
    if (pWnd != nullptr) m_owner->OnDragLeave(pWnd);
    m_owner->m_dataObject.Release();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL pt, DWORD* effect) override {
    CWnd* pWnd = Window();
    if (pWnd == nullptr) return E_UNEXPECTED;
    data->AddRef();
    m_owner->m_dataObject.Attach(data, TRUE);
    // The drop uses the effect last answered during the drag, minus the scroll bit, rather than
    // one worked out from the key state given to Drop. For example, DROPEFFECT_COPY |
    // DROPEFFECT_SCROLL becomes DROPEFFECT_COPY. The data is released right after OnDrop, so a
    // handler must not keep the COleDataObject pointer.
    DROPEFFECT dropEffect = m_owner->m_lastEffect & ~DROPEFFECT_SCROLL;
    BOOL taken = m_owner->OnDrop(pWnd, &m_owner->m_dataObject, dropEffect, ClientPoint(pt));
    m_owner->m_dataObject.Release();
    *effect = taken ? dropEffect : DROPEFFECT_NONE;
    return S_OK;
  }

 private:
  // Gives nullptr before Register and after Revoke.
  CWnd* Window() const { return m_owner->m_hWnd ? CWnd::FromHandle(m_owner->m_hWnd) : nullptr; }
  CPoint ClientPoint(POINTL pt) const {
    POINT p = {pt.x, pt.y};
    ::ScreenToClient(m_owner->m_hWnd, &p);
    return CPoint(p);
  }
  COleDropTarget* m_owner;
  ULONG m_refs = 1;
};

COleDropTarget::COleDropTarget() : m_pDropTarget(new XDropTarget(this)) {}

COleDropTarget::~COleDropTarget() {
  Revoke();
  delete m_pDropTarget;
}

BOOL COleDropTarget::Register(CWnd* pWnd) {
  // Fails for a null window, for a window without a handle, or when this target is already
  // registered. Call Revoke first to move it to another window.
  if (pWnd == nullptr || pWnd->m_hWnd == nullptr || m_hWnd != nullptr) return FALSE;
  if (FAILED(::RegisterDragDrop(pWnd->m_hWnd, m_pDropTarget))) return FALSE;
  m_hWnd = pWnd->m_hWnd;
  return TRUE;
}

// Does nothing when not registered, so the destructor may run after an explicit Revoke.
void COleDropTarget::Revoke() {
  if (m_hWnd == nullptr) return;
  ::RevokeDragDrop(m_hWnd);
  m_hWnd = nullptr;
}

// These defaults refuse every drop; a subclass overrides them.
DROPEFFECT COleDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
void COleDropTarget::OnDragLeave(CWnd*) {}
BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) { return FALSE; }
