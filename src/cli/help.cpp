#include "cli/help.h"

#include <fmt/format.h>

#include <algorithm>

namespace cli {

namespace {

ArgDefinition builtin_flag(const char* name, char short_name, const char* help) {
  ArgDefinition flag;
  flag.id = name;
  flag.long_name = name;
  flag.short_name = short_name;
  flag.help = help;
  return flag;
}

// `help [COMMAND]`: prints the long help of the root or of the named subcommand.
CommandDefinition make_help_command() {
  ArgDefinition target;
  target.id = "command";
  target.value_name = "COMMAND";
  target.help = "The subcommand whose help to print";
  target.type = ValueType::Text;
  CommandDefinition command;
  command.name = "help";
  command.about = "Print this message or the help of the given subcommand";
  command.args.push_back(std::move(target));
  return command;
}

}  // namespace

const ArgDefinition& help_flag() {
  // Its help line depends on the help's length; see help_text.
  static const ArgDefinition flag = builtin_flag("help", 'h', "");
  return flag;
}

const ArgDefinition& version_flag() {
  static const ArgDefinition flag = builtin_flag("version", 'V', "Print version");
  return flag;
}

const CommandDefinition& help_command() {
  static const CommandDefinition command = make_help_command();
  return command;
}

namespace {

std::string help_text(const ArgDefinition& arg, HelpLength length) {
  if (&arg == &help_flag()) {
    return length == HelpLength::Short ? "Print help (see more with '--help')"
                                       : "Print help (see a summary with '-h')";
  }
  std::string text = arg.help;
  if (!arg.default_value.empty()) {
    if (!text.empty()) text += ' ';
    text += fmt::format("[default: {}]", arg.default_value);
  }
  return text;
}

// "<NAME>" for a required value, "[NAME]" for an optional one.
std::string bracketed(const std::string& name, bool required) {
  std::string out(1, required ? '<' : '[');
  out += name;
  out += required ? '>' : ']';
  return out;
}

// The left column of an argument's help line.
std::string left_column(const ArgDefinition& arg) {
  if (arg.positional()) return bracketed(arg.value_name, arg.required);
  std::string left = "    ";
  if (arg.short_name != '\0') {
    left[0] = '-';
    left[1] = arg.short_name;
    left[2] = ',';
  }
  left += "--";
  left += arg.long_name;
  if (!arg.value_name.empty()) {
    left += ' ';
    left += bracketed(arg.value_name, true);
  }
  return left;
}

void render_entries(std::string& out, const std::string& title,
                    const std::vector<const ArgDefinition*>& args, std::size_t width,
                    HelpLength length) {
  if (args.empty()) return;
  out += fmt::format("\n{}:\n", title);
  bool first = true;
  for (const ArgDefinition* arg : args) {
    const std::string left = left_column(*arg);
    const std::string help = help_text(*arg, length);
    if (length == HelpLength::Short) {
      out += fmt::format("  {}", left);
      if (!help.empty()) out += fmt::format("{:<{}}{}", "", width - left.size() + 2, help);
      out += '\n';
    } else {
      if (!first) out += '\n';
      out += fmt::format("  {}\n", left);
      if (!help.empty()) out += fmt::format("          {}\n", help);
    }
    first = false;
  }
}

}  // namespace

CommandView root_view(const CommandDefinition& root) {
  CommandView view;
  view.path = root.name;
  view.definition = &root;
  for (const ArgDefinition& arg : root.args) view.args.push_back(&arg);
  view.args.push_back(&help_flag());
  if (!root.version.empty()) view.args.push_back(&version_flag());
  for (const CommandDefinition& subcommand : root.subcommands)
    view.subcommands.push_back(&subcommand);
  if (!root.subcommands.empty()) view.subcommands.push_back(&help_command());
  return view;
}

CommandView subcommand_view(const CommandDefinition& root, const CommandDefinition& subcommand) {
  CommandView view;
  view.path = root.name;
  view.path += ' ';
  view.path += subcommand.name;
  view.definition = &subcommand;
  for (const ArgDefinition& arg : subcommand.args) view.args.push_back(&arg);
  for (const ArgDefinition& arg : root.args) {
    if (arg.global) view.args.push_back(&arg);
  }
  view.args.push_back(&help_flag());
  for (const CommandDefinition& nested : subcommand.subcommands)
    view.subcommands.push_back(&nested);
  return view;
}

std::string render_usage(const CommandView& view) {
  std::string usage = view.path;
  const bool has_options = std::any_of(view.args.begin(), view.args.end(),
                                       [](const ArgDefinition* arg) { return !arg->positional(); });
  if (has_options) usage += " [OPTIONS]";
  for (const ArgDefinition* arg : view.args) {
    if (arg->positional()) {
      usage += ' ';
      usage += left_column(*arg);
    }
  }
  if (!view.subcommands.empty()) {
    usage += view.definition->subcommand_required ? " <COMMAND>" : " [COMMAND]";
  }
  return usage;
}

std::string render_help(const CommandView& view, HelpLength length) {
  const CommandDefinition& definition = *view.definition;
  std::string out;
  const std::string& about = length == HelpLength::Long && !definition.long_about.empty()
                                 ? definition.long_about
                                 : definition.about;
  if (!about.empty()) out += fmt::format("{}\n\n", about);
  out += fmt::format("Usage: {}\n", render_usage(view));

  if (!view.subcommands.empty()) {
    std::size_t width = 0;
    for (const CommandDefinition* subcommand : view.subcommands) {
      width = std::max(width, subcommand->name.size());
    }
    out += "\nCommands:\n";
    for (const CommandDefinition* subcommand : view.subcommands) {
      out += fmt::format("  {:<{}}{}\n", subcommand->name, width + 2, subcommand->about);
    }
  }

  std::vector<const ArgDefinition*> positionals;
  std::vector<const ArgDefinition*> options;
  std::size_t width = 0;
  for (const ArgDefinition* arg : view.args) {
    (arg->positional() ? positionals : options).push_back(arg);
    width = std::max(width, left_column(*arg).size());
  }
  render_entries(out, "Arguments", positionals, width, length);
  render_entries(out, "Options", options, width, length);

  if (!definition.after_help.empty()) out += fmt::format("\n{}\n", definition.after_help);
  return out;
}

std::string render_version(const CommandDefinition& root) {
  return fmt::format("{} {}\n", root.name, root.version);
}

std::string display_name(const ArgDefinition& arg) {
  if (arg.positional()) return bracketed(arg.value_name, true);
  std::string name = "--";
  name += arg.long_name;
  if (!arg.value_name.empty()) {
    name += ' ';
    name += bracketed(arg.value_name, true);
  }
  return name;
}

}  // namespace cli
