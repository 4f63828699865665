/*
 * Answers the generator, audit and settings commands with JSON replies. Password generation works
 * from its options alone, while the others reach the open session through require_unlocked, whose
 * result keeps the session lock until it is destroyed. The first step that fails supplies the
 * reply and ends the command.
 */
#include "commands/tool_commands.hpp"

#include <mutex>
#include <utility>

#include "commands/session_access.hpp"
#include "commands/vault_edit.hpp"
#include "core/json.hpp"
#include "core/validation.hpp"
#include "tools/audit.hpp"

namespace vault::commands {

core::Result<JsonReply> generate_password(const tools::GeneratorConfig& options) {
  auto password = tools::generate_password_string(options);
  if (!password) return tl::unexpected(std::move(password.error()));
  core::JsonWriter writer;
  writer.string(password->view());
  return json_reply(writer);
}

core::Result<JsonReply> audit_vault(AppState& state, AppHandle& app) {
  auto session = require_unlocked(state, app);
  if (!session) return tl::unexpected(std::move(session.error()));
  // A wall clock before 1970 ends the audit here, before a report is built.
  auto now = wall_clock_ms(state);
  if (!now) return tl::unexpected(std::move(now.error()));
  return tools::encode_audit_report(tools::build_audit_report((*session)->payload.items, *now));
}

core::Result<JsonReply> get_settings(AppState& state, AppHandle& app) {
  // Declared outside the block so that the copy outlives the lock, which is released before the
  // JSON is written.
  core::Settings settings;
  {
    auto session = require_unlocked(state, app);
    if (!session) return tl::unexpected(std::move(session.error()));
    core::touch_session(**session);
    settings = (*session)->payload.settings;
  }
  core::JsonWriter writer;
  core::settings_to_json(settings, writer);
  return json_reply(writer);
}

core::Result<JsonReply> set_settings(AppState& state, AppHandle& app, const core::Settings& settings) {
  // Invalid settings are refused before the lock is taken, so such a call cannot end an expired
  // session.
  if (auto valid = core::validate_settings(settings); !valid) return tl::unexpected(std::move(valid.error()));
  auto session = require_unlocked(state, app);
  if (!session) return tl::unexpected(std::move(session.error()));
  core::Session& live = **session;
  // Whole, last_export included.
  auto committed = commit_settings(state, live, settings);
  if (!committed) return tl::unexpected(std::move(committed.error()));
  // The session's settings are the new ones now, so the deadlines use the new minutes.
  core::touch_session(live);
  return json_null_reply();
}

}  // namespace vault::commands
