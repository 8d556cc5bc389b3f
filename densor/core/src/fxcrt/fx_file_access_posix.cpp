// File access of the native build over POSIX descriptors. Wide paths are UTF-16 and are opened
// as UTF-8; 8-bit paths are used as they are.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "fxcrt/fx_basic.h"

namespace {

// Each instance wraps at most one descriptor; m_fd is -1 whenever no file is open, and every
// method checks it before touching the descriptor.
class CFX_PosixFileAccess final : public IFX_FileAccess {
 public:
  CFX_PosixFileAccess() : m_fd(-1) {}
  ~CFX_PosixFileAccess() override { Close(); }

  // The UTF-8 temporary lives until the end of the full expression, so the view passed on stays
  // valid for the whole call.
  FX_BOOL Open(const CFX_WideStringView& path, FX_DWORD mode) override {
    return Open(CFX_WideString(path).UTF8Encode().AsView(), mode);
  }
  FX_BOOL Open(const CFX_ByteStringView& path, FX_DWORD mode) override {
    // A second Open on an instance that already holds a file fails and leaves the open file alone.
    if (m_fd >= 0 || path.IsEmpty()) return FALSE;
    CFX_ByteString name(path);
    // Searching for a zero unit stops at the terminator when none is embedded, so a result below
    // the length means the path holds a zero byte that would cut the C string short.
    if (name.Find(FX_CHAR(0)) < name.GetLength()) return FALSE;  // embedded zero byte
    // Any mode other than the three named ones opens read-write and creates the file when it is
    // missing; O_EXCL makes CreateNew fail when the name exists.
    int flags = mode == FX_FILEMODE_ReadOnly    ? O_RDONLY
                : mode == FX_FILEMODE_Truncate  ? O_RDWR | O_CREAT | O_TRUNC
                : mode == FX_FILEMODE_CreateNew ? O_RDWR | O_CREAT | O_EXCL
                                                : O_RDWR | O_CREAT;
    // O_CLOEXEC keeps the descriptor out of child processes; 0666 is reduced by the process umask.
    int fd = ::open(name.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) return FALSE;
    struct stat st;
    // Sizes and offsets are 32-bit: larger files and directories are refused.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > FX_MAX_BLOCK_SIZE) {
      ::close(fd);
      return FALSE;
    }
    m_fd = fd;
    // A file we only read keeps its size: parsing asks for it on every read.
    m_nReadOnlySize = mode == FX_FILEMODE_ReadOnly ? static_cast<FX_FILESIZE>(st.st_size) : -1;
    return TRUE;
  }
  void Close() override {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_nReadOnlySize = -1;
  }
  // The object must have come from FX_CreateFileAccess with this same allocator.
  void Release(IFX_MemoryAllocator* pAllocator) override {
    this->~CFX_PosixFileAccess();
    FX_AllocatorFree(pAllocator, this);
  }
  FX_FILESIZE GetSize() const override {
    if (m_nReadOnlySize >= 0) return m_nReadOnlySize;
    struct stat st;
    // A closed file, a failed fstat or an oversized file all report 0.
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || st.st_size > FX_MAX_BLOCK_SIZE) return 0;
    return static_cast<FX_FILESIZE>(st.st_size);
  }
  FX_FILESIZE GetPosition() const override {
    if (m_fd < 0) return -1;
    off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
    // -1 covers a closed file, a failed lseek and a position beyond the 32-bit limit.
    return pos < 0 || pos > FX_MAX_BLOCK_SIZE ? -1 : static_cast<FX_FILESIZE>(pos);
  }
  FX_FILESIZE SetPosition(FX_FILESIZE pos) override {
    if (m_fd < 0 || pos < 0) return -1;
    off_t result = ::lseek(m_fd, pos, SEEK_SET);
    return result < 0 ? -1 : static_cast<FX_FILESIZE>(result);
  }
  size_t Read(void* buffer, size_t size) override {
    if (m_fd < 0) return 0;
    size_t done = 0;
    // The loop retries reads cut short by a signal and stops at end of file or on an error, so the
    // count can be short.
    while (done < size) {
      ssize_t n = ::read(m_fd, static_cast<FX_LPBYTE>(buffer) + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    return done;
  }
  size_t Write(const void* buffer, size_t size) override {
    if (m_fd < 0) return 0;
    size_t done = 0;
    while (done < size) {
      ssize_t n = ::write(m_fd, static_cast<FX_LPCBYTE>(buffer) + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    return done;
  }
  size_t ReadAt(void* buffer, size_t size, FX_FILESIZE pos) override {
    // Reading at or past the end reads nothing.
    if (m_fd < 0 || pos < 0) return 0;
    if (SetPosition(pos) < 0) return 0;
    return Read(buffer, size);
  }
  size_t WriteAt(const void* buffer, size_t size, FX_FILESIZE pos) override {
    if (SetPosition(pos) < 0) return 0;
    return Write(buffer, size);
  }
  FX_BOOL Flush() override { return m_fd >= 0 && ::fsync(m_fd) == 0; }
  FX_BOOL Truncate(FX_FILESIZE size) override {
    // The position moves to the new end first, so later writes continue from there.
    if (SetPosition(size) < 0) return FALSE;
    return ::ftruncate(m_fd, size) == 0;
  }

 private:
  int m_fd;
  FX_FILESIZE m_nReadOnlySize = -1;
};

}  // namespace

// Returns null when the allocator fails; the object is built in place and must be freed with
// Release and the same allocator.
IFX_FileAccess* FX_CreateFileAccess(IFX_MemoryAllocator* pAllocator) {
  void* mem = FX_AllocatorAlloc(pAllocator, sizeof(CFX_PosixFileAccess));
  return mem ? new (mem) CFX_PosixFileAccess() : nullptr;
}
