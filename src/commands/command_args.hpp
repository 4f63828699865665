// command_args.hpp — the arguments of one request and the readers of its named arguments. A
// reader's failure is the channel's argument failure: a sentence that names the key, the
// command and the reason. Not thread-safe per object (a task owns its arguments).
// Does not know which command reads which key (the dispatcher's table does).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "core/item_input.hpp"
#include "core/json.hpp"
#include "core/secret_string.hpp"
#include "core/settings.hpp"
#include "tools/generator.hpp"

namespace vault::commands {

// The failure value is the channel's sentence (not yet encoded as JSON).
template <typename T>
using ArgResult = tl::expected<T, std::string>;

class CommandArgs {
 public:
  // `args_json` as the bridge delivered it: text that is not JSON counts as raw bytes.
  CommandArgs(std::string_view command, std::string_view args_json);

  [[nodiscard]] std::string_view command() const noexcept { return command_; }
  [[nodiscard]] bool is_object() const noexcept { return document_ && document_->IsObject(); }
  // The value under `key`, or the channel's failure (raw bytes, not an object, repeated
  // member names, missing key).
  [[nodiscard]] ArgResult<const core::JsonValue*> member(std::string_view key) const;

 private:
  std::string command_;
  std::optional<core::JsonDocument> document_;  // absent: not JSON
  // Whether the object's member names are all different, checked once for every key read.
  core::JsonResult<void> unique_names_;
};

// A text argument: a JSON string (null is not a text).
[[nodiscard]] ArgResult<core::SecretString> read_arg(const CommandArgs& args, std::string_view key);

// An object argument handed to its type's JSON reader; the reader's complaint is the reason.
template <typename Reader>
[[nodiscard]] auto read_object_arg(const CommandArgs& args, std::string_view key, Reader reader)
    -> ArgResult<typename std::invoke_result_t<Reader, const core::JsonValue&>::value_type>;

// "item" of save_item, "settings" of set_settings, "options" of generate_password.
[[nodiscard]] ArgResult<core::ItemInput> read_item_arg(const CommandArgs& args);
[[nodiscard]] ArgResult<core::Settings> read_settings_arg(const CommandArgs& args);
[[nodiscard]] ArgResult<tools::GeneratorConfig> read_options_arg(const CommandArgs& args);

std::string argument_failure(const CommandArgs& args, std::string_view key, std::string_view reason);

template <typename Reader>
auto read_object_arg(const CommandArgs& args, std::string_view key, Reader reader)
    -> ArgResult<typename std::invoke_result_t<Reader, const core::JsonValue&>::value_type> {
  auto value = args.member(key);
  if (!value) return tl::unexpected(std::move(value.error()));
  auto read = reader(**value);
  if (!read) return tl::unexpected(argument_failure(args, key, read.error()));
  return std::move(*read);
}

}  // namespace vault::commands
