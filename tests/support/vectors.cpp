/*
 * Locates test vector files, reads and writes them as raw bytes, and converts between bytes and
 * hex text. A file that can't be opened throws, so a test stops at the cause instead of comparing
 * empty data.
 */
#include "support/vectors.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vault::test {

std::filesystem::path vector_path(std::string_view name) {
  const char* root = std::getenv("VAULT_TEST_VECTORS");
  std::filesystem::path base = root != nullptr ? root : VAULT_SOURCE_DIR "/tests/vectors";
  return base / name;
}

std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void write_file_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  // The explicit span picks the other overload; passing the vector itself would call this one
  // forever.
  write_file_bytes(path, std::span<const std::uint8_t>(bytes));
}

std::vector<std::uint8_t> from_hex(std::string_view hex) {
  std::vector<std::uint8_t> out;
  int high = -1;
  for (char c : hex) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else continue;  // blanks and separators in pasted vectors
    // high keeps the first digit of a pair, with -1 for none waiting: "4a" stores 4, then pushes 4
    // << 4 | 10 = 74. Skipped characters leave it alone, so a blank may even split a pair.
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(high << 4 | v));
      high = -1;
    }
  }
  return out;
}

std::string to_hex(const std::uint8_t* data, std::size_t size) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(DIGITS[data[i] >> 4]);
    out.push_back(DIGITS[data[i] & 15]);
  }
  return out;
}

}  // namespace vault::test
