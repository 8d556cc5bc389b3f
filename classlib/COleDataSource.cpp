/*
 * Implements the data source. Formats and their global-memory blocks are kept in m_entries, and
 * two embedded COM objects expose them to the system. XDataObject answers GetData with a fresh
 * copy of a cached block and stores blocks that others pass to SetData in the same cache.
 * XDropSource decides when a drag ends, and DoDragDrop hands both objects to the system drag loop.
 * Both COM objects are created in the constructor and deleted in the destructor, after Empty has
 * freed every cached block.
 */
#include "classlib/COleDataSource.h"

#include <shlobj.h>

#include <cstring>

IMPLEMENT_DYNAMIC(COleDataSource, CCmdTarget)

namespace {
// Copies a global block into a new movable block of the same size. It returns nullptr only when
// that allocation fails.
HGLOBAL CopyGlobal(HGLOBAL h) {
  SIZE_T size = ::GlobalSize(h);
  HGLOBAL copy = ::GlobalAlloc(GMEM_MOVEABLE, size);
  if (copy == nullptr) return nullptr;
  void* src = ::GlobalLock(h);
  void* dst = ::GlobalLock(copy);
  if (src != nullptr && dst != nullptr) std::memcpy(dst, src, size);
  if (src != nullptr) ::GlobalUnlock(h);
  if (dst != nullptr) ::GlobalUnlock(copy);
  return copy;
}
}  // namespace

// The COM faces of the source live as long as the C++ object; their reference counts only serve
// the callers' bookkeeping.
class COleDataSource::XDataObject final : public IDataObject {
 public:
  explicit XDataObject(COleDataSource* owner) : m_owner(owner) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IDataObject) {
      *ppv = static_cast<IDataObject*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  // Release stops at 1 and deletes nothing; ~COleDataSource deletes the object.
  ULONG STDMETHODCALLTYPE Release() override { return m_refs > 1 ? --m_refs : 1; }

  // Each call hands out a new copy with no pUnkForRelease. The receiver frees it with
  // ReleaseStgMedium, and the cached block stays for later calls.
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* fe, STGMEDIUM* medium) override {
    const Entry* e = Find(fe);
    if (e == nullptr) return DV_E_FORMATETC;
    HGLOBAL copy = CopyGlobal(e->hGlobal);
    if (copy == nullptr) return E_OUTOFMEMORY;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = copy;
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* fe) override { return Find(fe) ? S_OK : DV_E_FORMATETC; }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC* fe, STGMEDIUM* medium, BOOL fRelease) override {
    // Other parties (the shell's drag image) may store their own blocks on the data.
    if (fe == nullptr || medium == nullptr || medium->tymed != TYMED_HGLOBAL || !(fe->tymed & TYMED_HGLOBAL)) {
      return E_NOTIMPL;
    }
    // With fRelease set, the source takes the caller's block itself; otherwise it stores a copy
    // and the caller keeps its own. A block for a format already cached replaces the old one,
    // which CacheGlobalData frees.
    HGLOBAL h = fRelease ? medium->hGlobal : CopyGlobal(medium->hGlobal);
    if (h == nullptr) return E_OUTOFMEMORY;
    m_owner->CacheGlobalData(fe->cfFormat, h);
    // The medium is consumed once its block is taken, so its release object is let go here.
    if (fRelease && medium->pUnkForRelease != nullptr) medium->pUnkForRelease->Release();
    return S_OK;
  }
  // Only the get direction is enumerated: one FORMATETC per cached format, for content, all
  // indices (-1) and global memory.
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** ppEnum) override {
    if (direction != DATADIR_GET) return E_NOTIMPL;
    std::vector<FORMATETC> formats;
    for (const Entry& e : m_owner->m_entries) formats.push_back({e.cf, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
    return ::SHCreateStdEnumFmtEtc(static_cast<UINT>(formats.size()), formats.data(), ppEnum);
  }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  // The request must allow TYMED_HGLOBAL and ask for content; it then matches on format alone, and
  // ptd and lindex are not checked. CacheGlobalData keeps one entry per format, so the first match
  // is the only one.
  const Entry* Find(const FORMATETC* fe) const {
    if (fe == nullptr || !(fe->tymed & TYMED_HGLOBAL) || fe->dwAspect != DVASPECT_CONTENT) return nullptr;
    for (const Entry& e : m_owner->m_entries) {
      if (e.cf == fe->cfFormat) return &e;
    }
    return nullptr;
  }
  COleDataSource* m_owner;
  ULONG m_refs = 1;
};

class COleDataSource::XDropSource final : public IDropSource {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IDropSource) {
      *ppv = static_cast<IDropSource*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override { return m_refs > 1 ? --m_refs : 1; }
  // Escape cancels. Letting go of both the left and right buttons drops. Otherwise the drag goes
  // on.
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL fEscapePressed, DWORD grfKeyState) override {
    if (fEscapePressed) return DRAGDROP_S_CANCEL;
    if (!(grfKeyState & (MK_LBUTTON | MK_RBUTTON))) return DRAGDROP_S_DROP;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

 private:
  ULONG m_refs = 1;
};

// Both COM objects are owned here, so a pointer from GetIDataObject is usable only while this
// source lives.
COleDataSource::COleDataSource() : m_pDataObject(new XDataObject(this)), m_pDropSource(new XDropSource) {}

COleDataSource::~COleDataSource() {
  Empty();
  delete m_pDataObject;
  delete m_pDropSource;
}

// An existing block of the same format is freed and replaced, so the list holds at most one entry
// per format. The source owns hGlobal from here on.
void COleDataSource::CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal) {
  for (Entry& e : m_entries) {
    if (e.cf == cfFormat) {
      ::GlobalFree(e.hGlobal);
      e.hGlobal = hGlobal;
      return;
    }
  }
  m_entries.push_back({cfFormat, hGlobal});
}

void COleDataSource::Empty() {
  for (Entry& e : m_entries) ::GlobalFree(e.hGlobal);
  m_entries.clear();
}

LPDATAOBJECT COleDataSource::GetIDataObject() { return m_pDataObject; }

// The system call blocks until the drag ends. Any result other than DRAGDROP_S_DROP, such as a
// cancel or a failure, yields DROPEFFECT_NONE even if effect was set.
DROPEFFECT COleDataSource::DoDragDrop(DWORD dwEffects) {
  DWORD effect = DROPEFFECT_NONE;
  HRESULT hr = ::DoDragDrop(m_pDataObject, m_pDropSource, dwEffects, &effect);
  return hr == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
}
