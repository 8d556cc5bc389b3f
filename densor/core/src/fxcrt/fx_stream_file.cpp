// CFX_FileStream: both stream faces over one platform file access, and the file creation
// functions.
#include "fxcrt/fx_basic.h"

// Out of line so that the vtables of the interfaces are emitted once, here.
IFX_FileRead::~IFX_FileRead() {}
IFX_FileWrite::~IFX_FileWrite() {}
IFX_FileStream::~IFX_FileStream() {}
IFX_MemoryStream::~IFX_MemoryStream() {}
IFX_FileAccess::~IFX_FileAccess() {}

// The two-argument form appends: it writes at the current size.
FX_BOOL IFX_FileWrite::WriteBlock(const void* data, size_t size) {
  return WriteBlock(data, GetSize(), size);
}

namespace {

// A reference-counted stream that owns its file access; an optional window (SetRange) makes
// offsets and the size relative to a slice of the file.
class CFX_FileStream final : public IFX_FileStream {
 public:
  // Starts with one reference and takes ownership of pFile, which must come from the same
  // allocator.
  CFX_FileStream(IFX_FileAccess* pFile, IFX_MemoryAllocator* pAllocator)
      : m_pAllocator(pAllocator),
        m_pFile(pFile),
        m_dwCount(1),
        m_bUseRange(FALSE),
        m_nOffset(0),
        m_nSize(0) {}
  ~CFX_FileStream() override { m_pFile->Release(m_pAllocator); }

  // The allocator is copied out first because the destructor ends the member's lifetime.
  void Release() override {
    if (--m_dwCount > 0) return;
    IFX_MemoryAllocator* pAllocator = m_pAllocator;
    this->~CFX_FileStream();
    FX_AllocatorFree(pAllocator, this);
  }
  IFX_FileRead* Retain() override {
    m_dwCount++;
    return this;
  }
  FX_BOOL IsEOF() override { return GetPosition() >= GetSize(); }
  // With a window set, the file's absolute position is shifted to be relative to the window start.
  FX_FILESIZE GetPosition() override {
    FX_FILESIZE pos = m_pFile->GetPosition();
    return m_bUseRange ? pos - m_nOffset : pos;
  }
  FX_FILESIZE GetSize() override { return m_bUseRange ? m_nSize : m_pFile->GetSize(); }
  FX_BOOL SetRange(FX_FILESIZE offset, FX_FILESIZE size) override {
    // Comparing offset with size minus size avoids overflowing offset plus size; the window must
    // lie inside the file.
    if (offset < 0 || size < 0 || offset > m_pFile->GetSize() - size) return FALSE;
    m_nOffset = offset;
    m_nSize = size;
    m_bUseRange = TRUE;
    // Moving to the window start makes the next sequential ReadBlock begin there.
    m_pFile->SetPosition(offset);
    return TRUE;
  }
  // The file position stays where it is and is reported as absolute from now on.
  void ClearRange() override { m_bUseRange = FALSE; }

  size_t ReadBlock(void* buffer, size_t size) override {
    if (m_bUseRange) {
      // Sequential reads stop at the window end: window at 100 of size 50 and the file at 130
      // leaves 20, so a 64-byte read is cut to 20.
      FX_FILESIZE left = m_nOffset + m_nSize - m_pFile->GetPosition();
      if (left <= 0) return 0;
      if (size > static_cast<size_t>(left)) size = static_cast<size_t>(left);
    }
    return m_pFile->Read(buffer, size);
  }
  // Succeeds only when every byte asked for lies in the stream (or its window) and was read.
  FX_BOOL ReadBlock(void* buffer, FX_FILESIZE offset, size_t size) override {
    if (!buffer || size == 0 || offset < 0) return FALSE;
    FX_FILESIZE limit = GetSize();
    if (offset > limit || size > static_cast<size_t>(limit - offset)) return FALSE;
    // The window-relative offset becomes absolute only after the bounds check.
    if (m_bUseRange) offset += m_nOffset;
    return m_pFile->ReadAt(buffer, size, offset) == size;
  }

  using IFX_FileStream::WriteBlock;
  FX_BOOL WriteBlock(const void* data, FX_FILESIZE offset, size_t size) override {
    if (!data || size == 0 || offset < 0) return FALSE;
    // The window only shifts the offset; writes are not limited to its size.
    if (m_bUseRange) offset += m_nOffset;
    // This keeps offset plus size within FX_MAX_BLOCK_SIZE.
    if (size > static_cast<size_t>(FX_MAX_BLOCK_SIZE - offset)) return FALSE;
    return m_pFile->WriteAt(data, size, offset) == size;
  }
  FX_BOOL Flush() override { return m_pFile->Flush(); }

 private:
  IFX_MemoryAllocator* m_pAllocator;
  IFX_FileAccess* m_pFile;
  // Count of holders; Retain increments it, and the last Release destroys the stream.
  FX_INT32 m_dwCount;
  // When set, m_nOffset and m_nSize give the window's absolute start and length.
  FX_BOOL m_bUseRange;
  FX_FILESIZE m_nOffset;
  FX_FILESIZE m_nSize;
};

// On every failure the file access is released, so nothing is left open; success returns a stream
// holding one reference.
template <typename Path>
CFX_FileStream* OpenStream(const Path& path, FX_DWORD mode, IFX_MemoryAllocator* pAllocator) {
  IFX_FileAccess* pFile = FX_CreateFileAccess(pAllocator);
  if (!pFile) return nullptr;
  if (!pFile->Open(path, mode)) {
    pFile->Release(pAllocator);
    return nullptr;
  }
  void* mem = FX_AllocatorAlloc(pAllocator, sizeof(CFX_FileStream));
  if (!mem) {
    pFile->Release(pAllocator);
    return nullptr;
  }
  return new (mem) CFX_FileStream(pFile, pAllocator);
}

}  // namespace

IFX_FileRead* FX_CreateFileRead(const FX_CHAR* path, IFX_MemoryAllocator* pAllocator) {
  if (!path) return nullptr;
  return OpenStream(CFX_ByteStringView(path), FX_FILEMODE_ReadOnly, pAllocator);
}

IFX_FileRead* FX_CreateFileReadW(const FX_WCHAR* path, IFX_MemoryAllocator* pAllocator) {
  if (!path) return nullptr;
  return OpenStream(CFX_WideStringView(path), FX_FILEMODE_ReadOnly, pAllocator);
}

// The platform wchar_t text is converted to the library's wide string before opening.
IFX_FileRead* FX_CreateFileReadW(const wchar_t* path, IFX_MemoryAllocator* pAllocator) {
  if (!path) return nullptr;
  CFX_WideString wide = CFX_WideString::FromWChar(path);
  return OpenStream(wide.AsView(), FX_FILEMODE_ReadOnly, pAllocator);
}

// Truncate mode creates the file or empties an existing one.
IFX_FileWrite* FX_CreateFileWrite(const FX_CHAR* path, IFX_MemoryAllocator* pAllocator) {
  if (!path) return nullptr;
  return OpenStream(CFX_ByteStringView(path), FX_FILEMODE_Truncate, pAllocator);
}

IFX_FileWrite* FX_CreateFileWriteW(const FX_WCHAR* path, IFX_MemoryAllocator* pAllocator) {
  if (!path) return nullptr;
  return OpenStream(CFX_WideStringView(path), FX_FILEMODE_Truncate, pAllocator);
}

IFX_FileWrite* FX_CreateFileWriteW(const wchar_t* path, IFX_MemoryAllocator* pAllocator) {
  if (!path) return nullptr;
  CFX_WideString wide = CFX_WideString::FromWChar(path);
  return OpenStream(wide.AsView(), FX_FILEMODE_Truncate, pAllocator);
}

// CreateNew mode fails when the name already exists.
IFX_FileWrite* FX_CreateNewFileW(const CFX_WideStringView& path, IFX_MemoryAllocator* pAllocator) {
  return OpenStream(path, FX_FILEMODE_CreateNew, pAllocator);
}

IFX_FileWrite* FX_CreateTempFileBeside(const CFX_WideStringView& target, CFX_WideString& tempPath,
                                       IFX_MemoryAllocator* pAllocator) {
  // The folder part keeps its separator ("/", and under Windows "\\" and a drive's ":").
  FX_STRSIZE folderLen = target.GetLength();
  // Scans back to the last separator: "/a/b.pdf" gives a length of 3 and the folder "/a/"; with no
  // separator the folder is empty and the name is relative.
  while (folderLen > 0) {
    FX_WCHAR ch = target[folderLen - 1];
#ifdef _WIN32
    if (ch == '\\' || ch == ':') break;
#endif
    if (ch == '/') break;
    --folderLen;
  }
  CFX_WideString folder(target.Mid(0, folderLen));
  // Names differ between calls and processes; a name that exists is never opened, only skipped.
  static FX_DWORD s_Counter = 0;
  // The seed mixes the call counter with two addresses.
  FX_DWORD seed = ++s_Counter * 2654435761u ^
                  static_cast<FX_DWORD>(reinterpret_cast<FX_UINTPTR>(&folder)) ^
                  static_cast<FX_DWORD>(reinterpret_cast<FX_UINTPTR>(&s_Counter) >> 4);
  void* random = FX_Random_Create(seed);
  if (!random) return nullptr;
  IFX_FileWrite* pFile = nullptr;
  // Up to 64 names are tried; any open failure, not only an existing name, moves on to the next
  // name.
  for (int attempt = 0; attempt < 64 && !pFile; ++attempt) {
    FX_CHAR name[32];
    // The random value is written as capital hexadecimal digits.
    FX_STRSIZE len = FX_IntToString(name, static_cast<FX_INT32>(FX_Random_Next(random)),
                                    FXFORMAT_HEX | FXFORMAT_CAPITAL);
    // Each candidate is the folder, then "~densor", the hex digits and ".tmp".
    CFX_WideString candidate = folder + CFX_WideString(u"~densor");
    for (FX_STRSIZE i = 0; i < len; ++i) candidate += static_cast<FX_WCHAR>(name[i]);
    candidate += u".tmp";
    pFile = FX_CreateNewFileW(candidate.AsView(), pAllocator);
    // tempPath is changed only when a file was created.
    if (pFile) tempPath = candidate;
  }
  // The generator is destroyed whether or not a file was made.
  FX_Random_Destroy(random);
  return pFile;
}
