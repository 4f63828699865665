// The vault file's clear header: any bytes give a header or an error, and an accepted header
// encodes back to exactly the 59 bytes it was read from.
#include <algorithm>

#include "core/vault_format.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vault;
  const std::span<const std::uint8_t> bytes(data, size);
  auto header = core::parse_vault_header(bytes);
  if (!header) return 0;
  fuzz::check(size >= core::VAULT_HEADER_BYTES, "a header is read from 59 bytes at least");
  const core::HeaderBytes encoded = core::encode_vault_header(*header);
  fuzz::check(std::equal(encoded.begin(), encoded.end(), bytes.begin()), "a read header encodes to its bytes");
  return 0;
}
