// Streams of the core: random-access input (IFX_FileRead), output (IFX_FileWrite), both faces
// of one file (IFX_FileStream) and growable memory streams (IFX_MemoryStream), with the
// functions that create them over files and memory.
//
// Ownership: streams are reference counted. Creation gives one reference, Retain adds one, and
// Release (on either face of an object) drops one; the last Release closes the file or frees
// the memory. Positions, sizes and offsets are 32-bit (files stay below 2 GiB).
#pragma once

#include "fxcrt/fx_string.h"

// Read access. A window (SetRange) restricts the stream to part of the file: positions, sizes
// and offsets are then relative to the window.
class IFX_FileRead {
 public:
  virtual void Release() = 0;
  virtual FX_BOOL IsEOF() = 0;
  virtual FX_FILESIZE GetPosition() = 0;
  // Reads at the current position and advances it; returns the bytes read.
  virtual size_t ReadBlock(void* buffer, size_t size) = 0;
  virtual FX_FILESIZE GetSize() = 0;
  // False (and nothing changes) when the window does not fit.
  virtual FX_BOOL SetRange(FX_FILESIZE offset, FX_FILESIZE size) = 0;
  virtual void ClearRange() = 0;
  // Reads exactly size bytes at offset; false when they are not all there.
  virtual FX_BOOL ReadBlock(void* buffer, FX_FILESIZE offset, size_t size) = 0;
  virtual IFX_FileRead* Retain() = 0;

 protected:
  virtual ~IFX_FileRead();
};

// Write access. The one-argument WriteBlock appends at GetSize.
class IFX_FileWrite {
 public:
  virtual void Release() = 0;
  virtual FX_BOOL WriteBlock(const void* data, size_t size);
  virtual FX_FILESIZE GetSize() = 0;
  virtual FX_BOOL Flush() = 0;
  virtual FX_BOOL WriteBlock(const void* data, FX_FILESIZE offset, size_t size) = 0;

 protected:
  virtual ~IFX_FileWrite();
};

// One object with both faces, sharing its reference count and state.
class IFX_FileStream : public IFX_FileRead, public IFX_FileWrite {
 public:
  void Release() override = 0;
  FX_FILESIZE GetSize() override = 0;
  using IFX_FileWrite::WriteBlock;

 protected:
  ~IFX_FileStream() override;
};

// A readable and writable stream in memory. A consecutive stream keeps its data in one block
// (GetBuffer gives it); otherwise the data grows in blocks of the growth size and never moves.
class IFX_MemoryStream : public IFX_FileStream {
 public:
  virtual FX_BOOL IsConsecutive() const = 0;
  virtual void EstimateSize(size_t initialSize, size_t growSize) = 0;
  // The first block, or null.
  virtual FX_LPBYTE GetBuffer() const = 0;
  // Consecutive streams only: the buffer becomes the only block (owned when bTakeOver).
  virtual void AttachBuffer(FX_LPBYTE buffer, size_t size, FX_BOOL bTakeOver = FALSE) = 0;
  // Consecutive streams only: forgets the blocks without freeing them; the stream is empty.
  virtual void DetachBuffer() = 0;

 protected:
  ~IFX_MemoryStream() override;
};

// Open modes of the file access.
#define FX_FILEMODE_ReadOnly 1  // read; the file must exist
#define FX_FILEMODE_Truncate 2  // read and write; created or truncated
#define FX_FILEMODE_CreateNew 4 // read and write; created, and the path must not exist yet
// any other mode: read and write; opened or created

// The platform seam under CFX_FileStream: one open file. The Windows build implements it over
// Win32 file handles, the native build over POSIX descriptors (FX_CreateFileAccess picks).
class IFX_FileAccess {
 public:
  virtual ~IFX_FileAccess();
  // False when a file is already open or the open fails (the object stays closed).
  virtual FX_BOOL Open(const CFX_WideStringView& path, FX_DWORD mode) = 0;
  virtual FX_BOOL Open(const CFX_ByteStringView& path, FX_DWORD mode) = 0;
  virtual void Close() = 0;
  // Destroys the object and frees it through the allocator (FX_Free without one).
  virtual void Release(IFX_MemoryAllocator* pAllocator) = 0;
  // 0 without a file or on error.
  virtual FX_FILESIZE GetSize() const = 0;
  // -1 without a file or on error.
  virtual FX_FILESIZE GetPosition() const = 0;
  virtual FX_FILESIZE SetPosition(FX_FILESIZE pos) = 0;
  // At the file pointer; the bytes transferred, 0 on error.
  virtual size_t Read(void* buffer, size_t size) = 0;
  virtual size_t Write(const void* buffer, size_t size) = 0;
  // 0 when pos is not below the size.
  virtual size_t ReadAt(void* buffer, size_t size, FX_FILESIZE pos) = 0;
  virtual size_t WriteAt(const void* buffer, size_t size, FX_FILESIZE pos) = 0;
  virtual FX_BOOL Flush() = 0;
  virtual FX_BOOL Truncate(FX_FILESIZE size) = 0;
};

// A closed file access of this platform, or null.
IFX_FileAccess* FX_CreateFileAccess(IFX_MemoryAllocator* pAllocator = nullptr);

// An existing file opened for reading; null when it cannot be opened.
IFX_FileRead* FX_CreateFileRead(const FX_CHAR* path, IFX_MemoryAllocator* pAllocator = nullptr);
IFX_FileRead* FX_CreateFileReadW(const FX_WCHAR* path, IFX_MemoryAllocator* pAllocator = nullptr);
IFX_FileRead* FX_CreateFileReadW(const wchar_t* path, IFX_MemoryAllocator* pAllocator = nullptr);
// The file created (or truncated) for reading and writing; null on failure.
IFX_FileWrite* FX_CreateFileWrite(const FX_CHAR* path, IFX_MemoryAllocator* pAllocator = nullptr);
IFX_FileWrite* FX_CreateFileWriteW(const FX_WCHAR* path,
                                   IFX_MemoryAllocator* pAllocator = nullptr);
IFX_FileWrite* FX_CreateFileWriteW(const wchar_t* path, IFX_MemoryAllocator* pAllocator = nullptr);

// An empty growable memory stream that owns its blocks; null when out of memory.
IFX_MemoryStream* FX_CreateMemoryStream(FX_BOOL bConsecutive = FALSE,
                                        IFX_MemoryAllocator* pAllocator = nullptr);
// A consecutive stream whose one block is the buffer (size bytes of data, position 0); it
// frees the buffer only when bTakeOver.
IFX_MemoryStream* FX_CreateMemoryStreamOverBuffer(FX_LPBYTE buffer, size_t size,
                                                  FX_BOOL bTakeOver = FALSE,
                                                  IFX_MemoryAllocator* pAllocator = nullptr);

// A file that did not exist before, created for reading and writing; null when the path exists or
// cannot be created.
IFX_FileWrite* FX_CreateNewFileW(const CFX_WideStringView& path, IFX_MemoryAllocator* pAllocator = nullptr);
// A new file with a unique name in the folder of target, created exclusively (an existing file is
// never reused); its path goes to tempPath. Null when no such file can be created.
IFX_FileWrite* FX_CreateTempFileBeside(const CFX_WideStringView& target, CFX_WideString& tempPath,
                                       IFX_MemoryAllocator* pAllocator = nullptr);

// File-system operations of the platform (fx_file_ops_win.cpp, fx_file_ops_posix.cpp).
// Renames from to to, replacing an existing to; false when it cannot.
FX_BOOL FX_File_Replace(const CFX_WideStringView& from, const CFX_WideStringView& to);
FX_BOOL FX_File_Delete(const CFX_WideStringView& path);
// Whether both paths name one existing file, however each is spelt (links included).
FX_BOOL FX_File_IsSame(const CFX_WideStringView& a, const CFX_WideStringView& b);
