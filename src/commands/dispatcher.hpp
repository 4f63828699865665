// dispatcher.hpp — the command channel: matches a request's name among the 24 commands (byte
// for byte) and starts one task for it on the worker pool, which reads the named arguments,
// looks up the AppState, runs the body and sends the one reply. dispatch_command runs on the
// caller's thread (the main thread) and never waits; replies come from worker threads.
// Does not hold any lock itself; the bodies take the AppState's locks in its documented order.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/app_handle.hpp"
#include "platform/command_bridge.hpp"

namespace vault::commands {

inline constexpr std::size_t COMMAND_COUNT = 24;
extern const std::array<std::string_view, COMMAND_COUNT> COMMAND_NAMES;

struct CommandRequest {
  std::string command;
  core::SecretString args_json;  // as the bridge delivered it; text that is not JSON is raw bytes
  platform::CommandReply reply;
};

// True when the name is one of the 24 and its task was started; false (nothing started, no
// reply sent) otherwise.
[[nodiscard]] bool dispatch_command(AppHandle& app, CommandRequest request);

// What a handler does with arguments that are not a JSON object.
enum class ArgumentsForm : std::uint8_t {
  // The window's page: refused before the name is looked up, with "Invalid arguments for
  // command X: expected an object."
  ObjectOnly,
  // As delivered (the headless host): each argument reader says what is wrong.
  AsDelivered,
};

// The handler the shell calls: parses the arguments (the one parse; the text is wiped at
// once), dispatches, and answers an unknown name itself with the channel's "not found"
// failure. `app` must outlive every task it starts.
[[nodiscard]] platform::CommandHandler make_command_handler(AppHandle& app,
                                                            ArgumentsForm form = ArgumentsForm::AsDelivered);

}  // namespace vault::commands
