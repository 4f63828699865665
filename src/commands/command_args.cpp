/*
 * Parses a request's arguments once, then serves typed reads of single keys from the kept
 * document. The constructor never fails: it records what it found, and the first read reports the
 * problem. Each typed reader goes through read_object_arg, which calls member and then the type's
 * JSON reader, so both kinds of failure end in the same sentence form.
 */
#include "commands/command_args.hpp"

#include <utility>

#include "commands/command_reply.hpp"
#include "core/json_members.hpp"

namespace vault::commands {

CommandArgs::CommandArgs(std::string_view command, std::string_view args_json) : command_(command) {
  auto parsed = core::parse_json(args_json);
  // The parse error is dropped; an empty document_ is what member later reports as raw bytes.
  if (!parsed) return;
  document_.emplace(std::move(*parsed));
  // Other roots skip this check because member refuses them before it looks at unique_names_.
  if (document_->IsObject()) unique_names_ = core::check_unique_names(*document_);
}

std::string argument_failure(const CommandArgs& args, std::string_view key, std::string_view reason) {
  return argument_failure_sentence(key, args.command(), reason);
}

// The checks run from the whole document down to the key, so the broadest fault is the one named.
// The pointer leads into document_ and must not outlive this object.
ArgResult<const core::JsonValue*> CommandArgs::member(std::string_view key) const {
  if (!document_) return tl::unexpected(argument_failure(*this, key, "the arguments are raw bytes, not a JSON object"));
  const core::JsonValue& root = *document_;
  if (!root.IsObject()) {
    return tl::unexpected(
        argument_failure(*this, key, "the arguments are " + core::json_type_name(root) + ", not a JSON object"));
  }
  // One repeated name spoils every read: with {"a":1,"a":2,"b":3}, asking for b fails too.
  if (!unique_names_) return tl::unexpected(argument_failure(*this, key, unique_names_.error()));
  const core::JsonValue* value = core::find_member(root, key);
  if (value == nullptr) return tl::unexpected(argument_failure(*this, key, "the key is missing"));
  return value;
}

ArgResult<core::SecretString> read_arg(const CommandArgs& args, std::string_view key) {
  return read_object_arg(args, key, [key](const core::JsonValue& value) { return core::json_value_as<core::SecretString>(value, key, false); });
}

ArgResult<core::ItemInput> read_item_arg(const CommandArgs& args) {
  return read_object_arg(args, "item", [](const core::JsonValue& value) { return core::item_input_from_json(value); });
}

ArgResult<core::Settings> read_settings_arg(const CommandArgs& args) {
  return read_object_arg(args, "settings",
                         [](const core::JsonValue& value) { return core::settings_from_json(value); });
}

ArgResult<tools::GeneratorConfig> read_options_arg(const CommandArgs& args) {
  return read_object_arg(args, "options",
                         [](const core::JsonValue& value) { return tools::generator_config_from_json(value); });
}

}  // namespace vault::commands
