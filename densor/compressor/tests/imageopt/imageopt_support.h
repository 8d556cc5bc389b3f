// Helpers of the image-pass tests: paths of this program's folder (where improc.api is built),
// a compression run through the exported functions, and the image streams of a file as our
// parser reads them.
#pragma once

#include <string>
#include <vector>

namespace imageopt_test {

// The folder of the running program, as this process spells paths (no trailing separator).
std::string OwnFolder();
// folder + separator + name, as this process spells paths.
std::string InFolder(const std::string& folder, const std::string& name);
std::wstring Wide(const std::string& ascii);

// Opens input, compresses it into output with the module at modulePath; false when the file did
// not open or the run reported failure.
bool Compress(const std::string& input, const std::string& output, const std::string& modulePath);

struct ImageInfo {
  unsigned objnum;
  int width;
  int height;
  int bpc;
  std::string filter;      // last filter name, "" when none
  std::string colorSpace;  // a name, or "" for anything else
  bool imageMask;
  bool hasSMask;
  bool hasMaskArray;
  unsigned length;
};
// Every image XObject stream of the file, by object number; empty when it does not open.
std::vector<ImageInfo> ListImages(const std::string& path);
const ImageInfo* FindImage(const std::vector<ImageInfo>& images, unsigned objnum);

long FileSize(const std::string& path);

}  // namespace imageopt_test
