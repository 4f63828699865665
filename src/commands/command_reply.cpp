/*
 * Builds the outcome of a command and hands it to the bridge. An AppError becomes an object
 * through error_reply, while a channel sentence becomes a JSON string through channel_failure. The
 * sentence builders return plain text, which still needs that encoding before it can be sent.
 */
#include "commands/command_reply.hpp"

#include <utility>

#include "core/unicode.hpp"

namespace vault::commands {

JsonReply json_null_reply() { return JsonReply("null"); }

JsonReply json_reply(const core::JsonWriter& writer) { return writer.take_secret(); }

CommandOutcome success_outcome(JsonReply json) { return CommandOutcome{true, std::move(json)}; }

CommandOutcome error_reply(const core::AppError& error) {
  return CommandOutcome{false, core::SecretString(core::app_error_to_json(error))};
}

CommandOutcome channel_failure(std::string_view sentence) {
  core::JsonWriter writer;
  // Sentences can quote a command name or key as it was received, so the bytes are repaired before
  // they are encoded.
  writer.string(core::repaired_utf8(sentence));
  return CommandOutcome{false, writer.take_secret()};
}

CommandOutcome outcome_of(core::Result<JsonReply> result) {
  if (!result) return error_reply(result.error());
  return success_outcome(std::move(*result));
}

void send_reply(const platform::CommandReply& reply, CommandOutcome outcome) {
  // With no callback there is nobody to answer, and the outcome is dropped.
  if (!reply) return;
  reply(outcome.ok, std::move(outcome.json));
}

std::string command_not_found_sentence(std::string_view command) {
  return "Command \"" + std::string(command) + "\" was not found.";
}

std::string missing_state_sentence(std::string_view command) {
  return "The application state is not available yet for command \"" + std::string(command) + "\".";
}

std::string arguments_not_object_sentence(std::string_view command) {
  // The command stands unquoted here, unlike in the other sentences; the page's bridge words it
  // the same way, so both must change together.
  return "Invalid arguments for command " + std::string(command) + ": expected an object.";
}

// The closing full stop is added here, so a reason comes without one: "item", "save_item" and "the
// key is missing" give: Invalid argument "item" for command "save_item": the key is missing.
std::string argument_failure_sentence(std::string_view key, std::string_view command, std::string_view reason) {
  return "Invalid argument \"" + std::string(key) + "\" for command \"" + std::string(command) +
         "\": " + std::string(reason) + ".";
}

}  // namespace vault::commands
