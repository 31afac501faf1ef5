#include "app/output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace app {
namespace {

// Points one of the standard descriptors somewhere else for the life of the object.
class Redirect {
 public:
  Redirect(int fd, int target) : fd_(fd), saved_(::dup(fd)) {
    std::fflush(nullptr);
    ::dup2(target, fd_);
  }
  ~Redirect() {
    std::fflush(nullptr);
    ::dup2(saved_, fd_);
    ::close(saved_);
  }
  Redirect(const Redirect&) = delete;
  Redirect& operator=(const Redirect&) = delete;

 private:
  int fd_;
  int saved_;
};

std::string read_file(const std::filesystem::path& path) {
  std::string content;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, count);
    std::fclose(file);
  }
  return content;
}

// Captures what is written to stdout and stderr while `body` runs.
struct Captured {
  std::string out;
  std::string err;
};

template <typename Body>
Captured capture(Body body) {
  test_support::TempDir dir;
  const int out = ::open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const int err = ::open((dir / "err").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  {
    const Redirect out_redirect(STDOUT_FILENO, out);
    const Redirect err_redirect(STDERR_FILENO, err);
    body();
  }
  ::close(out);
  ::close(err);
  return {read_file(dir / "out"), read_file(dir / "err")};
}

TEST(PrintJson, CompactAndPrettyForms) {
  const nlohmann::json value = {
      {"b", {1, 2}}, {"a", nlohmann::json::object()}, {"c", nlohmann::json::array()}, {"d", "x"}};
  EXPECT_EQ(capture([&] { EXPECT_FALSE(print_json(value, false)); }).out,
            "{\"a\":{},\"b\":[1,2],\"c\":[],\"d\":\"x\"}\n");
  EXPECT_EQ(capture([&] { EXPECT_FALSE(print_json(value, true)); }).out,
            "{\n  \"a\": {},\n  \"b\": [\n    1,\n    2\n  ],\n  \"c\": [],\n  \"d\": \"x\"\n}\n");
}

TEST(PrintJson, TextRules) {
  const nlohmann::json value = {
      {"control", std::string("\x01\b\t\n\f\r\x1f\"\\/", 10)},
      {"text", "Зувра 🙂"},
      {"broken",
       "a\xff"
       "b"},
      {"big", 18446744073709551615u},
      {"negative", -9007199254740993},
      {"double", 0.1},
      {"nan", std::numeric_limits<double>::quiet_NaN()},
      {"infinity", std::numeric_limits<double>::infinity()},
  };
  EXPECT_EQ(capture([&] { print_json(value, false); }).out,
            "{\"big\":18446744073709551615,\"broken\":\"a\xEF\xBF\xBD"
            "b\","
            "\"control\":\"\\u0001\\b\\t\\n\\f\\r\\u001f\\\"\\\\/\",\"double\":0.1,"
            "\"infinity\":null,\"nan\":null,\"negative\":-9007199254740993,"
            "\"text\":\"Зувра 🙂\"}\n");
}

// Both kinds of result: a JSON value, and a message page that writes its own text.
std::vector<CommandResult> results() {
  return {nlohmann::json{{"authorized", false}}, models::MessagePage{}};
}

TEST(PrintResult, ClosedReaderIsSilentSuccess) {
  for (const CommandResult& result : results()) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
    ::close(pipe_fds[0]);
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    int status = -1;
    const Captured captured = capture([&] {
      const Redirect to_pipe(STDOUT_FILENO, pipe_fds[1]);
      status = print_result(result, false);
    });
    std::signal(SIGPIPE, previous);
    ::close(pipe_fds[1]);
    EXPECT_EQ(status, 0) << result.index();
    EXPECT_EQ(captured.err, "") << result.index();
  }
}

TEST(PrintResult, OtherWriteFailureIsReported) {
  for (const CommandResult& result : results()) {
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    int status = -1;
    const Captured captured = capture([&] {
      const Redirect to_full(STDOUT_FILENO, full);
      status = print_result(result, true);
    });
    ::close(full);
    EXPECT_EQ(status, 1) << result.index();
    EXPECT_EQ(captured.err, "Unable to write JSON output: No space left on device\n")
        << result.index();
  }
}

// Help and version text answer their request as a result does: a reader that went away is
// nobody's loss, any other failure to write is reported.
TEST(PrintDisplayText, WriteFailuresAreReportedLikeThoseOfResults) {
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  int status = -1;
  Captured captured = capture([&] {
    const Redirect to_full(STDOUT_FILENO, full);
    status = print_display_text("vintorak 0.1.0\n", "version");
  });
  ::close(full);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(captured.err, "Unable to write version output: No space left on device\n");

  int pipe_fds[2];
  ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
  ::close(pipe_fds[0]);
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  captured = capture([&] {
    const Redirect to_pipe(STDOUT_FILENO, pipe_fds[1]);
    status = print_display_text("Usage: vintorak\n", "help");
  });
  std::signal(SIGPIPE, previous);
  ::close(pipe_fds[1]);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(captured.err, "");

  captured = capture([&] { status = print_display_text("Usage: vintorak\n", "help"); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(captured.out, "Usage: vintorak\n");
}

TEST(ReportError, JoinsTheChainAndPicksTheStream) {
  const mtproto::Error error = mtproto::Error("Permission denied").with_context("Cannot read .env");
  int status = -1;
  Captured captured =
      capture([&] { status = report_error("configuration_error", error, true, true); });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(captured.out, "");
  EXPECT_EQ(captured.err,
            "{\"error\":{\"code\":\"configuration_error\",\"message\":\"Cannot read .env: "
            "Permission denied\"},\"schema_version\":1}\n");

  captured = capture([&] { status = report_error("operation_failed", error, true, false); });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(captured.err, "");
  EXPECT_EQ(captured.out,
            "{\n  \"error\": {\n    \"code\": \"operation_failed\",\n    \"message\": \"Cannot "
            "read .env: Permission denied\"\n  },\n  \"schema_version\": 1\n}\n");

  captured =
      capture([&] { report_error("operation_failed", std::runtime_error("plain"), false, false); });
  EXPECT_EQ(
      captured.out,
      "{\"error\":{\"code\":\"operation_failed\",\"message\":\"plain\"},\"schema_version\":1}\n");
}

}  // namespace
}  // namespace app

namespace records {
struct Convertible {
  int id = 0;
};
void to_json(nlohmann::json& out, const Convertible& record) {
  out = {{"z", 1}, {"id", record.id}};
}

struct Unconvertible {};
void to_json(nlohmann::json&, const Unconvertible&) {
  throw nlohmann::json::type_error::create(302, "type must be string, but is null", nullptr);
}
}  // namespace records

namespace app {
namespace {

TEST(ToJson, ConvertsRecordsAndTurnsFailuresIntoTheCommandError) {
  EXPECT_EQ(app::to_json(records::Convertible{7}).dump(), "{\"id\":7,\"z\":1}");
  try {
    app::to_json(records::Unconvertible{});
    ADD_FAILURE() << "converted";
  } catch (const mtproto::Error& error) {
    EXPECT_EQ(error.chain().front(), "Cannot convert the result to JSON");
  }
}

}  // namespace
}  // namespace app
