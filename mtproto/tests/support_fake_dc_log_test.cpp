// The fake data center's request log as tests read it while the server may still be writing.

#include <gtest/gtest.h>

#include <fstream>

#include "support/accounts.h"
#include "support/fake_dc.h"

namespace {

TEST(FakeDcRequestLog, AHalfWrittenLastLineIsLeftForTheNextRead) {
  test_support::FakeDc dc(test_support::account("ada"));
  std::ofstream(dc.directory() / "requests.jsonl", std::ios::app)
      << R"({"kind":"rpc","method":"help.getConfig"})" << '\n'
      << R"({"kind":"rpc","method":"updates.getSt)";

  EXPECT_EQ(dc.requests().size(), 1U);
  EXPECT_EQ(dc.calls("help.getConfig").size(), 1U);
}

}  // namespace
