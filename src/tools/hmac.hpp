// hmac.hpp — HMAC (RFC 2104) over the SHA digests of crypto/digests. Stateless and
// thread-safe. Every block that held key material is wiped before it is released; the
// caller owns and wipes the key it passes in.
#pragma once

#include <cstdint>
#include <span>

#include "crypto/digests.hpp"
#include "crypto/secure_memory.hpp"

namespace vault::tools {

// The tag of `message` under `key`: digest_bytes(algorithm) bytes. A key longer than the
// digest's block is hashed first; a shorter one is padded with zeros.
[[nodiscard]] crypto::SecretBytes hmac(crypto::DigestAlgorithm algorithm, std::span<const std::uint8_t> key,
                                       std::span<const std::uint8_t> message);

}  // namespace vault::tools
