// key_derivation.hpp — running derive_key on the blocking pool for a command task, which waits
// for it with no lock held. Thread-safe. The job works on its own copy of the password.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "commands/task_pools.hpp"
#include "core/app_error.hpp"
#include "core/secret_string.hpp"
#include "core/vault_format.hpp"

namespace vault::commands {

// The derived key, derive_key's error, or Io with the pool's description when the job itself
// ended abnormally. The caller must hold no lock.
[[nodiscard]] core::Result<core::VaultKey> derive_key_blocking(TaskPools& pools, const core::SecretString& password,
                                                               const core::Salt& salt, core::KdfParams kdf);

struct OpenedWithPassword {
  core::OpenedVault vault;
  core::VaultKey key;
};

// Vault bytes (vault.bin, or the vault inside a backup) opened with a password under the costs
// their own header names: a file shorter than a header fails with Corrupt `too_small`, then the
// header's, the derivation's and open_vault's failures. The caller must hold no lock.
[[nodiscard]] core::Result<OpenedWithPassword> open_with_password(TaskPools& pools, std::span<const std::uint8_t> bytes,
                                                                  const core::SecretString& password,
                                                                  std::string_view too_small);

// 16 fresh bytes from the system's secure random source.
[[nodiscard]] core::Salt new_salt();

}  // namespace vault::commands
