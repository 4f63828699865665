/*
 * Makes the error values that the rest of the program returns and turns one into a JSON object
 * with its code's name and its message. System error numbers become readable text here, so an
 * AppError carries only a code and a message.
 */
#include "core/app_error.hpp"

#include <cstring>

#include "core/json.hpp"

namespace vault::core {

std::string_view error_code_name(ErrorCode code) noexcept {
  // With no default case, compilers can warn when a new code lacks a name; a value outside the
  // enumeration falls through to "Io".
  switch (code) {
    case ErrorCode::WrongPasswordOrDamaged: return "WrongPasswordOrDamaged";
    case ErrorCode::Locked: return "Locked";
    case ErrorCode::Corrupt: return "Corrupt";
    case ErrorCode::Unsupported: return "Unsupported";
    case ErrorCode::Invalid: return "Invalid";
    case ErrorCode::Io: return "Io";
    case ErrorCode::Clipboard: return "Clipboard";
    case ErrorCode::NoVault: return "NoVault";
    case ErrorCode::VaultExists: return "VaultExists";
  }
  return "Io";
}

AppError corrupt_error(std::string message) { return {ErrorCode::Corrupt, std::move(message)}; }
AppError invalid_error(std::string message) { return {ErrorCode::Invalid, std::move(message)}; }
// One message covers both causes, so the caller cannot tell which it was.
AppError wrong_password_error() {
  return {ErrorCode::WrongPasswordOrDamaged, "Wrong password, or the file is damaged."};
}

std::string os_error_text(int os_error) {
  char buffer[256];
  // GNU strerror_r returns a pointer that may or may not be into the buffer.
  const char* text = strerror_r(os_error, buffer, sizeof buffer);
  // Copied into a string at once, since the text may lie in the local buffer. Error 2 on Linux
  // gives "No such file or directory (os error 2)".
  std::string out = text != nullptr ? text : "Unknown error";
  out += " (os error ";
  out += std::to_string(os_error);
  out += ")";
  return out;
}

AppError io_error(int os_error) { return {ErrorCode::Io, os_error_text(os_error)}; }
AppError io_error(std::string description) { return {ErrorCode::Io, std::move(description)}; }

std::string app_error_to_json(AppError error) {
  JsonWriter writer;
  writer.start_object();
  writer.key("code");
  writer.string(error_code_name(error.code));
  writer.key("message");
  writer.string(error.message);
  writer.end_object();
  // The text is copied out because the writer ends with this function.
  return std::string(writer.view());
}

}  // namespace vault::core
