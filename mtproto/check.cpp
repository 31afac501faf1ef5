#include "mtproto/check.h"

#include <string>

namespace mtproto {

void invariant_broken(const char* message, const char* file, int line) {
  throw BrokenInvariant(std::string(message) + " (" + file + ":" + std::to_string(line) + ")");
}

}  // namespace mtproto
