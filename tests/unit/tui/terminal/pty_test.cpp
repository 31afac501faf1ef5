// The terminal set-up and restore on a real pseudo-terminal: the exact bytes
// of the enter and leave sequences, and the settings given back unchanged on
// every way out, a fatal error on another thread included.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "mtproto/error.h"
#include "tui/terminal/terminal.h"
#include "unit/tui/terminal/pty_support.h"

namespace tui::terminal {
namespace {

using ::testing::HasSubstr;
using testing::PtyRun;
using testing::report_line;
using testing::run_in_pty;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) result.push_back(line);
  return result;
}

std::string settings() { return run_stty({"-g"}); }

TEST(TerminalPty, SequencesHaveTheirDocumentedLengths) {
  EXPECT_EQ(kEnterSequence.size(), 50u);
  EXPECT_EQ(kLeaveSequence.size(), 47u);
}

TEST(TerminalPty, EnterWritesTheEnterSequenceAndDropRestoresTheSettings) {
  const PtyRun run = run_in_pty([](int report) {
    report_line(report, settings());
    {
      Terminal terminal = Terminal::enter(ColorMode::Ansi256);
      report_line(report, settings());
      report_line(report, run_stty({"-a"}));
      const Size size = Terminal::size();
      report_line(report, std::to_string(size.width) + "x" + std::to_string(size.height));
    }
    report_line(report, settings());
    return 0;
  });
  ASSERT_FALSE(run.timed_out);
  ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.screen;
  EXPECT_EQ(run.screen, std::string(kEnterSequence) + std::string(kLeaveSequence));

  const auto report = lines(run.report);
  ASSERT_GE(report.size(), 5u) << run.report;
  const std::string& before = report.front();
  const std::string& after = report.back();
  EXPECT_EQ(before, after);
  EXPECT_NE(before, report[1]);
  // Raw mode without echo while entered.
  EXPECT_THAT(run.report, HasSubstr("-icanon"));
  EXPECT_THAT(run.report, HasSubstr("-echo "));
  EXPECT_EQ(report[report.size() - 2], "100x30");
}

TEST(TerminalPty, RestoreHappensOnceAndTheLaterDropWritesNothing) {
  const PtyRun run = run_in_pty([](int report) {
    const std::string before = settings();
    Terminal terminal = Terminal::enter(ColorMode::TrueColor);
    Terminal moved = std::move(terminal);
    report_line(report, restore() ? "restored" : "nothing");
    report_line(report, restore() ? "restored" : "nothing");
    report_line(report, settings() == before ? "same" : "different");
    return 0;
  });
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.report, "restored\nnothing\nsame\n");
  EXPECT_EQ(run.screen, std::string(kEnterSequence) + std::string(kLeaveSequence));
}

TEST(TerminalPty, RefusesRedirectedStandardStreamsAndChangesNothing) {
  for (const int redirected : {STDIN_FILENO, STDOUT_FILENO}) {
    const PtyRun run = run_in_pty([redirected](int report) {
      const std::string before = settings();
      const int saved = ::dup(redirected);
      const int null_device = ::open("/dev/null", O_RDWR | O_CLOEXEC);
      ::dup2(null_device, redirected);
      try {
        Terminal terminal = Terminal::enter(ColorMode::Ansi256);
        report_line(report, "entered");
      } catch (const mtproto::Error& error) {
        report_line(report, error.joined());
      }
      ::dup2(saved, redirected);
      report_line(report, settings() == before ? "same" : "different");
      report_line(report, restore() ? "restored" : "nothing");
      return 0;
    });
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.report,
              "vintorak tui needs an interactive terminal on stdin and stdout\nsame\nnothing\n");
    EXPECT_EQ(run.screen, "");
  }
}

const std::string kBeginFrame = "\x1b[?2026h";
const std::string kFullRepaint = "\x1b[?2026h\x1b[0m\x1b[H\x1b[2J";
const std::string kEmptyFrame = "\x1b[?2026h\x1b[0m\x1b[?2026l";

canvas::Buffer greeting_frame() {
  const Size size = Terminal::size();
  canvas::Buffer frame(size.width, size.height, {240, 244, 247}, {14, 22, 33});
  frame.put_str(2, 1, "hello", 10, {});
  return frame;
}

TEST(TerminalPty, FramesGoOutWholeAndOnlyTheirDifferenceAfterTheFirst) {
  const PtyRun run = run_in_pty([](int) {
    Terminal terminal = Terminal::enter(ColorMode::TrueColor);
    const canvas::Buffer frame = greeting_frame();
    terminal.draw(frame);
    terminal.draw(frame);
    terminal.forget_previous();
    terminal.draw(frame);
    return 0;
  });
  ASSERT_FALSE(run.timed_out);
  ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.screen;
  std::string screen = run.screen;
  ASSERT_EQ(screen.substr(0, kEnterSequence.size()), kEnterSequence);
  screen.erase(0, kEnterSequence.size());
  ASSERT_EQ(screen.substr(screen.size() - kLeaveSequence.size()), kLeaveSequence);
  screen.erase(screen.size() - kLeaveSequence.size());

  // Full repaint, empty difference, full repaint after the previous frame was forgotten.
  const auto second = screen.find(kBeginFrame, 1);
  const auto third = screen.find(kBeginFrame, second + 1);
  ASSERT_NE(third, std::string::npos) << screen;
  const std::string first_frame = screen.substr(0, second);
  EXPECT_EQ(first_frame.substr(0, kFullRepaint.size()), kFullRepaint);
  // Every row of the 100 × 30 window, each from its first column.
  EXPECT_THAT(first_frame, HasSubstr("\x1b[2;1H  hello" + std::string(93, ' ') + "\x1b[3;1H"));
  EXPECT_THAT(first_frame, HasSubstr("\x1b[30;1H" + std::string(100, ' ') + "\x1b[0m"));
  EXPECT_EQ(screen.substr(second, third - second), kEmptyFrame);
  EXPECT_EQ(screen.substr(third), first_frame);
}

TEST(TerminalPty, FailedWriteReturnsTheErrorAndKeepsNoPreviousFrame) {
  const PtyRun run = run_in_pty([](int report) {
    Terminal terminal = Terminal::enter(ColorMode::Ansi256);
    const canvas::Buffer frame = greeting_frame();
    const int saved = ::dup(STDOUT_FILENO);
    const int read_only = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::dup2(read_only, STDOUT_FILENO);
    try {
      terminal.draw(frame);
      report_line(report, "written");
    } catch (const mtproto::Error& error) {
      report_line(report, error.joined());
    }
    ::dup2(saved, STDOUT_FILENO);
    // Nothing reached the screen, so the next frame is a full repaint again.
    terminal.draw(frame);
    return 0;
  });
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.report, "Cannot write to the terminal: Bad file descriptor\n");
  EXPECT_EQ(run.screen.substr(kEnterSequence.size(), kFullRepaint.size()), kFullRepaint);
  EXPECT_THAT(run.screen, HasSubstr("hello"));
}

TEST(TerminalPty, FatalErrorOnAnotherThreadRestoresPrintsAndExitsWith101) {
  const PtyRun run = run_in_pty([](int report) {
    report_line(report, settings());
    Terminal terminal = Terminal::enter(ColorMode::Ansi256);
    std::thread([] { throw std::logic_error("chat list index out of range"); }).join();
    return 0;
  });
  ASSERT_FALSE(run.timed_out);
  ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
  EXPECT_EQ(WEXITSTATUS(run.status), 101);
  const std::string entered_and_left = std::string(kEnterSequence) + std::string(kLeaveSequence);
  ASSERT_EQ(run.screen.substr(0, entered_and_left.size()), entered_and_left);
  // The stop message comes after the leave sequence, on the normal screen.
  EXPECT_THAT(run.screen.substr(entered_and_left.size()),
              HasSubstr("chat list index out of range"));
}

TEST(TerminalPty, FatalErrorAfterTheTerminalWasRestoredEndsAsWithoutTheHook) {
  const PtyRun run = run_in_pty([](int) {
    { Terminal terminal = Terminal::enter(ColorMode::Ansi256); }
    std::thread([] { throw std::logic_error("late failure"); }).join();
    return 0;
  });
  ASSERT_FALSE(run.timed_out);
  ASSERT_TRUE(WIFSIGNALED(run.status)) << run.status;
  EXPECT_EQ(WTERMSIG(run.status), SIGABRT);
  EXPECT_THAT(run.screen, HasSubstr("late failure"));
  EXPECT_EQ(run.screen.find(std::string(kLeaveSequence)),
            run.screen.rfind(std::string(kLeaveSequence)));
}

TEST(TerminalPty, NoFrameIsWrittenOnceTheTerminalWasGivenBack) {
  const PtyRun run = run_in_pty([](int) {
    Terminal terminal = Terminal::enter(ColorMode::TrueColor);
    restore();
    terminal.draw(greeting_frame());
    return 0;
  });
  ASSERT_FALSE(run.timed_out);
  ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.screen;
  EXPECT_EQ(run.screen, std::string(kEnterSequence) + std::string(kLeaveSequence));
}

TEST(TerminalPty, FramesDrawnWhileAFatalErrorRestoresNeverFollowTheLeaveSequence) {
  const PtyRun run = run_in_pty([](int) {
    Terminal terminal = Terminal::enter(ColorMode::TrueColor);
    std::thread failing([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      throw std::logic_error("broken while drawing");
    });
    failing.detach();
    // Frames keep coming until the process ends: each differs from the one
    // before, so each writes something.
    canvas::Buffer frame = greeting_frame();
    for (std::uint64_t n = 0;; ++n) {
      frame.put_str(0, 0, std::to_string(n), 20, {});
      terminal.draw(frame);
    }
    return 0;
  });
  ASSERT_FALSE(run.timed_out);
  ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
  EXPECT_EQ(WEXITSTATUS(run.status), 101);
  const auto leave = run.screen.find(std::string(kLeaveSequence));
  ASSERT_NE(leave, std::string::npos);
  const std::string after = run.screen.substr(leave + kLeaveSequence.size());
  EXPECT_EQ(after.find("\x1b[?2026h"), std::string::npos) << after.substr(0, 200);
  EXPECT_THAT(after, HasSubstr("broken while drawing"));
}

}  // namespace
}  // namespace tui::terminal
