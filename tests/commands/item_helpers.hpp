// item_helpers.hpp — what the item, TOTP, settings and backup command tests share on top of
// AppFixture: adding items through save_item, reading reply members, the session's payload
// and deadlines, and the vault file opened again with a password.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "commands/app_fixture.hpp"
#include "core/json.hpp"
#include "core/payload.hpp"
#include "core/vault_format.hpp"
#include "core/vault_store.hpp"
#include "support/error_json.hpp"
#include "support/file_size_limit.hpp"
#include "support/json_member.hpp"

namespace vault::test {

// The failure reply of an AppError.
inline Reply error_reply(std::string_view code, std::string_view message) {
  return Reply{false, error_json(code, message)};
}
inline Reply invalid_reply(std::string_view message) { return error_reply("Invalid", message); }
inline Reply locked_reply() { return error_reply("Locked", "Vault is locked."); }

// A JSON string literal of `text`.
inline std::string json_quoted(std::string_view text) {
  core::JsonWriter writer;
  writer.string(text);
  return std::string(writer.view());
}

// A well-formed id that no test's vault holds.
inline constexpr std::string_view UNKNOWN_ITEM_ID = "0f8fad5b-d9cb-469f-a165-70867728950e";

inline std::string id_args(std::string_view id) { return "{\"id\":" + json_quoted(id) + "}"; }
inline std::string field_args(std::string_view id, std::string_view field) {
  return "{\"id\":" + json_quoted(id) + ",\"field\":" + json_quoted(field) + "}";
}

// One member of a JSON object reply, written back as JSON ("\"text\"", "12", "null").
inline std::string member_json(const std::string& json, std::string_view key) {
  auto document = core::parse_json(json);
  if (!document || !document->IsObject()) {
    ADD_FAILURE() << "not a JSON object: " << json;
    return {};
  }
  auto member = json_member(*document, key);
  const core::JsonValue* value = member ? *member : nullptr;
  if (value == nullptr) return "<absent>";
  core::JsonWriter writer;
  writer.value(*value);
  return std::string(writer.view());
}

// A string member of a reply as plain text.
inline std::string member_text(const std::string& json, std::string_view key) {
  auto document = core::parse_json(json);
  if (!document || !document->IsObject()) return "<not an object>";
  auto member = json_member(*document, key);
  const core::JsonValue* value = member ? *member : nullptr;
  if (value == nullptr || !value->IsString()) return "<absent>";
  return std::string(core::json_string_view(*value));
}

inline Reply save(AppFixture& fixture, std::string_view item_json) {
  return fixture.call("save_item", "{\"item\":" + std::string(item_json) + "}");
}

// Saves a new item and gives its id (empty, with a failure, when it was refused).
inline std::string add(AppFixture& fixture, std::string_view item_json) {
  const Reply reply = save(fixture, item_json);
  EXPECT_TRUE(reply.ok) << reply.json;
  return reply.ok ? member_text(reply.json, "id") : std::string();
}

inline std::string login_json(std::string_view title, std::string_view extra = "") {
  std::string json = R"({"kind":"password","title":)" + json_quoted(title) + R"(,"username":"ada","password":"pw-1")";
  if (!extra.empty()) json += "," + std::string(extra);
  return json + "}";
}

// The live session's monotonic deadline (absent when locked).
inline std::optional<core::Clock::MonotonicTime> deadline(AppFixture& fixture) {
  std::lock_guard lock(fixture.state->session.mutex);
  if (!fixture.state->session.value) return std::nullopt;
  return fixture.state->session.value->deadline;
}

inline std::optional<core::Clock::WallTime> wall_deadline(AppFixture& fixture) {
  std::lock_guard lock(fixture.state->session.mutex);
  if (!fixture.state->session.value) return std::nullopt;
  return fixture.state->session.value->wall_deadline;
}

inline std::string payload_json_of(const core::Payload& payload) {
  core::JsonWriter writer;
  core::payload_to_json(payload, writer);
  return std::string(writer.view());
}

// The session's payload as the file would store it ("<locked>" without a session).
inline std::string session_json(AppFixture& fixture) {
  std::lock_guard lock(fixture.state->session.mutex);
  if (!fixture.state->session.value) return "<locked>";
  return payload_json_of(fixture.state->session.value->payload);
}

// The vault file opened with `password` under its own header's salt and costs.
inline core::Result<core::Payload> open_file_with(const std::filesystem::path& data_dir, std::string_view password) {
  auto bytes = core::read_vault_file(data_dir);
  if (!bytes) return tl::unexpected(bytes.error());
  auto header = core::parse_vault_header(*bytes);
  if (!header) return tl::unexpected(header.error());
  auto key = core::derive_key(core::SecretString(password), header->salt, header->kdf);
  if (!key) return tl::unexpected(key.error());
  auto opened = core::open_vault(*bytes, *key);
  if (!opened) return tl::unexpected(opened.error());
  return std::move(opened->payload);
}

inline std::string file_json(AppFixture& fixture, std::string_view password = PASSWORD) {
  auto payload = open_file_with(fixture.state->data_dir, password);
  if (!payload) return "<" + payload.error().message + ">";
  return payload_json_of(*payload);
}

}  // namespace vault::test
