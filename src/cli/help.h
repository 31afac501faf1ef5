#pragma once

#include <string>
#include <vector>

#include "cli/definition.h"

namespace cli {

// A command as the user reaches it: its name path, its own arguments followed by
// the inherited global ones and the built-in flags, and its subcommands with the
// built-in `help`.
struct CommandView {
  std::string path;  // "vintorak read"
  const CommandDefinition* definition = nullptr;
  std::vector<const ArgDefinition*> args;
  std::vector<const CommandDefinition*> subcommands;
};

enum class HelpLength { Short, Long };

// The built-in arguments and subcommand; the parser recognises them by address.
const ArgDefinition& help_flag();
const ArgDefinition& version_flag();
const CommandDefinition& help_command();

CommandView root_view(const CommandDefinition& root);
CommandView subcommand_view(const CommandDefinition& root, const CommandDefinition& subcommand);

std::string render_help(const CommandView& view, HelpLength length);
std::string render_usage(const CommandView& view);
std::string render_version(const CommandDefinition& root);

// An argument as help lines and error messages name it: "--limit <LIMIT>", "<CHAT>".
std::string display_name(const ArgDefinition& arg);

}  // namespace cli
