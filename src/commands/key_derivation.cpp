#include "commands/key_derivation.hpp"

#include "crypto/random.hpp"

namespace vault::commands {

core::Result<core::VaultKey> derive_key_blocking(TaskPools& pools, const core::SecretString& password,
                                                 const core::Salt& salt, core::KdfParams kdf) {
  return pools.run_blocking([password = core::SecretString(password), salt, kdf]() {
    return core::derive_key(password, salt, kdf);
  });
}

core::Salt new_salt() {
  core::Salt salt{};
  crypto::random_bytes(salt);
  return salt;
}

}  // namespace vault::commands
