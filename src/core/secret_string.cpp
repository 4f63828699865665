#include "core/secret_string.hpp"

namespace vault::core {

SecretString::~SecretString() {
  wipe();
  str().~Storage();  // frees the heap buffer through the wiping allocator
  // Short texts live in the object itself, and a text that grew past them left its old
  // bytes there: zero the whole object as well.
  crypto::secure_wipe(raw_, sizeof raw_);
  crypto::notify_release(raw_, sizeof raw_);
}

void SecretString::wipe() noexcept {
  Storage& s = str();
  // capacity() excludes the terminator's byte; wipe it too.
  crypto::secure_wipe(s.data(), s.capacity() + 1);
  s.clear();
}

void SecretString::assign(std::string_view text) {
  wipe();
  str().append(text.data(), text.size());
}

void SecretString::append(std::string_view text) { str().append(text.data(), text.size()); }
void SecretString::push_back(char c) { str().push_back(c); }
void SecretString::reserve(std::size_t capacity) { str().reserve(capacity); }

}  // namespace vault::core
