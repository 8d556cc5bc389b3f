/*
 * Supports the image-pass tests with path helpers and two separate runs of the library. Compress
 * opens a file, optimises it with the module at a given path, and closes it. ListImages parses a
 * file by itself and copies each image stream's dictionary values into an ImageInfo record.
 * FindImage looks up a record by object number, and FileSize measures an output. Both library
 * calls start with ZQSHRINK_InitEnv, so either may come first, and paths reach the library through
 * Wide, which widens each char on its own and so keeps only ASCII text unchanged.
 */
#include "imageopt_support.h"

#include <stdio.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <limits.h>
#include <unistd.h>
#endif

#include "densor.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "fpdfapi/parser/fpdf_objects.h"

namespace imageopt_test {

std::string OwnFolder() {
#ifdef _WIN32
  char buf[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
  std::string path(buf, n);
  // Cuts at the last backslash or slash, so C:\t\run.exe gives C:\t with no trailing separator.
  return path.substr(0, path.find_last_of("\\/"));
#else
  char buf[PATH_MAX];
  // readlink writes no terminator and returns -1 on failure; the length guard turns a failure into
  // an empty path, and rfind then yields npos, so substr returns that empty string.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  std::string path(buf, n > 0 ? static_cast<size_t>(n) : 0);
  return path.substr(0, path.rfind('/'));
#endif
}

std::string InFolder(const std::string& folder, const std::string& name) {
#ifdef _WIN32
  return folder + "\\" + name;
#else
  return folder + "/" + name;
#endif
}

std::wstring Wide(const std::string& ascii) {
  return std::wstring(ascii.begin(), ascii.end());
}

bool Compress(const std::string& input, const std::string& output, const std::string& modulePath) {
  ZQSHRINK_InitEnv();
  void* doc = ZQSHRINK_OpenDocument(Wide(input).c_str(), nullptr);
  if (!doc)
    return false;
  int result = ZQSHRINK_DoOptimze(doc, Wide(modulePath).c_str(), Wide(output).c_str(), nullptr);
  QSHRINK_CloseDocument(doc);
  // The document is closed either way; the run counts as a success only when the optimise call
  // returned exactly 1.
  return result == 1;
}

std::vector<ImageInfo> ListImages(const std::string& path) {
  std::vector<ImageInfo> images;
  ZQSHRINK_InitEnv();
  CPDF_Parser parser;
  // A nonzero start status means the file did not parse; the parser is still closed and the empty
  // list returned.
  if (parser.StartParse(Wide(path).c_str()) != 0) {
    parser.CloseParser(false);
    return images;
  }
  CPDF_Document* pDoc = parser.GetDocument();
  // Object numbers run from 1 up to and including the last one; absent objects, non-streams and
  // streams whose Subtype is not Image are skipped.
  for (FX_DWORD objnum = 1; objnum <= pDoc->GetLastObjNum(); ++objnum) {
    CPDF_Object* pObj = pDoc->GetIndirectObject(objnum);
    CPDF_Dictionary* pDict = pObj && pObj->IsStream() ? pObj->GetDict() : nullptr;
    if (!pDict || pDict->GetString("Subtype") != "Image")
      continue;
    ImageInfo info = {};
    info.objnum = objnum;
    info.width = pDict->GetInteger("Width");
    info.height = pDict->GetInteger("Height");
    info.bpc = pDict->GetInteger("BitsPerComponent");
    CPDF_Object* pFilter = pDict->GetElementValue("Filter");
    // For an array only the last name is kept, so [/ASCIIHexDecode /DCTDecode] records DCTDecode;
    // an empty array leaves filter empty, and a single name is taken as it is.
    if (pFilter && pFilter->IsArray() && pFilter->AsArray()->GetCount())
      info.filter = pFilter->AsArray()->GetStringAt(pFilter->AsArray()->GetCount() - 1).c_str();
    else if (pFilter)
      info.filter = pFilter->GetString().c_str();
    CPDF_Object* pCS = pDict->GetElementValue("ColorSpace");
    // Only a plain name is recorded; an array colour space such as an ICCBased one gives "".
    info.colorSpace = pCS && pCS->IsName() ? pCS->GetString().c_str() : "";
    info.imageMask = pDict->GetBoolean("ImageMask") != 0;
    info.hasSMask = pDict->GetStream("SMask") != nullptr;
    CPDF_Object* pMask = pDict->GetElementValue("Mask");
    info.hasMaskArray = pMask && pMask->IsArray();
    // The length the dictionary declares, not a count of the stream's bytes.
    info.length = static_cast<unsigned>(pDict->GetInteger("Length"));
    images.push_back(info);
  }
  parser.CloseParser(false);
  return images;
}

// Linear search that returns the first match or nullptr; the pointer points into images and is
// valid only while that vector is unchanged.
const ImageInfo* FindImage(const std::vector<ImageInfo>& images, unsigned objnum) {
  for (const ImageInfo& info : images) {
    if (info.objnum == objnum)
      return &info;
  }
  return nullptr;
}

long FileSize(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f)
    return -1;
  // The end offset after seeking to the end is the file's byte count; an unopenable file gives -1
  // instead.
  fseek(f, 0, SEEK_END);
  long size = ftell(f);
  fclose(f);
  return size;
}

}  // namespace imageopt_test
