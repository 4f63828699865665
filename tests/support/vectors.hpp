// vectors.hpp — known-answer files under tests/vectors/ (found through VAULT_TEST_VECTORS,
// which CTest sets), and small byte helpers for them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vault::test {

[[nodiscard]] std::filesystem::path vector_path(std::string_view name);
[[nodiscard]] std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& path);
void write_file_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
void write_file_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
[[nodiscard]] std::vector<std::uint8_t> from_hex(std::string_view hex);
[[nodiscard]] std::string to_hex(const std::uint8_t* data, std::size_t size);

}  // namespace vault::test
