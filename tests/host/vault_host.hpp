// vault_host.hpp — the headless host: the real AppState, dispatcher, commands, vault files and
// ticker behind a line protocol (one JSON object per line), with an in-memory clipboard and
// scripted file dialogs. handle_line is called from one reader thread; output lines come from
// that thread and from the worker threads, one whole line at a time. No GTK.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

namespace vault::host {

struct HostOptions {
  std::filesystem::path data_dir;
  // Clocks stand still until host.advance; the ticker runs only on host.tick.
  bool manual_time = false;
  // New keys at 8192 KiB, 1 pass, 1 lane instead of the defaults (fast test runs).
  bool cheap_kdf = false;
};

class VaultHost {
 public:
  // `write_line` receives each output line without its line break; it is never called by two
  // threads at once.
  VaultHost(HostOptions options, std::function<void(std::string_view line)> write_line);
  // Runs finish() if it has not run.
  ~VaultHost();
  VaultHost(const VaultHost&) = delete;
  VaultHost& operator=(const VaultHost&) = delete;

  // One request line: {"id":N,"cmd":"...","args":...}.
  void handle_line(std::string_view line);
  // End of input: stops the ticker, waits for every command to reply, runs the exit handler.
  void finish();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace vault::host
