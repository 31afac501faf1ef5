#pragma once

#include <chrono>

// One budget of time for everything a test waits for, counted from the test's start: generous on
// a loaded machine, and short of ctest's TIMEOUT for these tests (120 s), so that a hang fails
// with a message of its own instead of being killed.
namespace net_test {

constexpr std::chrono::seconds kTestBudget{90};

// When the running test's budget runs out.
std::chrono::steady_clock::time_point test_deadline();

// What is left of the budget, zero once it has run out: the timeout of a wait inside a
// coroutine, so that the coroutine reports a hang itself.
std::chrono::milliseconds budget_left();

}  // namespace net_test
