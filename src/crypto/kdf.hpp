// kdf.hpp — Argon2id key derivation (RFC 9106, version 0x13) over libargon2, with the
// header's lanes run on as many threads as the machine has cores. Thread-safe; slow by
// design: call it on the blocking pool, never under a lock. Knows nothing of vault files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "crypto/secure_memory.hpp"

namespace vault::crypto {

inline constexpr std::size_t KEY_BYTES = 32;
inline constexpr std::size_t SALT_BYTES = 16;

using Key = SecretArray<KEY_BYTES>;
using Salt = std::array<std::uint8_t, SALT_BYTES>;

// The Argon2id costs, as a vault header records them.
struct KdfParams {
  std::uint32_t memory_kib = 0;
  std::uint32_t passes = 0;
  std::uint32_t lanes = 0;

  friend bool operator==(const KdfParams&, const KdfParams&) = default;
};

// The costs of every new vault and of every changed master password.
inline constexpr KdfParams DEFAULT_KDF_PARAMS{65536, 3, 4};

enum class KdfFailureKind {
  BadParams,    // costs the Argon2id definition rejects
  Computation,  // anything else: memory, threads, ...
};

struct KdfFailure {
  KdfFailureKind kind;
  std::string description;  // the library's own words; never holds input bytes
};

// The full Argon2id call with the optional secret and associated data (empty for the vault).
struct Argon2idInput {
  std::span<const std::uint8_t> password;
  std::span<const std::uint8_t> salt;
  std::span<const std::uint8_t> secret;
  std::span<const std::uint8_t> associated_data;
  KdfParams costs;
  // 0: one thread per lane, at most one per core.
  std::uint32_t threads = 0;
};

// The number of threads a derivation with `lanes` lanes runs on by default.
[[nodiscard]] std::uint32_t default_kdf_threads(std::uint32_t lanes) noexcept;

// Fills `out` (any length the library accepts, 4 bytes or more) with the Argon2id tag.
// On failure `out` is zeroed. Returns true on success; `failure` is set otherwise.
[[nodiscard]] bool argon2id_hash(const Argon2idInput& input, std::span<std::uint8_t> out, KdfFailure& failure);

}  // namespace vault::crypto
