// app_handle.hpp — the application as the command tasks and the ticker see it: the state
// store where the one AppState is registered, the event sink towards the page, the system
// clipboard, the file dialogs and the task pools. Thread-safe: registration and lookup may
// race; the services must outlive the handle. Does not own the pools' tasks' results.
#pragma once

#include <memory>
#include <mutex>
#include <string_view>

#include "commands/app_state.hpp"
#include "commands/task_pools.hpp"
#include "core/event_sink.hpp"
#include "platform/clipboard.hpp"
#include "platform/file_dialogs.hpp"
#include "commands/clipboard_state.hpp"

namespace vault::commands {

struct AppServices {
  core::EventSink& events;
  platform::Clipboard& clipboard;
  platform::FileDialogs& dialogs;
  TaskPools& pools;
};

class AppHandle {
 public:
  explicit AppHandle(AppServices services) : services_(services) {}
  AppHandle(const AppHandle&) = delete;
  AppHandle& operator=(const AppHandle&) = delete;

  // Registers the one state; a second registration is ignored (the state is never replaced).
  void manage_state(std::shared_ptr<AppState> state);
  // The registered state, or nothing before the registration.
  [[nodiscard]] std::shared_ptr<AppState> lookup_app_state() const;

  // Sends an event to the page (the sink drops what it cannot deliver).
  void emit_event(std::string_view name, std::string_view payload_json) const noexcept;

  [[nodiscard]] core::EventSink& events() const noexcept { return services_.events; }
  [[nodiscard]] platform::Clipboard& clipboard() const noexcept { return services_.clipboard; }
  [[nodiscard]] platform::FileDialogs& dialogs() const noexcept { return services_.dialogs; }
  [[nodiscard]] TaskPools& pools() const noexcept { return services_.pools; }

  // The clipboard operations' view of this application and `state`.
  [[nodiscard]] ClipboardAccess clipboard_access(const AppState& state) const noexcept {
    return ClipboardAccess{services_.clipboard, *state.system_time};
  }

 private:
  AppServices services_;
  mutable std::mutex state_mutex_;
  std::shared_ptr<AppState> state_;
};

}  // namespace vault::commands
