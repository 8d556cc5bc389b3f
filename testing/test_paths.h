// Where tests find their data. The build passes folders as environment variables holding POSIX
// paths; under Wine those are reached through drive Z:, so Windows builds convert them.
#pragma once
#include <string>

namespace tolmark::test {

// The checkout (TOLMARK_SOURCE_DIR) joined with a relative path ("densor/core/tests/...").
std::string SourcePath(const std::string& rel = "");

// The generated fixtures of one fixture script (TOLMARK_TESTDATA/<group>) joined with a file name.
std::string DataPath(const std::string& group, const std::string& file = "");

// A folder of this run's own for the files a test writes, joined with a file name:
// TOLMARK_TESTDATA/output/<group>, with the shard's index added when CTest runs the program in
// shards (GTEST_SHARD_INDEX), so that shards running side by side never share a file, nor see
// each other's temporary files. Made when missing.
std::string OutputPath(const std::string& group, const std::string& file = "");

// A native path as this process must spell it: unchanged natively, "Z:\..." under Windows.
std::string HostPath(const std::string& posixPath);

// Whole file as bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// True when the file exists and can be opened.
bool FileExists(const std::string& path);

}  // namespace tolmark::test
