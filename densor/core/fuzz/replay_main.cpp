// Replays kept fuzz inputs through a fuzz target without libFuzzer: every file of the folders given
// on the command line (missing folders are skipped) is fed once. A crash or sanitizer report fails
// the test; the target's own contract is that no input may crash it.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

static bool ReadAll(const std::string& path, std::vector<uint8_t>& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  out.clear();
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return true;
}

int main(int argc, char** argv) {
  int count = 0;
  std::vector<uint8_t> data;
  for (int i = 1; i < argc; ++i) {
    DIR* d = opendir(argv[i]);
    if (!d) continue;
    while (dirent* e = readdir(d)) {
      std::string path = std::string(argv[i]) + "/" + e->d_name;
      struct stat st;
      if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      if (!ReadAll(path, data)) continue;
      LLVMFuzzerTestOneInput(data.data(), data.size());
      ++count;
    }
    closedir(d);
  }
  std::printf("replayed %d inputs\n", count);
  return 0;
}
