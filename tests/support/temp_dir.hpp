// temp_dir.hpp — a fresh folder under the system's temporary folder, removed with its
// contents when the fixture goes.
#pragma once

#include <filesystem>
#include <string_view>

namespace vault::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }
  [[nodiscard]] std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace vault::test
