// system_clipboard.hpp — the GTK CLIPBOARD selection (never PRIMARY) as the vault's Clipboard:
// the text goes out as the UTF-8 text targets plus "x-kde-passwordManagerHint" = "secret", which
// clipboard managers take as "keep out of history", and is never handed to a clipboard manager
// for storing at exit. Callable from any thread (marshals to the main thread, inline there);
// create and destroy it on the main thread. Holds the offered text and wipes it when replaced.
#pragma once

#include <string_view>

#include "core/app_error.hpp"
#include "core/secret_string.hpp"
#include "platform/clipboard.hpp"

typedef struct _GObject GObject;

namespace vault::platform::gtk {

class SystemClipboard final : public Clipboard {
 public:
  SystemClipboard();
  ~SystemClipboard() override;
  SystemClipboard(const SystemClipboard&) = delete;
  SystemClipboard& operator=(const SystemClipboard&) = delete;

  [[nodiscard]] core::Status set_text(std::string_view text) override;
  [[nodiscard]] core::Result<core::SecretString> get_text() override;
  void clear() override;

  // Whether the clipboard still carries this object's offer. Main thread only.
  [[nodiscard]] bool owns_clipboard() const;

 private:
  core::Status set_on_main(std::string_view text);
  core::Result<core::SecretString> read_on_main();
  void clear_on_main();

  static void provide(void* clipboard, void* selection, unsigned info, void* owner);
  static void forget(void* clipboard, void* owner);

  GObject* owner_;              // identifies our offer to GTK
  core::SecretString offered_;  // main thread only
};

}  // namespace vault::platform::gtk
