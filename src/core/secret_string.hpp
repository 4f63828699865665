// secret_string.hpp — UTF-8 text that holds a secret (item texts, passwords, TOTP secrets,
// the clipboard value). On release, and before any buffer of it is freed, every byte it ever
// used is zeroed: the heap buffer over its whole capacity and the object's own bytes, where
// short texts live. Not thread-safe, like std::string. Never converts to std::string
// implicitly: a copy into a plain string is a copy that nobody wipes.
#pragma once

#include <compare>
#include <cstddef>
#include <new>
#include <string>
#include <string_view>

#include "crypto/secure_memory.hpp"

namespace vault::core {

class SecretString {
 public:
  using Storage = std::basic_string<char, std::char_traits<char>, crypto::WipingAllocator<char>>;

  SecretString() noexcept { new (&raw_) Storage(); }
  explicit SecretString(std::string_view text) { new (&raw_) Storage(text.data(), text.size()); }
  explicit SecretString(const char* text) : SecretString(std::string_view(text)) {}
  SecretString(const SecretString& other) : SecretString(other.view()) {}
  SecretString(SecretString&& other) noexcept {
    new (&raw_) Storage(std::move(other.str()));
    other.wipe();
  }
  SecretString& operator=(const SecretString& other) {
    if (this != &other) assign(other.view());
    return *this;
  }
  SecretString& operator=(SecretString&& other) noexcept {
    if (this != &other) {
      wipe();
      str().swap(other.str());
      other.wipe();
    }
    return *this;
  }
  ~SecretString();

  // Replaces the content; the old bytes are zeroed first.
  void assign(std::string_view text);
  void append(std::string_view text);
  void push_back(char c);
  void reserve(std::size_t capacity);
  // Zeroes the content and spare capacity and makes the text empty (the buffer stays).
  void wipe() noexcept;

  [[nodiscard]] std::string_view view() const noexcept { return str(); }
  [[nodiscard]] const char* data() const noexcept { return str().data(); }
  [[nodiscard]] char* data() noexcept { return str().data(); }
  [[nodiscard]] const char* c_str() const noexcept { return str().c_str(); }
  [[nodiscard]] std::size_t size() const noexcept { return str().size(); }
  [[nodiscard]] std::size_t capacity() const noexcept { return str().capacity(); }
  [[nodiscard]] bool empty() const noexcept { return str().empty(); }

  friend bool operator==(const SecretString& a, const SecretString& b) noexcept { return a.view() == b.view(); }
  friend bool operator==(const SecretString& a, std::string_view b) noexcept { return a.view() == b; }

 private:
  Storage& str() noexcept { return *std::launder(reinterpret_cast<Storage*>(&raw_)); }
  const Storage& str() const noexcept { return *std::launder(reinterpret_cast<const Storage*>(&raw_)); }

  alignas(Storage) unsigned char raw_[sizeof(Storage)];
};

}  // namespace vault::core
