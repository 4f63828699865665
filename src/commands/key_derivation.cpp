/*
 * Derives a key from a password on the blocking pool, opens vault bytes with the salt and costs
 * their own header supplies, and makes fresh random salts.
 */
#include "commands/key_derivation.hpp"

#include <string>
#include <utility>

#include "crypto/random.hpp"

namespace vault::commands {

core::Result<core::VaultKey> derive_key_blocking(TaskPools& pools, const core::SecretString& password,
                                                 const core::Salt& salt, core::KdfParams kdf) {
  // Salt and costs are captured by value as well, so the job does not refer to the caller's
  // variables.
  return pools.run_blocking([password = core::SecretString(password), salt, kdf]() {
    return core::derive_key(password, salt, kdf);
  });
}

core::Result<OpenedWithPassword> open_with_password(TaskPools& pools, std::span<const std::uint8_t> bytes,
                                                    const core::SecretString& password, std::string_view too_small) {
  // Checked before parsing so that a short file fails with the caller's own wording.
  if (bytes.size() < core::VAULT_HEADER_BYTES) return core::fail(core::ErrorCode::Corrupt, std::string(too_small));
  auto header = core::parse_vault_header(bytes);
  if (!header) return tl::unexpected(std::move(header.error()));
  auto key = derive_key_blocking(pools, password, header->salt, header->kdf);
  if (!key) return tl::unexpected(std::move(key.error()));
  auto opened = core::open_vault(bytes, *key);
  if (!opened) return tl::unexpected(std::move(opened.error()));
  // The key goes back with the vault, so the caller need not repeat the derivation.
  return OpenedWithPassword{std::move(*opened), std::move(*key)};
}

core::Salt new_salt() {
  core::Salt salt{};
  crypto::random_bytes(salt);
  return salt;
}

}  // namespace vault::commands
