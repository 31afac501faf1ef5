#include "net/test_budget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace net_test {

namespace {

std::atomic<std::chrono::steady_clock::time_point> test_started{std::chrono::steady_clock::now()};

// Restarts the budget as each test starts, repeats included.
class BudgetStart : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    test_started = std::chrono::steady_clock::now();
  }
};

[[maybe_unused]] const bool budget_start_registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new BudgetStart);
  return true;
}();

}  // namespace

std::chrono::steady_clock::time_point test_deadline() { return test_started.load() + kTestBudget; }

std::chrono::milliseconds budget_left() {
  const auto left = test_deadline() - std::chrono::steady_clock::now();
  return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(left),
                  std::chrono::milliseconds(0));
}

}  // namespace net_test
