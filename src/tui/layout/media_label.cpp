// The one-line description of a media asset: an icon, then what it is, its
// dimensions, its length and its size.

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "text/trim.h"
#include "tui/layout/layout.h"
#include "tui/text/text.h"

namespace tui::layout {
namespace {

struct KindInfo {
  std::string_view kind;
  std::string_view icon;
  std::string_view word;
  // The file name, when there is one, says more than the word.
  bool named;
};

constexpr KindInfo kKinds[] = {
    {"photo", "📷", "Photo", false},
    {"video", "🎬", "Video", true},
    {"voice", "🎤", "Voice message", false},
    {"audio", "🎵", "Audio", true},
    {"video_note", "📹", "Video message", false},
    {"animation", "🎥", "GIF", false},
    {"sticker", "✨", "Sticker", false},
    {"document", "📄", "File", true},
};
constexpr KindInfo kOtherKind{"", "📄", "File", false};

const KindInfo& kind_info(std::string_view kind) {
  for (const KindInfo& info : kKinds) {
    if (info.kind == kind) return info;
  }
  return kOtherKind;
}

bool has_dimensions(std::string_view kind) {
  return kind == "photo" || kind == "video" || kind == "animation";
}

// Whole seconds: fractions dropped, negative and unreadable values as 0.
std::uint64_t whole_seconds(double seconds) {
  // Far beyond any real length; keeps the conversion defined.
  constexpr double kLongest = 1e15;
  if (!(seconds > 0)) return 0;
  return static_cast<std::uint64_t>(std::min(seconds, kLongest));
}

std::string duration_text(double seconds) {
  const std::uint64_t total = whole_seconds(seconds);
  char text[48];
  if (total < 3600) {
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(total / 60),
                  static_cast<unsigned long long>(total % 60));
  } else {
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu",
                  static_cast<unsigned long long>(total / 3600),
                  static_cast<unsigned long long>(total / 60 % 60),
                  static_cast<unsigned long long>(total % 60));
  }
  return text;
}

std::string size_text(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  constexpr const char* kUnits[] = {"KB", "MB", "GB"};
  double value = static_cast<double>(bytes) / 1024;
  std::size_t unit = 0;
  while (value >= 1024 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  char text[48];
  if (value >= 10) {
    std::snprintf(text, sizeof text, "%.0f %s", std::round(value), kUnits[unit]);
  } else {
    std::snprintf(text, sizeof text, "%.1f %s", std::round(value * 10) / 10, kUnits[unit]);
  }
  return text;
}

}  // namespace

std::string media_label(const models::MediaAsset& asset) {
  const KindInfo& info = kind_info(asset.kind);
  std::vector<std::string> parts;
  std::string name;
  if (info.named && asset.file_name) {
    name = text::sanitize(*asset.file_name, true);
    if (::text::trim_unicode_whitespace(name).empty()) name.clear();
  }
  parts.push_back(name.empty() ? std::string(info.word) : std::move(name));
  if (has_dimensions(asset.kind) && asset.width && asset.height) {
    parts.push_back(
        text::concat({std::to_string(*asset.width), "×", std::to_string(*asset.height)}));
  }
  if (asset.duration_seconds) parts.push_back(duration_text(*asset.duration_seconds));
  if (asset.size_bytes) parts.push_back(size_text(*asset.size_bytes));

  std::string label(info.icon);
  label += ' ';
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) label += " · ";
    label += parts[i];
  }
  return label;
}

}  // namespace tui::layout
