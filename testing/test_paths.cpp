/*
 * Builds the test paths from environment variables, spells them for the host (a leading "/"
 * becomes "Z:\..." on Windows builds), and gives the output folder a per-shard name. It also reads
 * whole files and checks that files can be opened.
 */
#include "test_paths.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace tolmark::test {

namespace {
// An unset variable gives "", so the paths built from it become relative.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}
std::string Join(std::string a, const std::string& b) {
  // An empty file name leaves the folder as it is, with no separator added at its end.
  if (b.empty()) return a;
  if (!a.empty() && a.back() != '/' && a.back() != '\\') a += '/';
  return a + b;
}
}  // namespace

std::string HostPath(const std::string& p) {
#ifdef _WIN32
  if (!p.empty() && p[0] == '/') {
    std::string w = "Z:" + p;
    for (char& c : w)
      if (c == '/') c = '\\';
    return w;
  }
#endif
  return p;
}

std::string SourcePath(const std::string& rel) { return HostPath(Join(Env("TOLMARK_SOURCE_DIR"), rel)); }

std::string DataPath(const std::string& group, const std::string& file) {
  return HostPath(Join(Join(Env("TOLMARK_TESTDATA"), group), file));
}

std::string OutputPath(const std::string& group, const std::string& file) {
  std::string folder = group;
  std::string shard = Env("GTEST_SHARD_INDEX");
  // Both variables must be set: group "render" with shard index 2 gives "render.shard2".
  if (!shard.empty() && !Env("GTEST_TOTAL_SHARDS").empty()) folder += ".shard" + shard;
  folder = HostPath(Join(Join(Env("TOLMARK_TESTDATA"), "output"), folder));
  // A folder that already exists, or cannot be made, is passed over here.
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return Join(folder, file);
}

std::string ReadFile(const std::string& path) {
  std::string out;
  FILE* f = std::fopen(path.c_str(), "rb");
  // A file that cannot be opened reads the same as an empty one.
  if (!f) return out;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

bool FileExists(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

}  // namespace tolmark::test
