/*
 * Pins the texts that an application error turns into: the JSON object with code name and message,
 * and the fixed messages of the builder functions. The JSON is compared as exact text, then parsed
 * again to show that escaping loses nothing.
 */
#include "core/app_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "core/json.hpp"

namespace vault::core {
namespace {

TEST(AppError, EveryCodeIsWrittenByName) {
  const std::pair<ErrorCode, const char*> cases[] = {
      {ErrorCode::WrongPasswordOrDamaged, "WrongPasswordOrDamaged"},
      {ErrorCode::Locked, "Locked"},
      {ErrorCode::Corrupt, "Corrupt"},
      {ErrorCode::Unsupported, "Unsupported"},
      {ErrorCode::Invalid, "Invalid"},
      {ErrorCode::Io, "Io"},
      {ErrorCode::Clipboard, "Clipboard"},
      {ErrorCode::NoVault, "NoVault"},
      {ErrorCode::VaultExists, "VaultExists"},
  };
  for (const auto& [code, name] : cases) {
    EXPECT_EQ(app_error_to_json({code, "m"}), std::string("{\"code\":\"") + name + "\",\"message\":\"m\"}");
  }
}

// Quotes and backslashes gain a backslash; the non-ASCII characters go out as they are, not as
// numeric escapes.
TEST(AppError, MessageIsEscapedAndReadsBackUnchanged) {
  const std::string message = "Say \"no\" to C:\\temp — naïve";
  const std::string json = app_error_to_json(invalid_error(message));
  EXPECT_EQ(json, "{\"code\":\"Invalid\",\"message\":\"Say \\\"no\\\" to C:\\\\temp — naïve\"}");
  auto doc = parse_json(json);
  ASSERT_TRUE(doc);
  EXPECT_EQ(json_string_view((*doc)["message"]), message);
}

TEST(AppError, Builders) {
  EXPECT_EQ(wrong_password_error(),
            (AppError{ErrorCode::WrongPasswordOrDamaged, "Wrong password, or the file is damaged."}));
  EXPECT_EQ(wrong_password_error().message.size(), 39u);
  EXPECT_EQ(corrupt_error("x").code, ErrorCode::Corrupt);
  // The text joins the system's description of the errno value with its number, which is 2 for
  // ENOENT on Linux.
  EXPECT_EQ(io_error(ENOENT), (AppError{ErrorCode::Io, "No such file or directory (os error 2)"}));
  EXPECT_EQ(io_error(EACCES), (AppError{ErrorCode::Io, "Permission denied (os error 13)"}));
}

}  // namespace
}  // namespace vault::core
