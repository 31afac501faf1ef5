// The libFuzzer entry of one target, named by VINTORAK_FUZZ_TARGET at compile time.
#include <cstddef>
#include <cstdint>

#include "fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::VINTORAK_FUZZ_TARGET(fuzz::Input(data, size));
  return 0;
}
