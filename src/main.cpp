#include <cstdio>

#include "models/error_json.h"

int main() {
  const auto error =
      models::error_json("operation_failed", "This command is not available in this build");
  std::puts(error.dump().c_str());
  return 1;
}
