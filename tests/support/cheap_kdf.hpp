// cheap_kdf.hpp — key-derivation costs that keep real Argon2id but take milliseconds, for
// every test and the headless host that makes or opens vaults many times.
#pragma once

#include "crypto/kdf.hpp"

namespace vault::test {

inline constexpr crypto::KdfParams CHEAP_KDF{8192, 1, 1};

}  // namespace vault::test
