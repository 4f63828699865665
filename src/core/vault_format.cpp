/*
 * Turns a payload into the bytes of a vault file and back: a clear fixed-size header, then the
 * JSON encrypted with XChaCha20-Poly1305 and its tag. To open a file, a caller first parses the
 * header for the salt and costs, derives the key from the password with them, and passes that key
 * in with the whole file. The header is authenticated together with the body, so both directions
 * must use exactly the same header bytes. Failures come back as results with an error code,
 * Unsupported for unknown versions or algorithms and mostly Corrupt for the rest.
 */
#include "core/vault_format.hpp"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <variant>

#include "core/item_model.hpp"
#include "core/validation.hpp"
#include "crypto/random.hpp"

namespace vault::core {

namespace {

// Byte offsets of the header's fields: magic (4), version, KDF id, memory, passes and lanes
// (32-bit each), salt (16), AEAD id, nonce (24).
enum HeaderOffset : std::size_t {
  MAGIC_AT = 0, VERSION_AT = 4, KDF_ID_AT = 5, MEMORY_AT = 6, PASSES_AT = 10, LANES_AT = 14,
  SALT_AT = 18, AEAD_ID_AT = 34, NONCE_AT = 35,
};
// The last field ends at 35 + 24 = 59. A field added or resized without updating the header size
// stops the build.
static_assert(NONCE_AT + crypto::NONCE_BYTES == VAULT_HEADER_BYTES);

// Built from single bytes, so the result does not depend on the machine's byte order: 00 00 01 00
// reads as 65536. The caller must make sure that four bytes exist at the offset.
std::uint32_t read_u32_le(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

void write_u32_le(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::span<const std::uint8_t> text_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Shared by both public derivations. Lanes are an input of Argon2 and change the key; the thread
// count only affects how the work is spread. Costs, salt and password must all match those used
// for sealing, or the key will be a different one.
Result<VaultKey> derive(const SecretString& password, const Salt& salt, KdfParams kdf, std::uint32_t threads) {
  VaultKey key;
  crypto::KdfFailure failure{};
  const crypto::Argon2idInput input{
      .password = text_bytes(password.view()),
      .salt = salt,
      .secret = {},
      .associated_data = {},
      .costs = kdf,
      .threads = threads,
  };
  if (!crypto::argon2id_hash(input, key.span(), failure)) {
    if (failure.kind == crypto::KdfFailureKind::BadParams) {
      return fail(ErrorCode::Corrupt, "Argon2 params invalid: " + failure.description);
    }
    return fail(ErrorCode::Corrupt, "Key derivation error: " + failure.description);
  }
  return key;
}

// An exception thrown while the plaintext is written or the sealed buffer is sized.
tl::unexpected<AppError> serialization_error(const std::exception& error) {
  return fail(ErrorCode::Corrupt, std::string("Serialization error: ") + error.what());
}

}  // namespace

// Fields are checked in file order and the first bad one decides the error. An unknown version
// stops the parse before any later field is read, because another version could lay them out
// differently. Extra bytes after the header are ignored, so the whole file can be passed in.
Result<VaultHeader> parse_vault_header(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < VAULT_HEADER_BYTES) return fail(ErrorCode::Corrupt, "File is too short for header.");
  VaultHeader header;
  std::copy_n(bytes.begin() + MAGIC_AT, header.magic.size(), header.magic.begin());
  if (header.magic != VAULT_MAGIC) return fail(ErrorCode::Corrupt, "Invalid file magic. Not a Vault file.");

  header.format_version = bytes[VERSION_AT];
  if (header.format_version != VAULT_FORMAT_VERSION) {
    return fail(ErrorCode::Unsupported, "Unsupported format version " + std::to_string(header.format_version) + ".");
  }
  header.kdf_id = bytes[KDF_ID_AT];
  if (header.kdf_id != KDF_ID_ARGON2ID) {
    return fail(ErrorCode::Unsupported, "Unsupported KDF id " + std::to_string(header.kdf_id) + ".");
  }
  // The costs are read before anything has authenticated them, since the key needed for that is
  // derived from them. The bounds here keep a damaged value from demanding huge memory or time in
  // the derivation.
  header.kdf.memory_kib = read_u32_le(bytes, MEMORY_AT);
  if (header.kdf.memory_kib < MIN_KDF_MEMORY_KIB || header.kdf.memory_kib > MAX_KDF_MEMORY_KIB) {
    return fail(ErrorCode::Corrupt,
                "Memory parameter out of bounds: " + std::to_string(header.kdf.memory_kib) + " KiB.");
  }
  header.kdf.passes = read_u32_le(bytes, PASSES_AT);
  if (header.kdf.passes < MIN_KDF_PASSES || header.kdf.passes > MAX_KDF_PASSES) {
    return fail(ErrorCode::Corrupt, "Passes parameter out of bounds: " + std::to_string(header.kdf.passes) + ".");
  }
  header.kdf.lanes = read_u32_le(bytes, LANES_AT);
  if (header.kdf.lanes < MIN_KDF_LANES || header.kdf.lanes > MAX_KDF_LANES) {
    return fail(ErrorCode::Corrupt, "Lanes parameter out of bounds: " + std::to_string(header.kdf.lanes) + ".");
  }
  std::copy_n(bytes.begin() + SALT_AT, header.salt.size(), header.salt.begin());
  header.aead_id = bytes[AEAD_ID_AT];
  if (header.aead_id != AEAD_ID_XCHACHA20POLY1305) {
    return fail(ErrorCode::Unsupported, "Unsupported AEAD id " + std::to_string(header.aead_id) + ".");
  }
  std::copy_n(bytes.begin() + NONCE_AT, header.nonce.size(), header.nonce.begin());
  return header;
}

// The exact inverse of parse_vault_header, but without its checks: out-of-range costs are written
// as given, and the resulting file would be refused on opening.
HeaderBytes encode_vault_header(const VaultHeader& header) {
  HeaderBytes bytes{};
  std::copy(header.magic.begin(), header.magic.end(), bytes.begin() + MAGIC_AT);
  bytes[VERSION_AT] = header.format_version;
  bytes[KDF_ID_AT] = header.kdf_id;
  write_u32_le(bytes, MEMORY_AT, header.kdf.memory_kib);
  write_u32_le(bytes, PASSES_AT, header.kdf.passes);
  write_u32_le(bytes, LANES_AT, header.kdf.lanes);
  std::copy(header.salt.begin(), header.salt.end(), bytes.begin() + SALT_AT);
  bytes[AEAD_ID_AT] = header.aead_id;
  std::copy(header.nonce.begin(), header.nonce.end(), bytes.begin() + NONCE_AT);
  return bytes;
}

Result<VaultKey> derive_key(const SecretString& password, const Salt& salt, KdfParams kdf) {
  return derive(password, salt, kdf, 0);
}

Result<VaultKey> derive_key_on_threads(const SecretString& password, const Salt& salt, KdfParams kdf,
                                       std::uint32_t threads) {
  return derive(password, salt, kdf, threads);
}

// The key must have been derived with this same salt and these costs. They are only recorded in
// the header here, so a mismatch goes unnoticed until the password no longer opens the file.
Result<crypto::SecretBytes> seal_vault(const Payload& payload, const VaultKey& key, const Salt& salt, KdfParams kdf) {
  VaultHeader header;
  header.kdf = kdf;
  header.salt = salt;
  // Every save draws a new nonce, because the key stays the same between saves and reusing a nonce
  // with one key breaks the cipher's protection. Magic, version and algorithm ids stay as
  // VaultHeader initialises them.
  crypto::random_bytes(header.nonce);
  const HeaderBytes header_bytes = encode_vault_header(header);

  // The writer's buffer holds the plaintext; it comes from the wiping allocator, so every
  // block it used is zeroed when it grows or when the writer goes, whatever happens below.
  JsonWriter writer(estimated_payload_json_bytes(payload));
  try {
    payload_to_json(payload, writer);
  } catch (const std::exception& error) {
    return serialization_error(error);
  }
  // A view into the writer's buffer, so the writer must stay alive and unchanged until the sealing
  // is done.
  const std::span<const std::uint8_t> plaintext = text_bytes(writer.view());

  crypto::SecretBytes sealed;
  try {
    // Header, ciphertext as long as the plaintext, then the tag: 100 bytes of JSON give 59 + 100 +
    // 16 = 175.
    sealed.resize(VAULT_HEADER_BYTES + plaintext.size() + crypto::TAG_BYTES);
  } catch (const std::exception& error) {
    return serialization_error(error);
  }
  std::copy(header_bytes.begin(), header_bytes.end(), sealed.begin());
  const std::span<std::uint8_t> body = std::span(sealed).subspan(VAULT_HEADER_BYTES);
  // The header goes in as associated data: it stays readable, but changing any byte of it makes
  // opening fail.
  if (!crypto::xchacha20poly1305_seal(body, plaintext, header_bytes, header.nonce, key.span())) {
    return fail(ErrorCode::Corrupt, "Failed to encrypt vault payload.");
  }
  return sealed;
}

std::string vault_file_limit_text() {
  constexpr std::size_t MIB_BYTES = std::size_t{1} << 20;
  // Keeps the division exact; a limit of 1.5 MiB would otherwise be shown as 1 MiB.
  static_assert(MAX_VAULT_FILE_BYTES % MIB_BYTES == 0, "the messages name the limit in whole MiB");
  return std::to_string(MAX_VAULT_FILE_BYTES / MIB_BYTES) + " MiB";
}

// Sizes are checked first, then the header, then the tag, and only authenticated plaintext reaches
// the JSON parser.
Result<OpenedVault> open_vault(std::span<const std::uint8_t> bytes, const VaultKey& key) {
  if (bytes.size() < MIN_VAULT_FILE_BYTES) return fail(ErrorCode::Corrupt, "File is too small to be a valid vault.");
  if (bytes.size() > MAX_VAULT_FILE_BYTES) {
    return fail(ErrorCode::Corrupt, "File exceeds " + vault_file_limit_text() + " size limit.");
  }
  auto header = parse_vault_header(bytes);
  if (!header) return tl::unexpected(std::move(header.error()));

  // Taken from the file's own bytes, not encoded again, so the tag is checked against what was
  // really stored.
  const auto associated_data = bytes.first(VAULT_HEADER_BYTES);
  const auto body = bytes.subspan(VAULT_HEADER_BYTES);
  // Relies on the minimum size check above: with a body shorter than the tag, the unsigned
  // subtraction would wrap to a huge size.
  crypto::SecretBytes plaintext(body.size() - crypto::TAG_BYTES);
  // A wrong key and an altered file both fail the tag and can't be told apart, so both are
  // reported as a wrong password.
  if (!crypto::xchacha20poly1305_open(plaintext, body, associated_data, header->nonce, key.span())) {
    return tl::unexpected(wrong_password_error());
  }

  // Starts as a failure because the result needs a value before the try block. An exception and an
  // ordinary parse error then end in the same fixed message.
  JsonResult<Payload> payload = json_fail("");
  try {
    payload = payload_from_json(std::string_view(reinterpret_cast<const char*>(plaintext.data()), plaintext.size()));
  } catch (const std::exception&) {
    payload = json_fail("");
  }
  if (!payload) return fail(ErrorCode::Corrupt, "Failed to parse decrypted vault payload.");
  // A correct tag only proves that the key holder wrote the data, so the contents still have to
  // meet the limits. The validator's error passes through unchanged, which keeps an unsupported
  // payload version distinct from corruption.
  if (auto valid = validate_payload(*payload); !valid) return tl::unexpected(std::move(valid.error()));
  // The header goes along because its salt and costs are needed to seal again with the same key.
  return OpenedVault{std::move(*payload), *header};
}

}  // namespace vault::core
