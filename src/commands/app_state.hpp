// app_state.hpp — the one application state shared by the command tasks, the ticker thread
// and the exit handler. data_dir, clock, system_time and new_key_costs are fixed at creation
// and read without a lock; the four other fields each sit behind their own mutex.
// Holds no behaviour beyond wiping what it holds when it is destroyed.
//
// Lock order (every user keeps it; an arrow means "taken while the first is held"):
//   1. last_activity -> session          (activity)
//   2. session -> clipboard              (copy_field)
//   3. backup_path is never held together with another lock.
//   4. Nothing takes session or last_activity while holding clipboard, and nothing takes
//      last_activity while holding session.
//   5. No lock is held while a key is derived or a file dialog is open.
// The ticker takes clipboard alone on every wake, and session then (after releasing it)
// clipboard for an auto-lock; the exit handler takes clipboard, then session. Ending a session
// (lock, an auto-lock, an expired one met by a command) is one step, session_access.hpp's:
// wiped under session, the own copy cleared under clipboard alone, the event sent unlocked.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "core/clock.hpp"
#include "core/file_system.hpp"
#include "core/guarded.hpp"
#include "core/session.hpp"
#include "core/vault_format.hpp"
#include "commands/clipboard_state.hpp"

namespace vault::commands {

struct AppStateOptions {
  // The readings that are not idle deadlines: the clipboard's clear time, the activity
  // throttle, item timestamps. Absent: the same clock as the sessions.
  std::shared_ptr<const core::Clock> system_time;
  // The costs of every new key (create_vault, change_password).
  core::KdfParams new_key_costs = core::DEFAULT_KDF_PARAMS;
  // What writes vault.bin and backup files. Absent: the real file system.
  core::FileSystem* files = nullptr;
};

struct AppState {
  AppState(std::filesystem::path data_dir, std::shared_ptr<const core::Clock> clock, AppStateOptions options = {});
  // Wipes a session that is still there and the remembered clipboard text.
  ~AppState();
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  const std::filesystem::path data_dir;
  const std::shared_ptr<const core::Clock> clock;
  core::Guarded<std::optional<core::Session>> session;
  GuardedClipboardState clipboard;
  core::Guarded<std::optional<std::filesystem::path>> backup_path;
  core::Guarded<std::optional<core::Clock::MonotonicTime>> last_activity;

  const std::shared_ptr<const core::Clock> system_time;
  const core::KdfParams new_key_costs;
  core::FileSystem& files;
};

}  // namespace vault::commands
