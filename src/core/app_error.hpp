// app_error.hpp — the one failure type of the vault, its tools and its commands, with the
// nine error codes and their JSON form. Plain values; no threading concerns. Messages are
// for the user: no secret ever goes into one.
#pragma once

#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace vault::core {

enum class ErrorCode {
  WrongPasswordOrDamaged = 0,
  Locked = 1,
  Corrupt = 2,
  Unsupported = 3,
  Invalid = 4,
  Io = 5,
  Clipboard = 6,
  NoVault = 7,
  VaultExists = 8,
};

struct AppError {
  ErrorCode code;
  std::string message;

  friend bool operator==(const AppError&, const AppError&) = default;
};

// Every fallible operation returns its value or an AppError; only calls that std::expected
// also has are used, so the alias can move to C++23 unchanged.
template <typename T>
using Result = tl::expected<T, AppError>;
using Status = Result<void>;

[[nodiscard]] inline tl::unexpected<AppError> fail(ErrorCode code, std::string message) {
  return tl::unexpected(AppError{code, std::move(message)});
}

// Input refused by one of the rules, as a failed result.
[[nodiscard]] inline tl::unexpected<AppError> invalid(std::string message) {
  return fail(ErrorCode::Invalid, std::move(message));
}

[[nodiscard]] std::string_view error_code_name(ErrorCode code) noexcept;

[[nodiscard]] AppError corrupt_error(std::string message);
[[nodiscard]] AppError invalid_error(std::string message);
[[nodiscard]] AppError wrong_password_error();
// The operating system's description of errno `os_error`, as "<text> (os error N)".
[[nodiscard]] AppError io_error(int os_error);
// An I/O failure that carries its own text.
[[nodiscard]] AppError io_error(std::string description);
[[nodiscard]] std::string os_error_text(int os_error);

// {"code":"<name>","message":"<message>"}, compact.
[[nodiscard]] std::string app_error_to_json(AppError error);

}  // namespace vault::core
