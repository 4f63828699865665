// host_driver.hpp — drives the headless host as the page's browser tests do: one JSON request
// per line, replies matched by id, events collected. The same driver runs the host in this
// process or as its own program over pipes.
#pragma once

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/json.hpp"
#include "host/vault_host.hpp"
#include "support/error_json.hpp"

namespace vault::test {

struct HostReply {
  bool ok = false;
  std::string json;
  friend bool operator==(const HostReply&, const HostReply&) = default;
};

inline void PrintTo(const HostReply& reply, std::ostream* os) { *os << (reply.ok ? "ok " : "err ") << reply.json; }

inline const HostReply OK_NULL{true, "null"};
inline const std::string LOCKED_EVENT_LINE = "{\"event\":\"vault://locked\",\"payload\":null}";

// The failure reply of an AppError, written as the back end writes it.
inline HostReply host_error(std::string_view code, std::string_view message) {
  return HostReply{false, error_json(code, message)};
}

// Which host a flow runs against: the host program over its pipes, or the same back end in
// this process.
struct HostKind {
  const char* name;
  bool own_program;
};

class HostDriver {
 public:
  virtual ~HostDriver() = default;

  HostReply request(const std::string& command, const std::string& args_json = "{}") {
    return wait_reply(post(command, args_json));
  }

  // Sends a request without waiting; its id.
  long long post(const std::string& command, const std::string& args_json = "{}") {
    const long long id = next_id_++;
    send_line("{\"id\":" + std::to_string(id) + ",\"cmd\":\"" + command + "\",\"args\":" + args_json + "}");
    return id;
  }

  void send_raw(const std::string& line) { send_line(line); }

  [[nodiscard]] std::vector<std::string> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

  // Every line is one JSON object; replies are kept by id, events in order.
  void on_line(std::string_view line) {
    auto document = core::parse_json(line);
    std::lock_guard lock(mutex_);
    if (!document || !document->IsObject()) {
      bad_lines_.emplace_back(line);
    } else if (document->HasMember("event")) {
      core::JsonWriter writer;
      writer.value(*document);
      events_.emplace_back(writer.view());
    } else {
      const auto& object = *document;
      const bool ok = object.HasMember("ok");
      core::JsonWriter writer;
      writer.value(ok ? object["ok"] : object["err"]);
      replies_.emplace_back(object["id"].IsInt64() ? object["id"].GetInt64() : -1, HostReply{ok, std::string(writer.view())});
    }
    arrived_.notify_all();
  }

  // The reply to `id` if it has arrived; never waits.
  [[nodiscard]] std::optional<HostReply> take_reply(long long id) {
    std::lock_guard lock(mutex_);
    for (auto it = replies_.begin(); it != replies_.end(); ++it) {
      if (it->first == id) {
        HostReply found = it->second;
        replies_.erase(it);
        return found;
      }
    }
    return std::nullopt;
  }

  [[nodiscard]] std::vector<std::string> bad_lines() {
    std::lock_guard lock(mutex_);
    return bad_lines_;
  }

 protected:
  virtual void send_line(const std::string& line) = 0;

 public:
  HostReply wait_reply(long long id) {
    std::unique_lock lock(mutex_);
    HostReply found;
    const bool arrived = arrived_.wait_for(lock, std::chrono::seconds(30), [&] {
      for (auto it = replies_.begin(); it != replies_.end(); ++it) {
        if (it->first == id) {
          found = it->second;
          replies_.erase(it);
          return true;
        }
      }
      return false;
    });
    if (!arrived) {
      // What did arrive tells a lost reply from a garbled or misnumbered one.
      std::string seen;
      for (const auto& line : bad_lines_) seen += "\n  unreadable line: " + line;
      for (const auto& [other, reply] : replies_) seen += "\n  unclaimed reply " + std::to_string(other) + ": " + reply.json;
      ADD_FAILURE() << "no reply to request " << id << seen;
    }
    return found;
  }

 private:
  long long next_id_ = 1;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<std::pair<long long, HostReply>> replies_;
  std::vector<std::string> events_;
  std::vector<std::string> bad_lines_;
};

class InProcessHost final : public HostDriver {
 public:
  explicit InProcessHost(host::HostOptions options)
      : host_(std::make_unique<host::VaultHost>(std::move(options), [this](std::string_view line) { on_line(line); })) {}
  ~InProcessHost() override { finish(); }
  void finish() {
    if (host_) host_->finish();
  }

 protected:
  void send_line(const std::string& line) override { host_->handle_line(line); }

 private:
  std::unique_ptr<host::VaultHost> host_;
};

// The vault-host program, with its stdin and stdout on pipes.
class ProcessHost final : public HostDriver {
 public:
  explicit ProcessHost(const std::vector<std::string>& arguments) {
    int to_child[2];
    int from_child[2];
    if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    std::vector<std::string> args{VAULT_HOST_BINARY};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(to_child[0], STDIN_FILENO);
      dup2(from_child[1], STDOUT_FILENO);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    stdin_ = to_child[1];
    stdout_ = from_child[0];
    reader_ = std::thread([this] { read_lines(); });
  }

  ~ProcessHost() override { (void)close_and_wait(); }

  // The running host's process id (-1 once it has ended).
  [[nodiscard]] pid_t pid() const noexcept { return pid_; }

  // Ends the host at once, as a crash would, then reads what it had written before.
  void kill_now() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    (void)close_and_wait();
  }

  // Closes the host's stdin and waits for it to end; its exit status.
  int close_and_wait() {
    if (stdin_ >= 0) {
      close(stdin_);
      stdin_ = -1;
    }
    if (reader_.joinable()) reader_.join();
    if (pid_ > 0) {
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = -1;
      exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return exit_status_;
  }

 protected:
  void send_line(const std::string& line) override {
    const std::string text = line + "\n";
    std::size_t written = 0;
    while (written < text.size()) {
      const ssize_t n = write(stdin_, text.data() + written, text.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      written += static_cast<std::size_t>(n);
    }
  }

 private:
  void read_lines() {
    std::string pending;
    char buffer[4096];
    for (;;) {
      pollfd fd{stdout_, POLLIN, 0};
      const int ready = poll(&fd, 1, 60'000);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;  // a hung host ends the reading
      const ssize_t n = read(stdout_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      pending.append(buffer, static_cast<std::size_t>(n));
      for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
        on_line(std::string_view(pending).substr(0, end));
        pending.erase(0, end + 1);
      }
    }
    close(stdout_);
  }

  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  int exit_status_ = -1;
  std::thread reader_;
};

}  // namespace vault::test
