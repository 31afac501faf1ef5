#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "mtproto/crypto/rsa.h"
#include "mtproto/store/session_store.h"
#include "support/temp_dir.h"

// The fake data center (tests/fake_dc/server.js) as a test fixture: started in a
// temporary directory with an account description (see support/accounts.h), stopped and
// its directory removed when dropped.
namespace test_support {

class FakeDc {
 public:
  // Starts the server and waits for its ready line.
  explicit FakeDc(const nlohmann::json& account);
  ~FakeDc();
  FakeDc(const FakeDc&) = delete;
  FakeDc& operator=(const FakeDc&) = delete;

  const nlohmann::json& ready() const { return ready_; }
  const std::filesystem::path& directory() const { return directory_.path(); }
  // The ready file's entry of one DC: its port, auth key (hex) and whether it is signed in.
  const nlohmann::json& dc(std::int32_t id) const;
  std::uint16_t port(std::int32_t dc) const;

  // Sends one command line on the server's stdin and checks its {"ok":true}.
  void command(const nlohmann::json& command);

  // The request log so far, one object per request.
  std::vector<nlohmann::json> requests() const;
  // The logged API calls of `method` (kind "rpc").
  std::vector<nlohmann::json> calls(const std::string& method) const;

  // The test RSA key, to be trusted by a pool that creates keys here.
  mtproto::crypto::RsaPublicKey rsa_key() const;

  enum class Keys { Home, All, None };
  // A new session store in the directory: the home DC, every DC's loopback
  // address, and the auth keys chosen.
  std::shared_ptr<mtproto::store::SessionStore> seed_store(Keys keys) const;

 private:
  std::string read_line();

  TempDir directory_;
  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int stdout_fd_ = -1;
  std::string buffered_;
  nlohmann::json ready_;
};

}  // namespace test_support
