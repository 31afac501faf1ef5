#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "fuzz/targets.h"

namespace fuzz {

void fuzz_check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz property broken: %s\n", what);
  std::abort();
}

Input Chunks::next() {
  const std::size_t size = std::size_t{data_[position_]} % 64 + 1;
  const Input piece = data_.subspan(position_, std::min(size, data_.size() - position_));
  position_ += piece.size();
  return piece;
}

}  // namespace fuzz
