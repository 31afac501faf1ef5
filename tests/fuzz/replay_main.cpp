// Runs a fuzz target on every file of its corpus: `fuzz_replay TARGET PATH...`, each path a
// file or a directory (read recursively). A finding aborts, as it does under libFuzzer.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/targets.h"

namespace {

int replay(const fuzz::Target& target, const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  target.run(bytes);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s TARGET PATH...\n", argv[0]);
    return 2;
  }
  const fuzz::Target* target = nullptr;
  for (const fuzz::Target& candidate : fuzz::kTargets) {
    if (candidate.name == argv[1]) target = &candidate;
  }
  if (target == nullptr) {
    std::fprintf(stderr, "unknown target %s\n", argv[1]);
    return 2;
  }
  int files = 0;
  for (int i = 2; i < argc; ++i) {
    const std::filesystem::path path = argv[i];
    if (std::filesystem::is_directory(path)) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
        if (entry.is_regular_file()) files += replay(*target, entry.path());
      }
    } else {
      files += replay(*target, path);
    }
  }
  if (files == 0) {
    std::fprintf(stderr, "no corpus files for %s\n", argv[1]);
    return 1;
  }
  std::printf("%s: %d files\n", argv[1], files);
  return 0;
}
