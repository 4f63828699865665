#include "core/secret_string.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/release_tracker.hpp"
#include "support/case_name.hpp"

namespace vault::core {
namespace {

using test::ReleaseTracker;

struct WipeCase {
  const char* name;
  std::size_t length;
};

class SecretStringWipe : public ::testing::TestWithParam<WipeCase> {};

// Short texts live inside the object, long ones on the heap: both must be zero when the
// memory goes back, and no released block may still hold the secret.
TEST_P(SecretStringWipe, ReleasedMemoryHoldsNoSecret) {
  std::string secret(GetParam().length, 'Q');
  secret.replace(0, 3, "k9#");
  ReleaseTracker tracker(secret.substr(0, 3));
  {
    auto holder = std::make_unique<SecretString>(secret);
    ASSERT_EQ(holder->view(), secret);
  }
  EXPECT_GT(tracker.released_blocks(), 0u);
  EXPECT_EQ(tracker.blocks_with_needle(), 0u);
  EXPECT_EQ(tracker.blocks_not_zero(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Lengths, SecretStringWipe,
                         ::testing::Values(WipeCase{"inline", 5}, WipeCase{"at_inline_limit", 15},
                                           WipeCase{"heap", 200}, WipeCase{"large_heap", 100000}),
                         vault::test::CaseName{});

TEST(SecretString, GrowingPastInlineLeavesNoCopyBehind) {
  ReleaseTracker tracker("s3cr");
  {
    SecretString text("s3cr");
    for (int i = 0; i < 10; ++i) text.append("s3cr-more-bytes-to-force-reallocation");
  }
  EXPECT_EQ(tracker.blocks_with_needle(), 0u);
  EXPECT_EQ(tracker.blocks_not_zero(), 0u);
}

TEST(SecretString, AssignZeroesTheOldTextBeforeReuse) {
  SecretString text(std::string(64, 'x'));
  const char* buffer = text.data();
  text.assign("y");
  EXPECT_EQ(text.view(), "y");
  // The same buffer is reused; the old tail must not survive.
  ASSERT_EQ(text.data(), buffer);
  for (std::size_t i = 2; i < 64; ++i) EXPECT_EQ(buffer[i], '\0') << i;
}

TEST(SecretString, MovedFromIsEmptyAndCopyIsIndependent) {
  SecretString a("correct horse battery staple");
  SecretString b = a;
  SecretString c = std::move(a);
  EXPECT_TRUE(a.empty());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(b, c);
  b.wipe();
  EXPECT_TRUE(b.empty());
  EXPECT_EQ(c.view(), "correct horse battery staple");
}

}  // namespace
}  // namespace vault::core
