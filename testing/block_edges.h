// Where the blocks of a picture comparison begin along one side: every `block` pixels, the last
// block taking the pixels left over, so that no block is smaller than the others (a sliver at an
// edge would weigh a single pixel row too much). The last entry is `size` itself.
#pragma once

#include <vector>

namespace tolmark::test {

inline std::vector<int> BlockEdges(int size, int block) {
  std::vector<int> e;
  for (int p = 0; p + block <= size || e.empty(); p += block) e.push_back(p);
  e.push_back(size);
  return e;
}

}  // namespace tolmark::test
