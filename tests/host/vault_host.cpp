/*
 * Runs the application's commands without a window, one JSON request line at a time. handle_line
 * answers names that start with "host." itself on the calling thread and passes the others to the
 * command handler, whose callback writes the reply. Replies and events go through one locked
 * writer, so lines from several threads can alternate but never mix. A token per forwarded request
 * lets host.settle wait until those requests are over. finish() stops the ticker, joins the pools
 * and then raises the exit events, in that order.
 */
#include "host/vault_host.hpp"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "commands/app_handle.hpp"
#include "commands/app_state.hpp"
#include "commands/dispatcher.hpp"
#include "commands/item_saving.hpp"
#include "commands/session_access.hpp"
#include "commands/task_pools.hpp"
#include "commands/vault_edit.hpp"
#include "core/atomic_file.hpp"
#include "core/clock.hpp"
#include "core/event_sink.hpp"
#include "core/item_input.hpp"
#include "core/session.hpp"
#include "core/json.hpp"
#include "platform/fake/memory_clipboard.hpp"
#include "platform/fake/scripted_file_dialogs.hpp"
#include "shell/exit_handler.hpp"
#include "shell/ticker.hpp"
#include "support/cheap_kdf.hpp"
#include "support/json_member.hpp"
#include "support/manual_clock.hpp"

namespace vault::host {

namespace {

using test::CHEAP_KDF;
// Names with this prefix never reach the command handler: control() answers even the unknown ones,
// with an error.
constexpr std::string_view HOST_PREFIX = "host.";

// Output lines, one writer at a time.
class LineOut {
 public:
  explicit LineOut(std::function<void(std::string_view)> write) : write_(std::move(write)) {}
  // The lock is held while write_ runs, so the callback must not call line() again: std::mutex is
  // not recursive.
  void line(std::string_view text) {
    std::lock_guard lock(mutex_);
    write_(text);
  }

 private:
  std::mutex mutex_;
  std::function<void(std::string_view)> write_;
};

// The requests handed to the commands whose tasks have not ended. A reply leaves before its
// worker wipes its own copies of it, so "answered" is not yet "over"; each request's reply
// holds a token, and the request is over once the task has dropped it.
class RequestsUnderWay {
 public:
  // The pointer is null and only its deleter matters: shared_ptr runs it even then, once, when the
  // last copy goes. A callback that gets copied therefore still counts as one request. The deleter
  // keeps `this`, so this object must outlive its tokens.
  [[nodiscard]] std::shared_ptr<const void> start() {
    std::lock_guard lock(mutex_);
    ++count_;
    return std::shared_ptr<const void>(nullptr, [this](const void*) { end(); });
  }
  // The reader thread both starts requests and waits here, so the count can only fall during the
  // wait.
  void wait_until_none() {
    std::unique_lock lock(mutex_);
    none_.wait(lock, [this] { return count_ == 0; });
  }

 private:
  void end() {
    std::lock_guard lock(mutex_);
    if (--count_ == 0) none_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable none_;
  std::size_t count_ = 0;
};

class LineEventSink final : public core::EventSink {
 public:
  explicit LineEventSink(LineOut& out) : out_(out) {}
  // An event line that cannot be built or written is dropped, as the window's sink drops it.
  void emit_event(std::string_view name, std::string_view payload_json) noexcept override try {
    core::JsonWriter writer;
    writer.start_object();
    writer.member("event", name);
    writer.end_object();
    // {"event":"..."} + ,"payload":<json>}
    core::SecretString text(writer.view().substr(0, writer.view().size() - 1));
    text.append(",\"payload\":");
    // The payload is spliced in unparsed, so it has to be one complete JSON value or the whole
    // line becomes unreadable.
    text.append(payload_json);
    text.push_back('}');
    out_.line(text.view());
  } catch (...) {
  }

 private:
  LineOut& out_;
};

// Reply lines carry item texts and passwords: every text on the way out wipes itself.
core::SecretString reply_line(std::string_view id_json, bool ok, std::string_view value_json) {
  core::SecretString text;
  // The fixed parts take 13 bytes with "ok" and 14 with "err", so 16 extra bytes hold them without
  // the buffer growing halfway.
  text.reserve(id_json.size() + value_json.size() + 16);
  text.append("{\"id\":");
  text.append(id_json);
  text.append(ok ? ",\"ok\":" : ",\"err\":");
  text.append(value_json);
  text.push_back('}');
  return text;
}

// reply_line inserts its value as it stands, so error sentences become quoted JSON strings here
// first.
core::SecretString json_string(std::string_view text) {
  core::JsonWriter writer;
  writer.string(text);
  return writer.take_secret();
}

core::SecretString json_of(const core::JsonValue& value) {
  core::JsonWriter writer;
  writer.value(value);
  return writer.take_secret();
}

// ok JSON (the clipboard's text among them), or an error sentence
using HostResult = tl::expected<core::SecretString, std::string>;

// Lexical scanning of a text already known to be valid JSON: where a value ends.
constexpr std::string_view JSON_BLANKS = " \t\n\r";

// Gives text.size() instead of npos when only blanks are left, so callers can go on using the
// result as a position.
std::size_t skip_blanks(std::string_view text, std::size_t pos) {
  const std::size_t next = text.find_first_not_of(JSON_BLANKS, pos);
  return next == std::string_view::npos ? text.size() : next;
}

std::size_t end_of_string(std::string_view text, std::size_t pos) {
  for (std::size_t i = pos + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return text.size();
}

// Returns one past the value that starts at `pos`. Strings inside an object or array are jumped
// whole, so their brackets do not count: in {"a":"}"} the brace at index 6 is passed over and the
// one at 8 ends the value, giving 9. One depth counter serves both bracket kinds, which works only
// because the text is valid JSON.
std::size_t end_of_value(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return pos;
  if (text[pos] == '"') return end_of_string(text, pos);
  if (text[pos] == '{' || text[pos] == '[') {
    std::size_t depth = 0;
    for (std::size_t i = pos; i < text.size();) {
      const char c = text[i];
      if (c == '"') {
        i = end_of_string(text, i);
        continue;
      }
      if (c == '{' || c == '[') ++depth;
      if ((c == '}' || c == ']') && --depth == 0) return i + 1;
      ++i;
    }
    return text.size();
  }
  // Numbers, true, false and null run up to the next delimiter or blank: 8.0} ends at 3.
  const std::size_t end = text.find_first_of(",}] \t\n\r", pos);
  return end == std::string_view::npos ? text.size() : end;
}

// The value of the top-level member `key` of `object_text` (a valid JSON object without
// repeated names) exactly as it is written, so a command's reader sees "8.0" and "1e1" as sent.
std::optional<std::string_view> raw_member(std::string_view object_text, std::string_view key) {
  std::size_t pos = skip_blanks(object_text, 0) + 1;  // past '{'
  while (true) {
    pos = skip_blanks(object_text, pos);
    // An empty object stops here, because the scan meets '}' where a name would start.
    if (pos >= object_text.size() || object_text[pos] != '"') return std::nullopt;
    const std::size_t name_end = end_of_string(object_text, pos);
    const std::string_view name_token = object_text.substr(pos, name_end - pos);
    // The inner skip finds the colon and the outer one the value: in "a" : 1 the name ends at 3,
    // the colon is at 4 and the value at 6.
    pos = skip_blanks(object_text, skip_blanks(object_text, name_end) + 1);  // past ':'
    const std::size_t value_end = end_of_value(object_text, pos);
    bool match = false;
    if (name_token.find('\\') == std::string_view::npos) {
      match = name_token.substr(1, name_token.size() - 2) == key;
    } else {
      auto name = core::parse_json(name_token);  // an escaped name is compared unescaped
      match = name && name->IsString() && core::json_string_view(*name) == key;
    }
    if (match) return object_text.substr(pos, value_end - pos);
    pos = skip_blanks(object_text, value_end);
    if (pos >= object_text.size() || object_text[pos] != ',') return std::nullopt;
    ++pos;
  }
}

}  // namespace

// The member order matters. Members are built from top to bottom, and `events` needs `out`,
// `clock` needs `manual_clock`, and `app` needs the sink, the clipboard, the dialogs and the
// pools. They are destroyed in reverse, so the ticker thread is joined before the things it uses
// go away.
struct VaultHost::Parts {
  explicit Parts(HostOptions options, std::function<void(std::string_view)> write)
      : manual_time(options.manual_time),
        out(std::move(write)),
        events(out),
        manual_clock(options.manual_time ? std::make_shared<test::ManualClock>() : nullptr),
        clock(manual_clock ? std::shared_ptr<const core::Clock>(manual_clock)
                           : std::shared_ptr<const core::Clock>(std::make_shared<core::SystemClock>())),
        pools(std::make_unique<commands::TaskPools>()),
        app(commands::AppServices{events, clipboard, dialogs, *pools}) {
    // The program's start-up does the same before anything uses the folder.
    (void)core::remove_leftover_temp_files(options.data_dir);
    // The same clock object serves as the state's clock and as its system time, so host.advance
    // acts on both.
    commands::AppStateOptions state_options;
    state_options.system_time = clock;
    if (options.cheap_kdf) state_options.new_key_costs = CHEAP_KDF;
    state = std::make_shared<commands::AppState>(options.data_dir, clock, state_options);
    app.manage_state(state);
    handler = commands::make_command_handler(app);
    // Started last, because the thread uses `app`, which must have its state by then. It keeps
    // `this`, so a Parts must stay at one address; the unique_ptr in VaultHost sees to that.
    if (!manual_time) ticker = std::jthread([this](std::stop_token stop) { shell::run_ticker(app, stop); });
  }

  HostResult control(std::string_view command, const core::JsonValue* args);
  HostResult seed(const core::JsonValue* args);

  bool manual_time;
  LineOut out;
  // Declared before the pools and the handler, so that tokens dropped while those are destroyed
  // still find it.
  RequestsUnderWay under_way;
  LineEventSink events;
  platform::fake::MemoryClipboard clipboard;
  platform::fake::ScriptedFileDialogs dialogs;
  std::shared_ptr<test::ManualClock> manual_clock;
  std::shared_ptr<const core::Clock> clock;
  std::unique_ptr<commands::TaskPools> pools;
  commands::AppHandle app;
  std::shared_ptr<commands::AppState> state;
  platform::CommandHandler handler;
  // A member and not a local, so that separate host.tick requests hand the same object to
  // ticker_wake.
  shell::TickerWakes wakes;
  std::jthread ticker;
  bool finished = false;
};

namespace {

// Missing args, a missing key and a failed lookup all give nullptr. A member written as null gives
// a pointer to a JSON null instead, and host.clipboard_set and host.dialog rely on that
// difference.
const core::JsonValue* member(const core::JsonValue* args, std::string_view key) {
  if (args == nullptr) return nullptr;
  auto found = test::json_member(*args, key);
  return found ? *found : nullptr;
}

// An empty optional is a successful result here: it is the answer null, a dialog that returns no
// path. Only a value of another type is an error.
tl::expected<std::optional<std::filesystem::path>, std::string> dialog_answer(const core::JsonValue& value) {
  if (value.IsNull()) return std::optional<std::filesystem::path>();
  if (!value.IsString()) return tl::unexpected(std::string("a dialog answer is a path or null"));
  return std::optional<std::filesystem::path>(std::string(core::json_string_view(value)));
}

}  // namespace

HostResult VaultHost::Parts::control(std::string_view command, const core::JsonValue* args) {
  if (command == "host.clipboard") {
    // Without text content the reply is {"text":null,"marks":[]}, so both members are present
    // either way.
    auto content = clipboard.content();
    core::JsonWriter writer;
    writer.start_object();
    writer.key("text");
    if (content) writer.string(content->text.view()); else writer.null();
    writer.key("marks");
    writer.start_array();
    if (content) {
      for (const auto& [name, value] : content->marks) {
        writer.start_object();
        writer.member("name", name);
        writer.member("value", value);
        writer.end_object();
      }
    }
    writer.end_array();
    writer.end_object();
    return writer.take_secret();
  }
  if (command == "host.clipboard_set") {
    const core::JsonValue* text = member(args, "text");
    if (text == nullptr) return tl::unexpected(std::string("host.clipboard_set needs \"text\" (a string or null)."));
    if (text->IsNull()) {
      clipboard.user_copies_non_text();
    } else if (text->IsString()) {
      clipboard.user_copies(core::json_string_view(*text));
    } else {
      return tl::unexpected(std::string("host.clipboard_set needs \"text\" (a string or null)."));
    }
    return core::SecretString("null");
  }
  if (command == "host.dialog") {
    // One request may script both dialogs. They are handled in turn, so a bad "open" is reported
    // after "save" has already taken effect.
    if (const core::JsonValue* save = member(args, "save")) {
      auto answer = dialog_answer(*save);
      if (!answer) return tl::unexpected(answer.error());
      dialogs.answer_next_save(*answer);
    }
    if (const core::JsonValue* open = member(args, "open")) {
      auto answer = dialog_answer(*open);
      if (!answer) return tl::unexpected(answer.error());
      dialogs.answer_next_open(*answer);
    }
    return core::SecretString("null");
  }
  if (command == "host.advance") {
    if (!manual_clock) return tl::unexpected(std::string("host.advance needs --manual-time."));
    const core::JsonValue* seconds = member(args, "seconds");
    // The type is tested before GetDouble, which requires a number.
    if (seconds == nullptr || !seconds->IsNumber() || seconds->GetDouble() < 0 || !std::isfinite(seconds->GetDouble())) {
      return tl::unexpected(std::string("host.advance needs \"seconds\" (a number, 0 or more)."));
    }
    // Rounded and not cut off, because a decimal such as 0.1 has no exact binary form; 1.5 seconds
    // give 1500000000 ns.
    const auto by = std::chrono::nanoseconds(static_cast<std::int64_t>(std::llround(seconds->GetDouble() * 1e9)));
    manual_clock->advance(by);
    return core::SecretString("null");
  }
  if (command == "host.tick") {
    if (!manual_time) return tl::unexpected(std::string("host.tick needs --manual-time."));
    const core::JsonValue* count = member(args, "wakes");
    if (count == nullptr || !count->IsUint64()) {
      return tl::unexpected(std::string("host.tick needs \"wakes\" (a whole number, 0 or more)."));
    }
    // The wakes run one after another on the reader thread, and the reply follows the last. The
    // loop does not move the clock; that takes a host.advance beforehand.
    for (std::uint64_t i = 0; i < count->GetUint64(); ++i) shell::ticker_wake(app, wakes);
    return core::SecretString("null");
  }
  if (command == "host.seed") return seed(args);
  if (command == "host.settle") {
    // Blocks the reader thread, so the reply comes after those of the commands sent earlier. Host
    // controls take no token, so this request does not wait for itself.
    under_way.wait_until_none();
    return core::SecretString("null");
  }
  return tl::unexpected("Unknown host control \"" + std::string(command) + "\".");
}

// Appends every item (each in save_item's input form) with one save: saving them one at a
// time rewrites the whole vault per item. Builds and validates each like save_item does;
// nothing is kept unless all of them are.
HostResult VaultHost::Parts::seed(const core::JsonValue* args) {
  const core::JsonValue* items = member(args, "items");
  if (items == nullptr || !items->IsArray()) return tl::unexpected(std::string("host.seed needs \"items\" (an array)."));
  auto session = commands::require_unlocked(*state, app);
  if (!session) return tl::unexpected(session.error().message);
  core::Session& live = **session;
  // Read once, so that all seeded items are built with the same time.
  auto now = commands::wall_clock_ms(*state);
  if (!now) return tl::unexpected(now.error().message);
  // Items are added to a copy, so a return halfway leaves the live payload as it was.
  core::Payload next = live.payload;
  next.items.reserve(next.items.size() + items->Size());
  for (rapidjson::SizeType i = 0; i < items->Size(); ++i) {
    auto input = core::item_input_from_json((*items)[i]);
    // The index counts from 0: a fault in the second entry is reported as "item 1: ...".
    if (!input) return tl::unexpected("item " + std::to_string(i) + ": " + input.error());
    auto item = commands::build_item(std::move(*input), nullptr, *now);
    if (!item) return tl::unexpected("item " + std::to_string(i) + ": " + item.error().message);
    next.items.push_back(std::move(*item));
  }
  auto committed = commands::commit_payload(*state, live, std::move(next));
  if (!committed) return tl::unexpected(committed.error().message);
  return core::SecretString(std::to_string(items->Size()));
}

VaultHost::VaultHost(HostOptions options, std::function<void(std::string_view)> write_line)
    : parts_(std::make_unique<Parts>(std::move(options), std::move(write_line))) {}

VaultHost::~VaultHost() { finish(); }

// A blank line gets no reply. Failures found before the id is read are answered with the id null,
// later ones with the request's own id, so that the caller can match them.
void VaultHost::handle_line(std::string_view line) {
  Parts& p = *parts_;
  if (line.find_first_not_of(" \t\r") == std::string_view::npos) return;
  auto document = core::parse_json(line);
  if (!document || !document->IsObject()) {
    p.out.line(reply_line("null", false, json_string("A request is one JSON object per line.").view()).view());
    return;
  }
  // This lookup also reports an object whose names repeat, which is why the later lookups can be
  // dereferenced unchecked.
  auto id_member = test::json_member(*document, "id");
  if (!id_member) {
    p.out.line(reply_line("null", false, json_string("The request is not readable: " + id_member.error() + ".").view()).view());
    return;
  }
  const core::JsonValue* id = *id_member;
  // The request's id is the caller's tag, never a secret.
  const std::string id_json(id ? json_of(*id).view() : std::string_view("null"));
  // The names are known to be unique by now.
  const core::JsonValue* cmd = *test::json_member(*document, "cmd");
  if (cmd == nullptr || !cmd->IsString()) {
    p.out.line(reply_line(id_json, false, json_string("The request has no \"cmd\" text.").view()).view());
    return;
  }
  // This view points into `document`, which ends with this call, so the handler is given a string
  // of its own.
  const std::string_view command = core::json_string_view(*cmd);
  const core::JsonValue* args = *test::json_member(*document, "args");
  if (command.starts_with(HOST_PREFIX)) {
    HostResult result = p.control(command, args);
    const core::SecretString value = result ? std::move(*result) : json_string(result.error());
    p.out.line(reply_line(id_json, result.has_value(), value.view()).view());
    return;
  }
  // Forwarded as written, the way the window's bridge hands the page's text over.
  const auto raw_args = args ? raw_member(line, "args") : std::nullopt;
  // A request without args is forwarded as {}, but args written as null go out as the text null.
  core::SecretString args_json(raw_args ? *raw_args : "{}");
  // Covers a member that the parser found and the scan did not: the value is written anew, so that
  // {} does not replace it.
  if (!raw_args && args) args_json = json_of(*args);
  // The callback can run after this call has returned, so it owns a copy of the id. The token is
  // taken before the handler is entered, so host.settle cannot find a count of zero while the
  // request is being handed over.
  p.handler(std::string(command), std::move(args_json),
            [out = &p.out, id_json, token = p.under_way.start()](bool ok, core::SecretString json) {
              out->line(reply_line(id_json, ok, json.view()).view());
            });
}

void VaultHost::finish() {
  Parts& p = *parts_;
  // The destructor calls this again after an explicit finish(), and the exit events must not be
  // raised twice.
  if (p.finished) return;
  p.finished = true;
  // The ticker ends first, so that no wake runs while the pools are joined or the session is
  // wiped. With manual time the thread was never started and is not joinable.
  if (p.ticker.joinable()) {
    p.ticker.request_stop();
    p.ticker.join();
  }
  // Every request that came in gets its reply before the exit handler wipes the session.
  p.pools->join();
  shell::handle_run_event(p.app, shell::RunEvent::ExitRequested);
  shell::handle_run_event(p.app, shell::RunEvent::Exit);
}

}  // namespace vault::host
