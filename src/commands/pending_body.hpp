// pending_body.hpp — the reply of a command whose body is not built yet, so that every name of
// the channel is answered from the start. Stateless. Goes away once the last body is in.
#pragma once

#include "core/app_error.hpp"

namespace vault::commands {

[[nodiscard]] inline tl::unexpected<core::AppError> body_not_built() {
  return core::fail(core::ErrorCode::Io, "This command is not available yet.");
}

}  // namespace vault::commands
