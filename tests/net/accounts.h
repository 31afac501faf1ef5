#pragma once

#include <nlohmann/json.hpp>

namespace net_test {

// One signed-in account on DCs 1, 2 (home) and 4, with a 1.3 MB document kept on DC 4.
inline nlohmann::json basic_account() {
  return nlohmann::json::parse(R"({
    "home_dc": 2,
    "dcs": [{"id": 1}, {"id": 2}, {"id": 4}],
    "state": {"pts": 100, "qts": 3, "seq": 7, "date": 1700000000},
    "self": {"id": 1000, "access_hash": "-7001", "first_name": "Ada"},
    "users": [{"id": 2000, "access_hash": "8002", "first_name": "Bob"}],
    "messages": {
      "user:2000": [{"id": 1, "date": 1700000100, "text": "hello",
        "media": {"document": {"id": "6000", "access_hash": "61", "file_reference": {"hex": "0102"},
          "dc": 4, "mime_type": "application/pdf", "file_name": "report.pdf",
          "content": {"size": 1300000, "seed": 5}}}}]
    }
  })");
}

}  // namespace net_test
