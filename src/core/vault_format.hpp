// vault_format.hpp — the vault file's bytes: the 59-byte clear header (little-endian), key
// derivation from the master password, and sealing a Payload into file bytes and back.
// Stateless and thread-safe; derive_key is slow by design (run it on the blocking pool).
// Does not touch the file system (vault_store.hpp does).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/app_error.hpp"
#include "core/payload.hpp"
#include "core/secret_string.hpp"
#include "crypto/aead.hpp"
#include "crypto/kdf.hpp"
#include "crypto/secure_memory.hpp"

namespace vault::core {

using crypto::DEFAULT_KDF_PARAMS;
using crypto::KdfParams;
using VaultKey = crypto::Key;
using Salt = crypto::Salt;
using Nonce = std::array<std::uint8_t, crypto::NONCE_BYTES>;

inline constexpr std::array<std::uint8_t, 4> VAULT_MAGIC{'Z', 'I', 'Z', 'A'};
inline constexpr std::uint8_t VAULT_FORMAT_VERSION = 1;
inline constexpr std::uint8_t KDF_ID_ARGON2ID = 1;
inline constexpr std::uint8_t AEAD_ID_XCHACHA20POLY1305 = 1;

inline constexpr std::size_t VAULT_HEADER_BYTES = 59;
inline constexpr std::size_t MIN_VAULT_FILE_BYTES = VAULT_HEADER_BYTES + crypto::TAG_BYTES;  // 75
inline constexpr std::size_t MAX_VAULT_FILE_BYTES = 33'554'432;                              // 32 MiB

// "32 MiB": the file limit as every message that names it writes it.
[[nodiscard]] std::string vault_file_limit_text();

// Costs a header may ask for; anything outside is refused before a derivation starts.
inline constexpr std::uint32_t MIN_KDF_MEMORY_KIB = 8192;
inline constexpr std::uint32_t MAX_KDF_MEMORY_KIB = 1'048'576;
inline constexpr std::uint32_t MIN_KDF_PASSES = 1;
inline constexpr std::uint32_t MAX_KDF_PASSES = 10;
inline constexpr std::uint32_t MIN_KDF_LANES = 1;
inline constexpr std::uint32_t MAX_KDF_LANES = 16;

struct VaultHeader {
  std::array<std::uint8_t, 4> magic = VAULT_MAGIC;
  std::uint8_t format_version = VAULT_FORMAT_VERSION;
  std::uint8_t kdf_id = KDF_ID_ARGON2ID;
  KdfParams kdf;
  Salt salt{};
  std::uint8_t aead_id = AEAD_ID_XCHACHA20POLY1305;
  Nonce nonce{};

  friend bool operator==(const VaultHeader&, const VaultHeader&) = default;
};

using HeaderBytes = std::array<std::uint8_t, VAULT_HEADER_BYTES>;

// Reads the first 59 bytes; the checks run in a fixed order and the first failure decides.
[[nodiscard]] Result<VaultHeader> parse_vault_header(std::span<const std::uint8_t> bytes);
// The 59 bytes of a header, exactly as parse_vault_header reads them.
[[nodiscard]] HeaderBytes encode_vault_header(const VaultHeader& header);

// Argon2id over the password's bytes as they stand (nothing trimmed or normalised).
[[nodiscard]] Result<VaultKey> derive_key(const SecretString& password, const Salt& salt, KdfParams kdf);
// The same with an explicit thread count (0: one per lane, at most one per core).
[[nodiscard]] Result<VaultKey> derive_key_on_threads(const SecretString& password, const Salt& salt, KdfParams kdf,
                                                     std::uint32_t threads);

// Header, then the payload's compact JSON encrypted under `key` with the header as
// associated data, then the tag. Draws a fresh nonce; neither validates nor limits the size.
[[nodiscard]] Result<crypto::SecretBytes> seal_vault(const Payload& payload, const VaultKey& key, const Salt& salt,
                                                     KdfParams kdf);

struct OpenedVault {
  Payload payload;
  VaultHeader header;
};

// Checks the size, the header and the tag, reads and validates the payload.
[[nodiscard]] Result<OpenedVault> open_vault(std::span<const std::uint8_t> bytes, const VaultKey& key);

}  // namespace vault::core
