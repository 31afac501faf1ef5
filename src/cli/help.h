#pragma once

#include <string>
#include <vector>

#include "cli/spec.h"

namespace cli {

// A command as the user reaches it: its name path, its own arguments followed by
// the inherited global ones and the built-in flags, and its subcommands with the
// built-in `help`.
struct CommandView {
  std::string path;  // "vintorak read"
  const CommandSpec* spec = nullptr;
  std::vector<const ArgSpec*> args;
  std::vector<const CommandSpec*> subcommands;
};

enum class HelpLength { Short, Long };

// The built-in arguments and subcommand; the parser recognises them by address.
const ArgSpec& help_flag();
const ArgSpec& version_flag();
const CommandSpec& help_command();

CommandView root_view(const CommandSpec& root);
CommandView subcommand_view(const CommandSpec& root, const CommandSpec& subcommand);

std::string render_help(const CommandView& view, HelpLength length);
std::string render_usage(const CommandView& view);
std::string render_version(const CommandSpec& root);

// "--limit <LIMIT>", "-q" style name of an argument as error messages show it.
std::string display_name(const ArgSpec& arg);

}  // namespace cli
