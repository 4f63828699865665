/*
 * Checks how the data folder is derived from the environment: an absolute XDG_DATA_HOME wins, an
 * unset, empty or relative one gives way to .local/share under HOME, and an identifier that is not
 * a single folder name is an error. The tests change the real process environment, and ScopedEnv
 * puts it back, so no case leaks into the next.
 */
#include "platform/app_data_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include "support/case_name.hpp"

namespace vault::platform {
namespace {

// Sets or unsets one environment variable for the life of the fixture.
class ScopedEnv {
 public:
  // The old value is copied before the change, since setenv may invalidate the pointer from
  // getenv. A null `value` unsets the variable, while "" sets it to empty. Only the pointer `name`
  // is kept, so it must outlive this object, as a literal does.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // A variable that did not exist before is removed again and not left empty.
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

struct DataDirCase {
  const char* name;
  const char* xdg_data_home;
  const char* home;
  const char* expected;
};

class AppDataDirTest : public testing::TestWithParam<DataDirCase> {};

TEST_P(AppDataDirTest, ResolvesTheFolderNamedAfterTheIdentifier) {
  const DataDirCase& c = GetParam();
  ScopedEnv xdg("XDG_DATA_HOME", c.xdg_data_home);
  ScopedEnv home("HOME", c.home);
  auto dir = app_data_dir("com.tarvokseal.vault");
  ASSERT_TRUE(dir.has_value());
  EXPECT_EQ(*dir, std::filesystem::path(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Locations, AppDataDirTest,
    testing::Values(DataDirCase{"XdgDataHomeWins", "/srv/data", "/home/u", "/srv/data/com.tarvokseal.vault"},
                    DataDirCase{"TrailingSlashInXdg", "/srv/data/", "/home/u", "/srv/data/com.tarvokseal.vault"},
                    DataDirCase{"UnsetXdgFallsBackToHome", nullptr, "/home/u",
                                "/home/u/.local/share/com.tarvokseal.vault"},
                    DataDirCase{"EmptyXdgFallsBackToHome", "", "/home/u", "/home/u/.local/share/com.tarvokseal.vault"},
                    DataDirCase{"RelativeXdgIsIgnored", "relative/data", "/home/u",
                                "/home/u/.local/share/com.tarvokseal.vault"}),
    vault::test::CaseName{});

TEST(AppDataDir, LegacyFoldersAreSiblingsOfTheDataFolder) {
  ScopedEnv xdg("XDG_DATA_HOME", "/srv/data");
  auto dir = app_data_dir("com.tarvokseal.vault");
  ASSERT_TRUE(dir.has_value());
  EXPECT_EQ(dir->parent_path(), std::filesystem::path("/srv/data"));
}

TEST(AppDataDir, AnIdentifierThatIsNotOneFolderNameIsRefused) {
  ScopedEnv xdg("XDG_DATA_HOME", "/srv/data");
  // Appended to the base folder, these would lead to the base itself, its parent or a nested
  // folder.
  for (const char* bad : {"", ".", "..", "a/b"}) {
    auto dir = app_data_dir(bad);
    ASSERT_FALSE(dir.has_value()) << bad;
    EXPECT_EQ(dir.error(), (core::AppError{core::ErrorCode::Io, "Failed to get app data directory"}));
  }
}

}  // namespace
}  // namespace vault::platform
