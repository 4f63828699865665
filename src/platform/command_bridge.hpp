// command_bridge.hpp — how a named command travels from the page to the back end and its
// answer back. The window shell calls the handler on its main thread; the handler returns at
// once and calls `reply` later, from any thread, exactly once.
#pragma once

#include <functional>
#include <string>

#include "core/secret_string.hpp"

namespace vault::platform {

// ok: `json` is the reply value. Not ok: `json` is the failure value as the page receives it
// (the {"code","message"} object, or a JSON string for the channel's own failures).
// Arguments and replies may hold passwords and item texts, so both travel in wiping buffers.
using CommandReply = std::function<void(bool ok, core::SecretString json)>;
using CommandHandler = std::function<void(std::string command, core::SecretString args_json, CommandReply reply)>;

}  // namespace vault::platform
