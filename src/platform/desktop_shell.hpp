// desktop_shell.hpp — the native window system as the application shell drives it: one window
// with a web view that serves the embedded interface from memory, carries commands and events,
// keeps a single instance and reports the run events. Every callback runs on the main thread.
// Knows nothing of the vault; the shell decides what each callback does.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/event_sink.hpp"
#include "platform/clipboard.hpp"
#include "platform/command_bridge.hpp"
#include "platform/file_dialogs.hpp"

namespace vault::platform {

// One embedded file as it is served: its bytes (already decompressed) and content type.
struct WebAsset {
  std::vector<std::uint8_t> bytes;
  std::string content_type;
};

// The embedded file at an absolute path ("/index.html"); absent when the set has none.
using AssetLookup = std::function<std::optional<WebAsset>(std::string_view path)>;
// The content security policy that an HTML page at `path` goes out with.
using PagePolicy = std::function<std::string(std::string_view path)>;
// Whether the page in window `label` (`embedded`: served from the asset set) may call one of the
// shell's own page operations ("event.subscribe", "event.unsubscribe"). Commands are not asked.
using PageGate = std::function<bool(std::string_view label, bool embedded, std::string_view operation)>;

inline constexpr std::string_view PAGE_OP_SUBSCRIBE = "event.subscribe";
inline constexpr std::string_view PAGE_OP_UNSUBSCRIBE = "event.unsubscribe";

// The window's icon: row-major RGBA pixels, 8 bits each (width * height * 4 bytes).
struct WindowIcon {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

struct WindowOptions {
  std::string label;  // "main"
  std::string title;
  std::string page;  // "index.html", relative to the embedded root
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  std::optional<WindowIcon> icon;  // absent: the window system's own
};

enum class RunEvent {
  ExitRequested,  // the last window is closing, or the program was asked to end
  Exit,           // the event loop is ending
};

struct DesktopCallbacks {
  std::function<void()> setup;  // once, after the window exists, before the page loads
  std::function<void(RunEvent)> run_event;
  std::function<void(std::vector<std::string> args, std::string working_dir)> second_instance;
  CommandHandler commands;  // called on the main thread for each command the page sends
};

struct DesktopOptions {
  std::string identifier;  // also names the single-instance guard
  WindowOptions window;
  AssetLookup assets;
  PagePolicy page_policy;
  PageGate page_gate;  // absent: no page operation is permitted
};

// The application before and while it runs. Its services exist from construction on and are
// callable from any thread; they reach the screen only while the loop runs.
class DesktopApp {
 public:
  virtual ~DesktopApp() = default;
  [[nodiscard]] virtual Clipboard& clipboard() = 0;
  [[nodiscard]] virtual FileDialogs& file_dialogs() = 0;
  // Events reach every page-side subscriber of their name; posted, never waited for.
  [[nodiscard]] virtual core::EventSink& events() = 0;
  // Asks the window system to focus the window `label` and raise it; a hidden or minimised
  // window stays as it is. False when no such window exists. Main thread only.
  virtual bool focus_window(std::string_view label) = 0;
  // Runs the program until its window closes; call once, on the thread that becomes the main
  // thread. A later launch hands its arguments to the running instance and answers 0 at once.
  // Returns the process exit status.
  [[nodiscard]] virtual int run(DesktopCallbacks callbacks, int argc, char** argv) = 0;
};

// Makes no window-system call yet. The object must outlive every thread that uses its services.
[[nodiscard]] std::unique_ptr<DesktopApp> make_desktop_app(DesktopOptions options);

}  // namespace vault::platform
