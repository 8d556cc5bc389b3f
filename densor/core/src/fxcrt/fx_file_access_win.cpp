// File access of the Windows build over Win32 file handles. Other readers and writers may share
// the file; sizes and offsets are 32-bit, so files of 2 GiB or more are refused.
#include <windows.h>

#include "fxcrt/fx_basic.h"

namespace {

// m_hFile is null when closed; INVALID_HANDLE_VALUE is never stored because Adopt refuses it.
class CFX_Win32FileAccess final : public IFX_FileAccess {
 public:
  CFX_Win32FileAccess() : m_hFile(nullptr) {}
  ~CFX_Win32FileAccess() override { Close(); }

  FX_BOOL Open(const CFX_WideStringView& path, FX_DWORD mode) override {
    if (m_hFile || path.IsEmpty()) return FALSE;
    CFX_WideString name(path);
    // The UTF-16 buffer is passed to the wide API as is; the sharing flags let other openers read
    // and write but not delete or rename.
    HANDLE h = CreateFileW(reinterpret_cast<LPCWSTR>(name.c_str()), Access(mode),
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, Disposition(mode),
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    return Adopt(h, mode);
  }
  FX_BOOL Open(const CFX_ByteStringView& path, FX_DWORD mode) override {
    if (m_hFile || path.IsEmpty()) return FALSE;
    CFX_ByteString name(path);
    // The ANSI API reads the path in the system's ANSI code page.
    HANDLE h = CreateFileA(name.c_str(), Access(mode), FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           Disposition(mode), FILE_ATTRIBUTE_NORMAL, nullptr);
    return Adopt(h, mode);
  }
  void Close() override {
    if (m_hFile) CloseHandle(m_hFile);
    m_hFile = nullptr;
    m_nReadOnlySize = -1;
  }
  void Release(IFX_MemoryAllocator* pAllocator) override {
    this->~CFX_Win32FileAccess();
    FX_AllocatorFree(pAllocator, this);
  }
  FX_FILESIZE GetSize() const override {
    if (m_nReadOnlySize >= 0) return m_nReadOnlySize;
    LARGE_INTEGER size;
    // A closed handle, a failed query or an oversized file all report 0.
    if (!m_hFile || !GetFileSizeEx(m_hFile, &size) || size.QuadPart > FX_MAX_BLOCK_SIZE) return 0;
    return static_cast<FX_FILESIZE>(size.QuadPart);
  }
  FX_FILESIZE GetPosition() const override {
    if (!m_hFile) return -1;
    LARGE_INTEGER zero, pos;
    zero.QuadPart = 0;
    // A zero move relative to FILE_CURRENT only reports the position; -1 covers failure and
    // positions above the limit.
    if (!SetFilePointerEx(m_hFile, zero, &pos, FILE_CURRENT) || pos.QuadPart > FX_MAX_BLOCK_SIZE)
      return -1;
    return static_cast<FX_FILESIZE>(pos.QuadPart);
  }
  FX_FILESIZE SetPosition(FX_FILESIZE pos) override {
    if (!m_hFile || pos < 0) return -1;
    LARGE_INTEGER to, result;
    to.QuadPart = pos;
    // The pointer may be set past the end of the file; the reported value is the new position.
    if (!SetFilePointerEx(m_hFile, to, &result, FILE_BEGIN)) return -1;
    return static_cast<FX_FILESIZE>(result.QuadPart);
  }
  size_t Read(void* buffer, size_t size) override {
    // The size cap keeps the cast to DWORD from cutting the count; one ReadFile call may return
    // fewer bytes, and a failed call reports 0.
    if (!m_hFile || size > FX_MAX_BLOCK_SIZE) return 0;
    DWORD done = 0;
    if (!ReadFile(m_hFile, buffer, static_cast<DWORD>(size), &done, nullptr)) return 0;
    return done;
  }
  size_t Write(const void* buffer, size_t size) override {
    // As with Read, one WriteFile call is made and a failure reports 0 even if some bytes were
    // written.
    if (!m_hFile || size > FX_MAX_BLOCK_SIZE) return 0;
    DWORD done = 0;
    if (!WriteFile(m_hFile, buffer, static_cast<DWORD>(size), &done, nullptr)) return 0;
    return done;
  }
  size_t ReadAt(void* buffer, size_t size, FX_FILESIZE pos) override {
    // Reading at or past the end reads nothing.
    if (!m_hFile || pos < 0) return 0;
    if (SetPosition(pos) < 0) return 0;
    return Read(buffer, size);
  }
  size_t WriteAt(const void* buffer, size_t size, FX_FILESIZE pos) override {
    if (SetPosition(pos) < 0) return 0;
    return Write(buffer, size);
  }
  FX_BOOL Flush() override { return m_hFile && FlushFileBuffers(m_hFile); }
  FX_BOOL Truncate(FX_FILESIZE size) override {
    if (SetPosition(size) < 0) return FALSE;
    // SetEndOfFile cuts at the current file pointer, which is why the position is set first.
    return SetEndOfFile(m_hFile) != 0;
  }

 private:
  // Only ReadOnly opens without write access; every other mode asks for both.
  static DWORD Access(FX_DWORD mode) {
    return mode == FX_FILEMODE_ReadOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  }
  // ReadOnly needs an existing file, Truncate creates or empties, CreateNew fails on an existing
  // name, and any other mode opens or creates.
  static DWORD Disposition(FX_DWORD mode) {
    return mode == FX_FILEMODE_ReadOnly    ? OPEN_EXISTING
           : mode == FX_FILEMODE_Truncate  ? CREATE_ALWAYS
           : mode == FX_FILEMODE_CreateNew ? CREATE_NEW
                                           : OPEN_ALWAYS;
  }
  // Takes ownership of h: on a size failure or an oversized file the handle is closed here, so the
  // caller never closes it.
  FX_BOOL Adopt(HANDLE h, FX_DWORD mode) {
    if (h == INVALID_HANDLE_VALUE) return FALSE;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(h, &size) || size.QuadPart > FX_MAX_BLOCK_SIZE) {
      CloseHandle(h);
      return FALSE;
    }
    m_hFile = h;
    // A file we only read keeps its size: parsing asks for it on every read.
    m_nReadOnlySize = mode == FX_FILEMODE_ReadOnly ? static_cast<FX_FILESIZE>(size.QuadPart) : -1;
    return TRUE;
  }

  HANDLE m_hFile;
  FX_FILESIZE m_nReadOnlySize = -1;
};

}  // namespace

IFX_FileAccess* FX_CreateFileAccess(IFX_MemoryAllocator* pAllocator) {
  void* mem = FX_AllocatorAlloc(pAllocator, sizeof(CFX_Win32FileAccess));
  return mem ? new (mem) CFX_Win32FileAccess() : nullptr;
}
