// Opening a vault file with a fixed key. The first byte picks how the rest is used:
//   0: the rest is the file as it stands (nearly always refused at the header or the tag);
//   1: the rest is the plaintext, sealed under a valid header, so the decrypted payload's
//      reader and validation are reached.
// Any outcome must be an error or a payload; an opened payload seals and opens again to the
// same JSON.
#include <string>
#include <vector>

#include "core/vault_format.hpp"
#include "crypto/aead.hpp"
#include "fuzz_check.hpp"

namespace {

using namespace vault;

const core::VaultKey& fixed_key() {
  static const core::VaultKey key = [] {
    core::VaultKey k;
    for (std::size_t i = 0; i < crypto::KEY_BYTES; ++i) k.span()[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return k;
  }();
  return key;
}

core::VaultHeader fixed_header() {
  core::VaultHeader header;
  header.kdf = core::KdfParams{core::MIN_KDF_MEMORY_KIB, 1, 1};
  for (std::size_t i = 0; i < header.salt.size(); ++i) header.salt[i] = static_cast<std::uint8_t>(0xA0 + i);
  for (std::size_t i = 0; i < header.nonce.size(); ++i) header.nonce[i] = static_cast<std::uint8_t>(i);
  return header;
}

std::vector<std::uint8_t> seal_plaintext(std::span<const std::uint8_t> plaintext) {
  const core::VaultHeader header = fixed_header();
  const core::HeaderBytes header_bytes = core::encode_vault_header(header);
  std::vector<std::uint8_t> file(core::VAULT_HEADER_BYTES + plaintext.size() + crypto::TAG_BYTES);
  std::copy(header_bytes.begin(), header_bytes.end(), file.begin());
  const bool sealed = crypto::xchacha20poly1305_seal(std::span(file).subspan(core::VAULT_HEADER_BYTES), plaintext,
                                                     header_bytes, header.nonce, fixed_key().span());
  fuzz::check(sealed, "sealing a small plaintext succeeds");
  return file;
}

std::string payload_text(const core::Payload& payload) {
  core::JsonWriter writer;
  core::payload_to_json(payload, writer);
  return std::string(writer.view());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  std::vector<std::uint8_t> file;
  if (data[0] % 2 == 0) {
    file.assign(rest.begin(), rest.end());
  } else {
    file = seal_plaintext(rest);
  }

  auto opened = core::open_vault(file, fixed_key());
  if (!opened) {
    fuzz::check(!opened.error().message.empty(), "a refused file carries a message");
    return 0;
  }
  const std::string first = payload_text(opened->payload);
  auto resealed = core::seal_vault(opened->payload, fixed_key(), opened->header.salt, opened->header.kdf);
  fuzz::check(resealed.has_value(), "an opened payload seals again");
  auto reopened = core::open_vault(*resealed, fixed_key());
  fuzz::check(reopened.has_value(), "a sealed payload opens again");
  fuzz::check(payload_text(reopened->payload) == first, "sealing and opening keeps the payload");
  return 0;
}
