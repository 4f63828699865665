/*
 * Finds an embedded file by exact path, decompresses it into a fresh buffer and, for HTML,
 * attaches a policy built from the set's shared hashes and the page's own. Serving by path is a
 * lookup followed by serving the entry found. The asset set is only read, so calls share no
 * changing state.
 */
#include "config/asset_set.hpp"

#include <brotli/decode.h>

#include "config/content_security_policy.hpp"

namespace vault::config {

// The result points into the set's own storage and is valid only as long as that is. Should a path
// occur twice, the first entry wins.
const EmbeddedAsset* find_asset(const AssetSet& assets, std::string_view path) noexcept {
  for (const EmbeddedAsset& asset : assets.files) {
    if (asset.path == path) return &asset;
  }
  return nullptr;
}

std::string page_content_security_policy(const AssetSet& assets, const EmbeddedAsset& page) {
  std::vector<std::string_view> hashes(assets.every_page_script_hashes.begin(), assets.every_page_script_hashes.end());
  hashes.insert(hashes.end(), page.script_hashes.begin(), page.script_hashes.end());
  return content_security_policy_with_script_hashes(hashes);
}

core::Result<ServedFile> serve_asset(const AssetSet& assets, const EmbeddedAsset& asset) {
  ServedFile file;
  // One spare byte: a stream longer than recorded then shows as a size mismatch, not a fit.
  file.bytes.resize(asset.size + 1);
  // Goes in as the buffer's capacity and comes out as the bytes written. For a recorded size of
  // 100 the capacity is 101: a 101-byte stream decodes but fails the size comparison, and a longer
  // one fails in the decoder.
  std::size_t decoded_size = file.bytes.size();
  const BrotliDecoderResult result =
      BrotliDecoderDecompress(asset.compressed.size(), asset.compressed.data(), &decoded_size, file.bytes.data());
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != asset.size) {
    return core::fail(core::ErrorCode::Corrupt, "Embedded file is damaged: " + std::string(asset.path));
  }
  // Drops the spare byte, which would otherwise be served as part of the file.
  file.bytes.resize(decoded_size);
  file.content_type = asset.content_type;
  if (asset.content_type == CONTENT_TYPE_HTML) file.content_security_policy = page_content_security_policy(assets, asset);
  return file;
}

core::Result<ServedFile> serve_asset(const AssetSet& assets, std::string_view path) {
  const EmbeddedAsset* asset = find_asset(assets, path);
  if (asset == nullptr) return core::fail(core::ErrorCode::Invalid, "Not found: " + std::string(path));
  return serve_asset(assets, *asset);
}

}  // namespace vault::config
