#include "service/resolve/select_chat.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "mtproto/error.h"
#include "service/chats/search_text.h"
#include "text/quoted.h"

namespace service {

namespace {

std::vector<models::ChatSummary> exact_matches(const std::vector<models::ChatSummary>& candidates,
                                               std::string_view query) {
  std::vector<models::ChatSummary> by_name;
  std::vector<models::ChatSummary> by_username;
  for (const auto& chat : candidates) {
    if (normalize(chat.name) == query) {
      by_name.push_back(chat);
    } else if (chat.username && normalize(*chat.username) == query) {
      by_username.push_back(chat);
    }
  }
  return by_name.empty() ? by_username : by_name;
}

std::string candidate_list(const std::vector<models::ChatSummary>& chats) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  const std::size_t shown = std::min(chats.size(), kMaxNamedCandidates);
  for (std::size_t i = 0; i < shown; ++i) list.push_back(chats[i].to_payload());
  return list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

models::ChatSummary select_chat(std::vector<models::ChatSummary> candidates,
                                std::string_view normalized_query) {
  std::vector<models::ChatSummary> chosen = exact_matches(candidates, normalized_query);
  if (chosen.empty()) chosen = std::move(candidates);
  std::stable_sort(chosen.begin(), chosen.end(),
                   [](const auto& a, const auto& b) { return a.id < b.id; });
  const auto same_id = [](const auto& a, const auto& b) { return a.id == b.id; };
  chosen.erase(std::unique(chosen.begin(), chosen.end(), same_id), chosen.end());

  if (chosen.size() == 1) return std::move(chosen.front());
  if (chosen.empty()) {
    throw mtproto::Error("No chat matched " + text::quoted(normalized_query) +
                         ". Search with list_chats or use @username");
  }
  throw mtproto::Error("Ambiguous chat name; choose a typed chat ID from these candidates: " +
                       candidate_list(chosen));
}

}  // namespace service
