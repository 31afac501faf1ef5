#include "cli/parser.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cstddef>

#include "cli/help.h"
#include "mtproto/utf8.h"
#include "text/decimal.h"

namespace cli {

bool Matches::flag(std::string_view id) const {
  const auto found = values.find(id);
  return found != values.end() && std::get<bool>(found->second);
}

std::optional<std::string> Matches::text(std::string_view id) const {
  const auto found = values.find(id);
  if (found == values.end()) return std::nullopt;
  return std::get<std::string>(found->second);
}

std::optional<std::uint64_t> Matches::number(std::string_view id) const {
  const auto found = values.find(id);
  if (found == values.end()) return std::nullopt;
  return std::get<std::uint64_t>(found->second);
}

NumberParser unsigned_in_range(std::uint64_t min, std::uint64_t max) {
  return [min, max](std::string_view text) {
    std::uint64_t value;
    try {
      value = text::parse_decimal<std::uint64_t>(text);
    } catch (const text::InvalidNumber& error) {
      throw ValueRejected{error.what()};
    }
    if (value < min || value > max) {
      throw ValueRejected{fmt::format("{} is not in {}..={}", value, min, max)};
    }
    return value;
  };
}

NumberParser signed_in_range(std::int64_t min, std::int64_t max) {
  return [min, max](std::string_view text) {
    std::int64_t value;
    try {
      value = text::parse_decimal<std::int64_t>(text);
    } catch (const text::InvalidNumber& error) {
      throw ValueRejected{error.what()};
    }
    if (value < min || value > max) {
      throw ValueRejected{fmt::format("{} is not in {}..={}", value, min, max)};
    }
    return static_cast<std::uint64_t>(value);
  };
}

namespace {

// Signals the end of parsing with an error or a display request.
struct Stop {
  ParseError error;
};

bool looks_like_option(std::string_view token) { return token.size() > 1 && token[0] == '-'; }

std::string quoted(std::string_view bytes) {
  return fmt::format("'{}'", mtproto::utf8::repair(bytes));
}

class Parser {
 public:
  Parser(const CommandDefinition& root, const std::vector<std::string>& args)
      : root_(root), args_(args), view_(root_view(root)) {}

  Matches run() {
    if (args_.empty() && root_.help_when_empty) {
      stop(ErrorKind::DisplayHelpOnMissingArgumentOrSubcommand,
           render_help(view_, HelpLength::Short));
    }
    bool only_positionals = false;
    while (next_ < args_.size()) {
      const std::string& token = args_[next_++];
      if (!only_positionals && token == "--") {
        only_positionals = true;
      } else if (!only_positionals && token.starts_with("--")) {
        long_option(token);
      } else if (!only_positionals && looks_like_option(token)) {
        short_options(token);
      } else {
        positional(token);
      }
    }
    finish();
    return std::move(matches_);
  }

 private:
  [[noreturn]] void stop(ErrorKind kind, std::string text) {
    throw Stop{ParseError{kind, std::move(text)}};
  }

  [[noreturn]] void fail(ErrorKind kind, const std::string& message) {
    stop(kind, fmt::format("error: {}\n\nUsage: {}\n\nFor more information, try '--help'.\n",
                           message, render_usage(view_)));
  }

  void long_option(const std::string& token) {
    const std::string_view body = std::string_view(token).substr(2);
    const std::size_t equals = body.find('=');
    const std::string_view name = body.substr(0, equals);
    const auto found = std::find_if(
        view_.args.begin(), view_.args.end(),
        [&](const ArgDefinition* arg) { return !arg->positional() && arg->long_name == name; });
    if (found == view_.args.end()) {
      fail(ErrorKind::UnknownArgument, fmt::format("unexpected argument {} found", quoted(token)));
    }
    std::optional<std::string> inline_value;
    if (equals != std::string_view::npos) inline_value = std::string(body.substr(equals + 1));
    option(**found, std::move(inline_value), HelpLength::Long);
  }

  void short_options(const std::string& token) {
    for (std::size_t i = 1; i < token.size(); ++i) {
      const char letter = token[i];
      const auto found =
          std::find_if(view_.args.begin(), view_.args.end(),
                       [&](const ArgDefinition* arg) { return arg->short_name == letter; });
      if (found == view_.args.end()) {
        fail(ErrorKind::UnknownArgument,
             fmt::format("unexpected argument '-{}' found", mtproto::utf8::repair({&letter, 1})));
      }
      const ArgDefinition& arg = **found;
      if (arg.type == ValueType::Flag) {
        option(arg, std::nullopt, HelpLength::Short);
        continue;
      }
      std::string_view rest = std::string_view(token).substr(i + 1);
      if (rest.starts_with('=')) rest.remove_prefix(1);
      option(arg, rest.empty() ? std::nullopt : std::optional<std::string>(rest),
             HelpLength::Short);
      return;
    }
  }

  // `inline_value` is the text after "=" (or after a short option's letter).
  void option(const ArgDefinition& arg, std::optional<std::string> inline_value, HelpLength asked) {
    if (&arg == &help_flag()) stop(ErrorKind::DisplayHelp, render_help(view_, asked));
    if (&arg == &version_flag()) stop(ErrorKind::DisplayVersion, render_version(root_));
    if (arg.type == ValueType::Flag) {
      if (inline_value) {
        fail(ErrorKind::UnexpectedValue,
             fmt::format("unexpected value {} for {} found; no more were expected",
                         quoted(*inline_value), quoted(display_name(arg))));
      }
      record(arg, true);
      return;
    }
    if (!inline_value) {
      if (next_ >= args_.size() || looks_like_option(args_[next_])) {
        fail(ErrorKind::MissingValue,
             fmt::format("a value is required for {} but none was supplied",
                         quoted(display_name(arg))));
      }
      inline_value = args_[next_++];
    }
    record(arg, read_value(arg, *inline_value));
  }

  MatchedValue read_value(const ArgDefinition& arg, const std::string& raw) {
    if (arg.type == ValueType::Path) return raw;
    if (!mtproto::utf8::is_valid(raw)) {
      fail(ErrorKind::InvalidUtf8,
           fmt::format("invalid UTF-8 was detected in the value of {}", quoted(display_name(arg))));
    }
    if (arg.type == ValueType::Text) return raw;
    try {
      return arg.parse_number(raw);
    } catch (const ValueRejected& rejected) {
      fail(ErrorKind::ValueValidation, fmt::format("invalid value {} for {}: {}", quoted(raw),
                                                   quoted(display_name(arg)), rejected.reason));
    }
  }

  void record(const ArgDefinition& arg, MatchedValue value) {
    if (!matches_.values.emplace(arg.id, std::move(value)).second) {
      fail(ErrorKind::ArgumentRepeated,
           fmt::format("the argument {} cannot be used multiple times", quoted(display_name(arg))));
    }
  }

  void positional(const std::string& token) {
    if (!view_.subcommands.empty() && matches_.subcommand.empty()) {
      const auto found = std::find_if(
          view_.subcommands.begin(), view_.subcommands.end(),
          [&](const CommandDefinition* subcommand) { return subcommand->name == token; });
      if (found == view_.subcommands.end()) {
        fail(ErrorKind::InvalidSubcommand,
             fmt::format("unrecognized subcommand {}", quoted(token)));
      }
      matches_.subcommand = token;
      view_ = subcommand_view(root_, **found);
      positionals_taken_ = 0;
      return;
    }
    std::size_t seen = 0;
    for (const ArgDefinition* arg : view_.args) {
      if (!arg->positional()) continue;
      if (seen++ == positionals_taken_) {
        ++positionals_taken_;
        record(*arg, read_value(*arg, token));
        return;
      }
    }
    fail(ErrorKind::UnknownArgument, fmt::format("unexpected argument {} found", quoted(token)));
  }

  void finish() {
    if (view_.definition == &help_command()) help_subcommand();
    if (!view_.subcommands.empty() && matches_.subcommand.empty() &&
        view_.definition->subcommand_required) {
      std::vector<std::string_view> names;
      for (const CommandDefinition* subcommand : view_.subcommands)
        names.push_back(subcommand->name);
      fail(ErrorKind::MissingSubcommand,
           fmt::format("{} requires a subcommand but one was not provided\n  [subcommands: {}]",
                       quoted(view_.path), fmt::join(names, ", ")));
    }
    for (const ArgDefinition* arg : view_.args) {
      if (!matches_.values.contains(arg->id)) continue;
      for (const std::string& other_id : arg->conflicts_with) {
        if (!matches_.values.contains(other_id)) continue;
        const auto other = std::find_if(view_.args.begin(), view_.args.end(),
                                        [&](const ArgDefinition* a) { return a->id == other_id; });
        fail(ErrorKind::ArgumentConflict,
             fmt::format("the argument {} cannot be used with {}", quoted(display_name(*arg)),
                         quoted(display_name(**other))));
      }
    }
    std::string missing;
    for (const ArgDefinition* arg : view_.args) {
      if (arg->required && !matches_.values.contains(arg->id)) {
        missing += fmt::format("\n  {}", display_name(*arg));
      }
    }
    if (!missing.empty()) {
      fail(ErrorKind::MissingRequiredArgument,
           fmt::format("the following required arguments were not provided:{}", missing));
    }
    for (const ArgDefinition* arg : view_.args) {
      if (!arg->default_value.empty() && !matches_.values.contains(arg->id)) {
        matches_.values.emplace(arg->id, read_value(*arg, arg->default_value));
      }
    }
  }

  [[noreturn]] void help_subcommand() {
    const std::optional<std::string> name = matches_.text("command");
    CommandView target = root_view(root_);
    if (name) {
      const auto found = std::find_if(
          target.subcommands.begin(), target.subcommands.end(),
          [&](const CommandDefinition* subcommand) { return subcommand->name == *name; });
      if (found == target.subcommands.end()) {
        fail(ErrorKind::InvalidSubcommand,
             fmt::format("unrecognized subcommand {}", quoted(*name)));
      }
      target = subcommand_view(root_, **found);
    }
    stop(ErrorKind::DisplayHelp, render_help(target, HelpLength::Long));
  }

  const CommandDefinition& root_;
  const std::vector<std::string>& args_;
  CommandView view_;
  Matches matches_;
  std::size_t next_ = 0;
  std::size_t positionals_taken_ = 0;
};

}  // namespace

std::variant<Matches, ParseError> parse(const CommandDefinition& root,
                                        const std::vector<std::string>& args) {
  try {
    return Parser(root, args).run();
  } catch (Stop& stop) {
    return std::move(stop.error);
  }
}

}  // namespace cli
