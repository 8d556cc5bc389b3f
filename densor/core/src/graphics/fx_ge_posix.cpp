// The native platform part of the graphics module: a system font source over font folders.
//
// Font files are read directly: the sfnt table directory, the 'name' table for the family, and
// the 'OS/2' table for weight, slant and the code pages (which give the Windows charsets a face
// is enumerated under, as GDI would). A font handle is a small record {face, charset}.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "graphics/fx_fontsource.h"
#include "graphics/fx_ge.h"

namespace {

const FX_DWORD kTagTtcf = 0x74746366;
const FX_DWORD kTagName = 0x6e616d65;
const FX_DWORD kTagOS2 = 0x4f532f32;
const FX_DWORD kTagCmap = 0x636d6170;
// Subfolders deeper than this are not scanned (a guard against link loops).
const int kMaxFolderDepth = 8;
// Files larger than this are not fonts worth loading.
const FX_DWORD kMaxFontFileSize = 0x7fff0000;

// Windows charsets of the OS/2 code-page bits 0 to 31.
const struct {
  int m_Bit;
  int m_Charset;
} kCodePageBits[] = {
    {0, 0},    {1, 238},  {2, 204},  {3, 161},  {4, 162},  {5, 177},  {6, 178},  {7, 186},
    {8, 163},  {16, 222}, {17, 128}, {18, 134}, {19, 129}, {20, 136}, {21, 130}, {31, 2},
};

struct FontHandle {
  int m_Face;
  int m_Charset;
};

// Font files are read in a few reads at known offsets, without stream buffering: a scan reads
// the headers of every installed font.
bool ReadAt(int fd, FX_DWORD offset, void* buffer, size_t size) {
  FX_LPBYTE p = static_cast<FX_LPBYTE>(buffer);
  off_t at = static_cast<off_t>(offset);
  while (size > 0) {
    ssize_t n = pread(fd, p, size, at);
    if (n <= 0) return false;
    p += n;
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The file open for reading (-1 when it cannot be), and its size.
int OpenFile(const CFX_ByteString& path, FX_DWORD* size) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
                  static_cast<uint64_t>(st.st_size) > kMaxFontFileSize)) {
    close(fd);
    fd = -1;
  }
  *size = fd >= 0 ? static_cast<FX_DWORD>(st.st_size) : 0;
  return fd;
}

FX_DWORD GetU32(const FX_BYTE* p) {
  return FXDWORD_GET_MSBFIRST(p);
}
FX_DWORD GetU16(const FX_BYTE* p) {
  return FXWORD_GET_MSBFIRST(p);
}

// UTF-16BE text as UTF-8.
CFX_ByteString Utf16BeToUtf8(const FX_BYTE* p, FX_DWORD bytes) {
  CFX_ByteString out;
  for (FX_DWORD i = 0; i + 1 < bytes; i += 2) {
    FX_DWORD c = GetU16(p + i);
    if (c < 0x80) {
      out += static_cast<FX_CHAR>(c);
    } else if (c < 0x800) {
      out += static_cast<FX_CHAR>(0xc0 | (c >> 6));
      out += static_cast<FX_CHAR>(0x80 | (c & 0x3f));
    } else {
      out += static_cast<FX_CHAR>(0xe0 | (c >> 12));
      out += static_cast<FX_CHAR>(0x80 | ((c >> 6) & 0x3f));
      out += static_cast<FX_CHAR>(0x80 | (c & 0x3f));
    }
  }
  return out;
}

// The family name (id 1): Windows English, else any Windows language, else Macintosh Roman.
CFX_ByteString FamilyFromNameTable(const FX_BYTE* table, FX_DWORD size) {
  if (size < 6) return CFX_ByteString();
  FX_DWORD count = GetU16(table + 2), strings = GetU16(table + 4);
  int best = -1, bestRank = 0;
  for (FX_DWORD i = 0; i < count && 6 + i * 12 + 12 <= size; i++) {
    const FX_BYTE* rec = table + 6 + i * 12;
    if (GetU16(rec + 6) != 1) continue;
    FX_DWORD platform = GetU16(rec), language = GetU16(rec + 4);
    int rank = platform == 3 ? (language == 0x409 ? 3 : 2) : (platform == 1 && GetU16(rec + 2) == 0 ? 1 : 0);
    if (rank > bestRank) {
      bestRank = rank;
      best = static_cast<int>(i);
    }
  }
  if (best < 0) return CFX_ByteString();
  const FX_BYTE* rec = table + 6 + best * 12;
  FX_DWORD length = GetU16(rec + 8), offset = strings + GetU16(rec + 10);
  if (offset > size || length > size - offset) return CFX_ByteString();
  if (bestRank >= 2) return Utf16BeToUtf8(table + offset, length);
  return CFX_ByteString(table + offset, static_cast<FX_STRSIZE>(length));
}

// A name a font file of the scan has (TrueType and OpenType files and collections).
bool IsFontFileName(const FX_CHAR* name) {
  size_t length = FXSYS_strlen(name);
  if (length < 4) return false;
  FX_CHAR ext[5];
  for (int i = 0; i < 4; i++) {
    FX_CHAR c = name[length - 4 + i];
    ext[i] = c >= 'A' && c <= 'Z' ? static_cast<FX_CHAR>(c - 'A' + 'a') : c;
  }
  ext[4] = 0;
  return !FXSYS_strcmp(ext, ".ttf") || !FXSYS_strcmp(ext, ".otf") || !FXSYS_strcmp(ext, ".ttc") ||
         !FXSYS_strcmp(ext, ".otc");
}

// The entries of a folder the scan looks at: font files, folders, and the entries whose type the
// folder does not give (links among them), which are asked.
int MayHoldFonts(const struct dirent* entry) {
  if (entry->d_name[0] == '.') return 0;
  unsigned char type = entry->d_type;
  if (type == DT_DIR || type == DT_LNK || type == DT_UNKNOWN) return 1;
  return type == DT_REG && IsFontFileName(entry->d_name);
}

}  // namespace

struct CFX_FolderFontSource::FaceInfo {
  CFX_ByteString m_Path;
  CFX_ByteString m_Family;
  FX_DWORD m_FileSize;
  FX_DWORD m_DirOffset;   // of the face's table directory
  bool m_bCollection;
  int m_Weight;
  bool m_bItalic;
  CFX_DWordArray m_Charsets;
};

CFX_FolderFontSource* CFX_FolderFontSource::Create(const FX_CHAR* const* folders) {
  CFX_FolderFontSource* pSource = FX_New<CFX_FolderFontSource>();
  if (!pSource) return nullptr;
  auto addFolder = [pSource](const CFX_ByteString& path) {
    if (path.IsEmpty()) return;
    CFX_ByteString* p = FX_New<CFX_ByteString>(path);
    if (p && !pSource->m_Folders.Add(p)) FX_Delete(p);
  };
  if (folders) {
    for (int i = 0; folders[i]; i++) addFolder(folders[i]);
  } else {
    addFolder("/usr/share/fonts");
    addFolder("/usr/local/share/fonts");
    const char* home = getenv("HOME");
    if (home && *home) {
      addFolder(CFX_ByteString(home) + "/.fonts");
      addFolder(CFX_ByteString(home) + "/.local/share/fonts");
    }
  }
  return pSource;
}

CFX_FolderFontSource::CFX_FolderFontSource() : m_bScanned(false) {}

CFX_FolderFontSource::~CFX_FolderFontSource() {
  for (int i = 0; i < m_Folders.GetSize(); i++) FX_Delete(static_cast<CFX_ByteString*>(m_Folders[i]));
  for (int i = 0; i < m_Faces.GetSize(); i++) FX_Delete(static_cast<FaceInfo*>(m_Faces[i]));
}

void CFX_FolderFontSource::Release() {
  FX_Delete(this);
}

CFX_FolderFontSource::FaceInfo* CFX_FolderFontSource::GetFace(int index) const {
  return index >= 0 && index < m_Faces.GetSize() ? static_cast<FaceInfo*>(m_Faces[index]) : nullptr;
}

int CFX_FolderFontSource::GetFaceCount() {
  Scan();
  return m_Faces.GetSize();
}

void CFX_FolderFontSource::Scan() {
  if (m_bScanned) return;
  m_bScanned = true;
  for (int i = 0; i < m_Folders.GetSize(); i++) ScanFolder(*static_cast<CFX_ByteString*>(m_Folders[i]), 0);
}

void CFX_FolderFontSource::ScanFolder(const CFX_ByteString& path, int depth) {
  if (depth > kMaxFolderDepth) return;
  struct dirent** entries = nullptr;
  // Sorted, so that the enumeration order does not depend on the file system; only the entries
  // that may be fonts or folders are kept (font folders hold many other files).
  int count = scandir(path.c_str(), &entries, MayHoldFonts, alphasort);
  if (count < 0) return;
  for (int i = 0; i < count; i++) {
    CFX_ByteString name(entries[i]->d_name);
    unsigned char type = entries[i]->d_type;
    free(entries[i]);
    if (name.IsEmpty() || name.GetAt(0) == '.') continue;
    CFX_ByteString full = path + "/" + name;
    // The entry's type as the folder lists it; links and file systems that do not say are asked.
    if (type == DT_LNK || type == DT_UNKNOWN) {
      struct stat st;
      if (stat(full.c_str(), &st) != 0) continue;
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    if (type == DT_DIR) {
      ScanFolder(full, depth + 1);
      continue;
    }
    if (type == DT_REG && IsFontFileName(name.c_str())) ScanFile(full);
  }
  free(entries);
}

void CFX_FolderFontSource::ScanFile(const CFX_ByteString& path) {
  FX_DWORD fileSize = 0;
  int f = OpenFile(path, &fileSize);
  if (f < 0) return;
  // The file's first bytes in one read: they hold its header, a collection's offsets and,
  // as fonts are written, the table directories (and often small tables). Other ranges are read
  // where they are.
  FX_BYTE head[4096];
  const FX_DWORD headSize = fileSize < sizeof(head) ? fileSize : static_cast<FX_DWORD>(sizeof(head));
  if (fileSize < 12 || !ReadAt(f, 0, head, headSize)) {
    close(f);
    return;
  }
  auto read = [&](FX_DWORD offset, void* buffer, size_t size) {
    if (offset <= headSize && size <= headSize - offset) {
      FXSYS_memcpy(buffer, head + offset, size);
      return true;
    }
    return ReadAt(f, offset, buffer, size);
  };
  // Offsets of the faces' table directories.
  CFX_DWordArray offsets;
  bool bCollection = GetU32(head) == kTagTtcf;
  if (bCollection) {
    FX_DWORD count = GetU32(head + 8);
    if (count > 256) count = 256;
    // As many offsets as the file holds.
    if (12 + count * 4 > fileSize) count = (fileSize - 12) / 4;
    FX_BYTE table[256 * 4];
    if (!read(12, table, count * 4)) count = 0;
    for (FX_DWORD i = 0; i < count; i++) offsets.Add(GetU32(table + i * 4));
  } else {
    offsets.Add(0);
  }
  for (int n = 0; n < offsets.GetSize(); n++) {
    FX_DWORD dir = offsets[n];
    FX_BYTE dirHead[12];
    if (dir > fileSize - 12 || !read(dir, dirHead, 12)) continue;
    FX_DWORD version = GetU32(dirHead);
    if (version != 0x00010000 && version != 0x4f54544f && version != 0x74727565) continue;
    FX_DWORD numTables = GetU16(dirHead + 4);
    if (numTables > 512) continue;
    FX_BYTE records[512 * 16];
    if (!read(dir + 12, records, numTables * 16)) continue;
    auto loadTable = [&](FX_DWORD tag, FX_DWORD& size) -> FX_LPBYTE {
      for (FX_DWORD t = 0; t < numTables; t++) {
        const FX_BYTE* r = records + t * 16;
        if (GetU32(r) != tag) continue;
        FX_DWORD offset = GetU32(r + 8), length = GetU32(r + 12);
        if (length == 0 || length > 0x1000000 || offset > fileSize || length > fileSize - offset)
          return nullptr;
        FX_LPBYTE data = FX_AllocN<FX_BYTE>(length);
        if (data && !read(offset, data, length)) {
          FX_Free(data);
          return nullptr;
        }
        size = length;
        return data;
      }
      return nullptr;
    };
    FX_DWORD nameSize = 0, os2Size = 0, cmapSize = 0;
    FX_LPBYTE name = loadTable(kTagName, nameSize);
    CFX_ByteString family = name ? FamilyFromNameTable(name, nameSize) : CFX_ByteString();
    FX_Free(name);
    if (family.IsEmpty()) continue;
    FaceInfo* pFace = FX_New<FaceInfo>();
    if (!pFace) continue;
    pFace->m_Path = path;
    pFace->m_Family = family;
    pFace->m_FileSize = fileSize;
    pFace->m_DirOffset = dir;
    pFace->m_bCollection = bCollection;
    pFace->m_Weight = 400;
    pFace->m_bItalic = false;
    FX_LPBYTE os2 = loadTable(kTagOS2, os2Size);
    if (os2 && os2Size >= 64) {
      pFace->m_Weight = static_cast<int>(GetU16(os2 + 4));
      pFace->m_bItalic = (GetU16(os2 + 62) & 1) != 0;
      if (os2Size >= 82 && GetU16(os2) >= 1) {
        FX_DWORD range = GetU32(os2 + 78);
        for (const auto& bit : kCodePageBits)
          if (range & (1u << bit.m_Bit)) pFace->m_Charsets.Add(static_cast<FX_DWORD>(bit.m_Charset));
      }
    }
    FX_Free(os2);
    if (pFace->m_Charsets.GetSize() == 0) {
      // No code pages given: a symbol cmap makes a symbol font, anything else Latin.
      FX_LPBYTE cmap = loadTable(kTagCmap, cmapSize);
      bool bSymbol = false;
      if (cmap && cmapSize >= 4) {
        FX_DWORD count = GetU16(cmap + 2);
        for (FX_DWORD i = 0; i < count && 4 + i * 8 + 8 <= cmapSize; i++)
          if (GetU16(cmap + 4 + i * 8) == 3 && GetU16(cmap + 6 + i * 8) == 0) bSymbol = true;
      }
      FX_Free(cmap);
      pFace->m_Charsets.Add(bSymbol ? FXFONT_SYMBOL_CHARSET : FXFONT_ANSI_CHARSET);
    }
    if (!m_Faces.Add(pFace)) FX_Delete(pFace);
  }
  close(f);
}

void CFX_FolderFontSource::EnumFontList(CFX_FontSubstituter* pMapper) {
  Scan();
  for (int i = 0; i < m_Faces.GetSize(); i++) {
    FaceInfo* pFace = GetFace(i);
    for (int c = 0; c < pFace->m_Charsets.GetSize(); c++)
      pMapper->AddInstalledFont(pFace->m_Family, static_cast<int>(pFace->m_Charsets[c]));
  }
}

void* CFX_FolderFontSource::NewHandle(int faceIndex, int charset) {
  FontHandle* h = FX_New<FontHandle>();
  if (!h) return nullptr;
  h->m_Face = faceIndex;
  FaceInfo* pFace = GetFace(faceIndex);
  // A charset the face lacks reports its first one, as GDI reports the charset it chose.
  h->m_Charset = pFace->m_Charsets.Find(static_cast<FX_DWORD>(charset)) >= 0
                     ? charset
                     : static_cast<int>(pFace->m_Charsets[0]);
  return h;
}

void* CFX_FolderFontSource::MapFont(int weight, FX_BOOL bItalic, int charset, int pitchFamily,
                                    const FX_CHAR* face, FX_BOOL& bExact) {
  (void)pitchFamily;
  Scan();
  CFX_ByteString name(face ? face : "");
  if (const FX_StandardFaceMapping* pStd = FX_FindStandardFaceMapping(name.c_str())) {
    name = pStd->m_pFace;
    weight = pStd->m_bBold ? 700 : 400;
    bItalic = pStd->m_bItalic;
    bExact = TRUE;
  }
  if (charset == FXFONT_ANSI_CHARSET || charset == FXFONT_SYMBOL_CHARSET) charset = FXFONT_DEFAULT_CHARSET;
  if (weight == 0) weight = 400;
  // The face of that family nearest in weight and slant, preferring one with the charset.
  int best = -1, bestScore = 0x7fffffff;
  for (int i = 0; i < m_Faces.GetSize(); i++) {
    FaceInfo* pFace = GetFace(i);
    if (!pFace->m_Family.EqualNoCase(name.AsView())) continue;
    int score = FXSYS_abs(pFace->m_Weight - weight) + (pFace->m_bItalic != !!bItalic ? 1000 : 0);
    if (charset != FXFONT_DEFAULT_CHARSET && pFace->m_Charsets.Find(static_cast<FX_DWORD>(charset)) < 0)
      score += 10000;
    if (score < bestScore) {
      bestScore = score;
      best = i;
    }
  }
  if (best >= 0) return NewHandle(best, charset);
  if (charset == FXFONT_DEFAULT_CHARSET) return nullptr;
  // Another face of the charset, as GDI substitutes one: the one nearest in weight and slant (a
  // regular request gets the regular face of a family, not whichever file sorts first).
  for (int i = 0; i < m_Faces.GetSize(); i++) {
    FaceInfo* pFace = GetFace(i);
    if (pFace->m_Charsets.Find(static_cast<FX_DWORD>(charset)) < 0) continue;
    int score = FXSYS_abs(pFace->m_Weight - weight) + (pFace->m_bItalic != !!bItalic ? 1000 : 0);
    if (score < bestScore) {
      bestScore = score;
      best = i;
    }
  }
  return best >= 0 ? NewHandle(best, charset) : nullptr;
}

void* CFX_FolderFontSource::GetFont(const FX_CHAR*) {
  return nullptr;
}

FX_DWORD CFX_FolderFontSource::GetFontData(void* hFont, FX_DWORD table, FX_LPBYTE buffer,
                                          FX_DWORD size) {
  FaceInfo* pFace = hFont ? GetFace(static_cast<FontHandle*>(hFont)->m_Face) : nullptr;
  if (!pFace) return 0;
  FX_DWORD offset, length;
  if (table == kTagTtcf) {
    if (!pFace->m_bCollection) return 0;
    offset = 0;
    length = pFace->m_FileSize;
  } else if (table == 0) {
    offset = pFace->m_DirOffset;
    length = pFace->m_FileSize - pFace->m_DirOffset;
  } else {
    FX_DWORD fileSize = 0;
    int f = OpenFile(pFace->m_Path, &fileSize);
    if (f < 0) return 0;
    FX_BYTE head[12];
    FX_BYTE records[512 * 16];
    length = 0;
    offset = 0;
    if (ReadAt(f, pFace->m_DirOffset, head, 12)) {
      // The records the file holds, of at most 512.
      FX_DWORD numTables = GetU16(head + 4), room = (fileSize - pFace->m_DirOffset - 12) / 16;
      if (numTables > 512) numTables = 512;
      if (numTables > room) numTables = room;
      if (ReadAt(f, pFace->m_DirOffset + 12, records, numTables * 16)) {
        for (FX_DWORD t = 0; t < numTables; t++) {
          const FX_BYTE* r = records + t * 16;
          if (GetU32(r) == table) {
            offset = GetU32(r + 8);
            length = GetU32(r + 12);
            break;
          }
        }
      }
    }
    close(f);
    if (length == 0 || offset > pFace->m_FileSize || length > pFace->m_FileSize - offset) return 0;
  }
  if (!buffer) return length;
  if (size > length) size = length;
  FX_DWORD fileSize = 0;
  int f = OpenFile(pFace->m_Path, &fileSize);
  if (f < 0) return 0;
  bool ok = ReadAt(f, offset, buffer, size);
  close(f);
  return ok ? size : 0;
}

FX_BOOL CFX_FolderFontSource::GetFaceName(void* hFont, CFX_ByteString& name) {
  FaceInfo* pFace = hFont ? GetFace(static_cast<FontHandle*>(hFont)->m_Face) : nullptr;
  if (!pFace) return FALSE;
  name = pFace->m_Family;
  return TRUE;
}

FX_BOOL CFX_FolderFontSource::GetFontCharset(void* hFont, int& charset) {
  if (!hFont) return FALSE;
  charset = static_cast<FontHandle*>(hFont)->m_Charset;
  return TRUE;
}

int CFX_FolderFontSource::GetFaceIndex(void*) {
  return 0;
}

FX_BOOL CFX_FolderFontSource::GetFontFile(void* hFont, CFX_ByteString& path) {
  FaceInfo* pFace = hFont ? GetFace(static_cast<FontHandle*>(hFont)->m_Face) : nullptr;
  if (!pFace) return FALSE;
  path = pFace->m_Path;
  return TRUE;
}

void CFX_FolderFontSource::DeleteFont(void* hFont) {
  FX_Delete(static_cast<FontHandle*>(hFont));
}

void* CFX_FolderFontSource::RetainFont(void*) {
  return nullptr;
}

// ---------------------------------------------------------------------------------------------

void CFX_GraphicsModule::InitPlatform() {
  m_pFaceManager->SetSystemFontSource(CFX_FolderFontSource::Create(nullptr));
}

void CFX_GraphicsModule::DestroyPlatform() {}
