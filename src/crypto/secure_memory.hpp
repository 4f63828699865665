// secure_memory.hpp — wiping of secret bytes: a zeroing call the optimiser cannot drop,
// an allocator that zeroes every block before freeing it, and fixed-size key arrays.
// Thread-safe (no shared state except the test-only release observer). Does not lock pages.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <span>
#include <utility>
#include <vector>

namespace vault::crypto {

// Overwrites `size` bytes at `data` with zeros; never optimised away.
void secure_wipe(void* data, std::size_t size) noexcept;

// Overwrites `size` bytes of the calling thread's stack below the caller's frame: what the
// calls that returned left there (a text copied into a local buffer, a register spilled) stays
// until later calls reuse those bytes, which a thread that idles may never do. `size` must fit
// in the stack that is left.
void wipe_stack_below(std::size_t size) noexcept;

// Constant-time equality of two byte runs of the same length.
[[nodiscard]] bool equal_constant_time(std::span<const std::uint8_t> a,
                                       std::span<const std::uint8_t> b) noexcept;

// Test hook: called with every block just after it was wiped and just before it is freed.
using ReleaseObserver = void (*)(const void* data, std::size_t size);
void set_release_observer(ReleaseObserver observer) noexcept;
void notify_release(const void* data, std::size_t size) noexcept;

// Heap blocks of secret data: zeroed over their whole size before they are freed.
template <typename T>
struct WipingAllocator {
  using value_type = T;

  WipingAllocator() noexcept = default;
  template <typename U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor)

  [[nodiscard]] T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    secure_wipe(p, n * sizeof(T));
    notify_release(p, n * sizeof(T));
    ::operator delete(p);
  }
  template <typename U>
  bool operator==(const WipingAllocator<U>&) const noexcept { return true; }
};

// A growable run of secret bytes (plaintext, sealed files, decoded TOTP keys).
using SecretBytes = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;

// A fixed-size secret (keys, salts under derivation): cannot be copied by accident,
// moves by copy-then-wipe, and wipes itself when destroyed.
template <std::size_t N>
class SecretArray {
 public:
  static constexpr std::size_t SIZE_BYTES = N;

  SecretArray() noexcept { bytes_.fill(0); }
  explicit SecretArray(std::span<const std::uint8_t, N> from) noexcept {
    for (std::size_t i = 0; i < N; ++i) bytes_[i] = from[i];
  }
  SecretArray(const SecretArray&) = delete;
  SecretArray& operator=(const SecretArray&) = delete;
  SecretArray(SecretArray&& other) noexcept : bytes_(other.bytes_) { other.wipe(); }
  SecretArray& operator=(SecretArray&& other) noexcept {
    if (this != &other) {
      bytes_ = other.bytes_;
      other.wipe();
    }
    return *this;
  }
  ~SecretArray() { wipe(); }

  // An explicit copy, for the few places that must keep two (a session and a save).
  [[nodiscard]] SecretArray clone() const noexcept { return SecretArray(std::span<const std::uint8_t, N>(bytes_)); }

  [[nodiscard]] std::uint8_t* data() noexcept { return bytes_.data(); }
  [[nodiscard]] const std::uint8_t* data() const noexcept { return bytes_.data(); }
  [[nodiscard]] static constexpr std::size_t size() noexcept { return N; }
  [[nodiscard]] std::span<const std::uint8_t, N> span() const noexcept { return std::span<const std::uint8_t, N>(bytes_); }
  [[nodiscard]] std::span<std::uint8_t, N> span() noexcept { return std::span<std::uint8_t, N>(bytes_); }

  [[nodiscard]] bool equals(const SecretArray& other) const noexcept {
    return equal_constant_time(span(), other.span());
  }

  void wipe() noexcept { secure_wipe(bytes_.data(), N); }

 private:
  std::array<std::uint8_t, N> bytes_;
};

}  // namespace vault::crypto
