// command_reply.hpp — the one reply of a command: a success carrying a JSON value, or a failure
// carrying the {code, message} object of an AppError or, for the channel's own failures, a JSON
// string with a plain English sentence. Plain values; send_reply may be called from any thread.
// Does not decide what a command replies.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "core/app_error.hpp"
#include "core/json.hpp"
#include "core/secret_string.hpp"
#include "platform/command_bridge.hpp"

namespace vault::commands {

// One encoded JSON value (a command's result); it may carry a secret (reveal_field).
using JsonReply = core::SecretString;

struct CommandOutcome {
  bool ok = false;
  core::SecretString json;
};

[[nodiscard]] JsonReply json_null_reply();
// The value `writer` holds, as a reply.
[[nodiscard]] JsonReply json_reply(const core::JsonWriter& writer);
// {"<name>":value}, the replies that say one thing.
template <typename Value>
[[nodiscard]] JsonReply json_object_reply(std::string_view name, const Value& value) {
  core::JsonWriter writer;
  writer.start_object();
  if constexpr (std::is_same_v<Value, bool>) {
    writer.member_bool(name, value);
  } else if constexpr (std::is_integral_v<Value>) {
    writer.member_uint(name, value);
  } else {
    writer.member(name, value);
  }
  writer.end_object();
  return json_reply(writer);
}

[[nodiscard]] CommandOutcome success_outcome(JsonReply json);
// The {code, message} object of `error`.
[[nodiscard]] CommandOutcome error_reply(const core::AppError& error);
// A channel failure: `sentence` as a JSON string (bytes that are not UTF-8 become U+FFFD).
[[nodiscard]] CommandOutcome channel_failure(std::string_view sentence);
// A body's result: its JSON on success, the error object otherwise.
[[nodiscard]] CommandOutcome outcome_of(core::Result<JsonReply> result);

// Hands the outcome to the bridge; the bridge's reply is called exactly once per request.
void send_reply(const platform::CommandReply& reply, CommandOutcome outcome);

// The channel's sentences.
[[nodiscard]] std::string command_not_found_sentence(std::string_view command);
[[nodiscard]] std::string missing_state_sentence(std::string_view command);
// The window's refusal of arguments that are not a JSON object (the page's bridge says the same).
[[nodiscard]] std::string arguments_not_object_sentence(std::string_view command);
[[nodiscard]] std::string argument_failure_sentence(std::string_view key, std::string_view command,
                                                    std::string_view reason);

}  // namespace vault::commands
