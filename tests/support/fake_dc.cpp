#include "support/fake_dc.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "support/hex.h"

extern char** environ;

namespace test_support {

namespace {

void write_all(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n <= 0) throw std::runtime_error("write to the fake data center failed");
    written += static_cast<std::size_t>(n);
  }
}

}  // namespace

FakeDc::FakeDc(const nlohmann::json& account) {
  std::ofstream(directory_ / "account.json") << account.dump();

  int to_child[2];
  int from_child[2];
  if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe2 failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);

  const std::string server = std::string(VINTORAK_SOURCE_DIR) + "/tests/fake_dc/server.js";
  const std::string account_path = (directory_ / "account.json").string();
  const std::string log_path = (directory_ / "requests.jsonl").string();
  const std::string ready_path = (directory_ / "ready.json").string();
  std::vector<std::string> args = {VINTORAK_NODE,  server,     "--account",
                                   account_path,   "--log",    log_path,
                                   "--ready-file", ready_path, "--quiet"};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int spawned = posix_spawn(&pid_, VINTORAK_NODE, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(to_child[0]);
  close(from_child[1]);
  stdin_fd_ = to_child[1];
  stdout_fd_ = from_child[0];
  if (spawned != 0) throw std::runtime_error("cannot start the fake data center");
  ready_ = nlohmann::json::parse(read_line());
}

FakeDc::~FakeDc() {
  if (stdin_fd_ >= 0) close(stdin_fd_);  // end of stdin stops the server
  if (pid_ > 0) {
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (stdout_fd_ >= 0) close(stdout_fd_);
}

std::string FakeDc::read_line() {
  for (;;) {
    if (auto end = buffered_.find('\n'); end != std::string::npos) {
      std::string line = buffered_.substr(0, end);
      buffered_.erase(0, end + 1);
      return line;
    }
    char chunk[4096];
    const ssize_t n = read(stdout_fd_, chunk, sizeof chunk);
    if (n <= 0) throw std::runtime_error("the fake data center ended its output");
    buffered_.append(chunk, static_cast<std::size_t>(n));
  }
}

const nlohmann::json& FakeDc::dc(std::int32_t id) const {
  for (const auto& entry : ready_["dcs"]) {
    if (entry["id"] == id) return entry;
  }
  throw std::runtime_error("no such DC in the fake data center");
}

std::uint16_t FakeDc::port(std::int32_t dc_id) const {
  return dc(dc_id)["port"].get<std::uint16_t>();
}

void FakeDc::command(const nlohmann::json& command) {
  write_all(stdin_fd_, command.dump() + "\n");
  const auto answer = nlohmann::json::parse(read_line());
  if (answer.value("ok", false) != true) {
    throw std::runtime_error("fake data center refused a command: " + answer.dump());
  }
}

std::vector<nlohmann::json> FakeDc::requests() const {
  std::vector<nlohmann::json> entries;
  std::ifstream log(directory_ / "requests.jsonl");
  // The server may be writing a line as the log is read: only a line that ends in a newline is
  // complete, and getline reaches the end of the file only on the last, unfinished one.
  for (std::string line; std::getline(log, line) && !log.eof();) {
    if (!line.empty()) entries.push_back(nlohmann::json::parse(line));
  }
  return entries;
}

std::vector<nlohmann::json> FakeDc::calls(const std::string& method) const {
  std::vector<nlohmann::json> found;
  for (auto& entry : requests()) {
    if (entry.value("kind", "") == "rpc" && entry.value("method", "") == method) {
      found.push_back(entry);
    }
  }
  return found;
}

mtproto::crypto::RsaPublicKey FakeDc::rsa_key() const {
  return mtproto::crypto::parse_rsa_public_key(ready_["rsa"]["public_key_pem"].get<std::string>());
}

std::shared_ptr<mtproto::store::SessionStore> FakeDc::seed_store(Keys keys) const {
  const auto path = directory_ / "telegram.session";
  std::ofstream(path).close();
  auto store = mtproto::store::SessionStore::open(path);
  const std::int32_t home = ready_["home_dc"].get<std::int32_t>();
  store->set_home_dc(home);
  for (const auto& entry : ready_["dcs"]) {
    mtproto::store::DcOption option;
    option.dc_id = entry["id"].get<std::int32_t>();
    const auto port = std::to_string(entry["port"].get<int>());
    option.ipv4 = "127.0.0.1:" + port;
    option.ipv6 = "[::1]:" + port;
    if (keys == Keys::All || (keys == Keys::Home && option.dc_id == home)) {
      option.auth_key = from_hex(entry["auth_key"].get<std::string>());
    }
    store->put_dc_option(option);
  }
  return store;
}

}  // namespace test_support
