/*
 * Checks how a copied secret is placed on the clipboard, remembered as pending, and later cleared
 * if the clipboard still holds exactly that text. The tests copy through copy_with_auto_clear,
 * move a hand-driven clock, then call clipboard_tick or clear_clipboard_now and look at both the
 * in-memory clipboard and state.value.pending. Time passes only when a test advances the clock,
 * and a due value stays until a test ticks. Several tests play the user or a failing system
 * between the copy and the clear.
 */
#include "commands/clipboard_state.hpp"

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "platform/fake/memory_clipboard.hpp"
#include "support/manual_clock.hpp"
#include "support/release_tracker.hpp"
#include "support/case_name.hpp"

namespace vault::commands {
namespace {

using namespace std::chrono_literals;
using platform::fake::ClipboardFault;
using platform::fake::MemoryClipboard;

constexpr std::string_view FIRST = "first copied secret, long enough for the heap";
constexpr std::string_view SECOND = "second copied secret, long enough for the heap";

class ClipboardStateTest : public ::testing::Test {
 protected:
  ClipboardAccess access() { return ClipboardAccess{system, clock}; }
  core::Status copy(std::string_view text, std::uint64_t seconds) {
    return copy_with_auto_clear(state, access(), text, seconds);
  }
  void tick() { clipboard_tick(state, access()); }
  // No text gives nullopt, which differs from an empty string; the empty-text test depends on
  // telling the two apart.
  std::optional<std::string> on_clipboard() const {
    auto content = system.content();
    if (!content) return std::nullopt;
    return std::string(content->text.view());
  }

  MemoryClipboard system;
  test::ManualClock clock;
  GuardedClipboardState state;
};

TEST_F(ClipboardStateTest, CopyPlacesMarkedTextAndRemembersItsClearTime) {
  const auto start = clock.monotonic_now();
  ASSERT_TRUE(copy(FIRST, 20));
  auto content = system.content();
  ASSERT_TRUE(content);
  EXPECT_EQ(content->text.view(), FIRST);
  // Stops the test here on a wrong count, since indexing marks[0] in an empty list would be
  // undefined.
  ASSERT_EQ(content->marks.size(), 1u);
  EXPECT_EQ(content->marks[0].first, "x-kde-passwordManagerHint");
  EXPECT_EQ(content->marks[0].second, "secret");
  ASSERT_TRUE(state.value.pending);
  EXPECT_EQ(state.value.pending->value.view(), FIRST);
  EXPECT_EQ(state.value.pending->clear_at, start + 20s);
}

TEST_F(ClipboardStateTest, DueExactlyAtClearTimeNotOneNanosecondBefore) {
  ASSERT_TRUE(copy(FIRST, 10));
  // With the copy at t, clear_at is t + 10s. One nanosecond short of it the tick must do nothing;
  // at exactly t + 10s it must clear, so the due check includes equality.
  clock.advance(10s - 1ns);
  tick();
  EXPECT_EQ(on_clipboard(), std::string(FIRST));
  EXPECT_TRUE(state.value.pending);
  clock.advance(1ns);
  tick();
  EXPECT_EQ(on_clipboard(), std::nullopt);
  EXPECT_FALSE(state.value.pending);
}

TEST_F(ClipboardStateTest, SecondCopyReplacesTheFirstAndOnlyTheSecondIsCleared) {
  ASSERT_TRUE(copy(FIRST, 10));
  // There is one pending slot. The first copy would be due at 10s, but the second replaces it and
  // is due at 5s + 10s = 15s, so the tick at 10s must clear nothing.
  clock.advance(5s);
  ASSERT_TRUE(copy(SECOND, 10));
  clock.advance(5s);  // the first would be due now
  tick();
  EXPECT_EQ(on_clipboard(), std::string(SECOND));
  clock.advance(5s);
  tick();
  EXPECT_EQ(on_clipboard(), std::nullopt);
}

struct ForeignContent {
  const char* name;
  std::string text;  // empty with non_text: an image
  bool non_text;
};

// The base already derives from testing::Test, so only WithParamInterface is added; TestWithParam
// would bring in a second Test base.
class ClipboardChangedByUser : public ClipboardStateTest, public ::testing::WithParamInterface<ForeignContent> {};

TEST_P(ClipboardChangedByUser, DueTickLeavesItAloneAndForgetsThePendingValue) {
  ASSERT_TRUE(copy(FIRST, 10));
  if (GetParam().non_text) {
    system.user_copies_non_text();
  } else {
    system.user_copies(GetParam().text);
  }
  // The tick is due but finds different content, so it drops the pending value without clearing.
  clock.advance(10s);
  tick();
  EXPECT_FALSE(state.value.pending);
  EXPECT_EQ(system.clear_calls(), 0u);
  if (!GetParam().non_text) {
    EXPECT_EQ(on_clipboard(), GetParam().text);
  }
  // A later tick shows that the decision is final: the clear is not retried against the user's
  // content.
  clock.advance(60s);
  tick();
  EXPECT_EQ(system.clear_calls(), 0u);
}

// The texts are near misses of FIRST, which has 45 characters: another case, 46 characters with a
// trailing space, and 44 with the last one cut. A comparison by prefix or without regard to case
// would wrongly clear some of them.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClipboardChangedByUser,
    ::testing::Values(ForeignContent{"OtherText", "something else", false},
                      ForeignContent{"SameTextOtherCase", "FIRST COPIED SECRET, LONG ENOUGH FOR THE HEAP", false},
                      ForeignContent{"ExtraTrailingCharacter", std::string(FIRST) + " ", false},
                      ForeignContent{"OneCharacterShorter", std::string(FIRST.substr(0, FIRST.size() - 1)), false},
                      ForeignContent{"NothingTextual", "", true}),
    vault::test::CaseName{});

TEST_F(ClipboardStateTest, UnreadableClipboardIsLeftAloneAndThePendingValueForgotten) {
  ASSERT_TRUE(copy(FIRST, 10));
  // When the content can't be read, nothing proves it is still the copied text, so it is treated
  // like foreign content.
  system.set_read_failure(true);
  clock.advance(10s);
  tick();
  EXPECT_FALSE(state.value.pending);
  EXPECT_EQ(system.clear_calls(), 0u);
}

TEST_F(ClipboardStateTest, ClearNowIgnoresTheClearTimeAndChecksTheText) {
  ASSERT_TRUE(copy(FIRST, 90));
  clear_clipboard_now(state, system);
  EXPECT_EQ(on_clipboard(), std::nullopt);
  EXPECT_FALSE(state.value.pending);

  ASSERT_TRUE(copy(FIRST, 90));
  system.user_copies("the user's own text");
  clear_clipboard_now(state, system);
  EXPECT_EQ(on_clipboard(), std::string("the user's own text"));
  EXPECT_FALSE(state.value.pending);
}

// The due tick sees "elsewhere" and forgets the pending value. When FIRST then reappears it
// belongs to the user, and with nothing pending there is no value to match it against.
TEST_F(ClipboardStateTest, ClearNowWithNothingPendingDoesNotTouchTheClipboard) {
  ASSERT_TRUE(copy(FIRST, 10));
  clock.advance(10s);
  system.user_copies("elsewhere");
  tick();
  system.user_copies(FIRST);  // the same text this program once copied
  clear_clipboard_now(state, system);
  EXPECT_EQ(on_clipboard(), std::string(FIRST));
  EXPECT_EQ(system.clear_calls(), 0u);
}

TEST_F(ClipboardStateTest, EmptyTextIsCopiedAndClearedLikeAnyOther) {
  ASSERT_TRUE(copy("", 10));
  EXPECT_EQ(on_clipboard(), std::string());
  clock.advance(10s);
  tick();
  EXPECT_EQ(on_clipboard(), std::nullopt);
}

struct CopyFailure {
  const char* name;
  ClipboardFault fault;
  std::string message;
};

class FailedCopy : public ClipboardStateTest, public ::testing::WithParamInterface<CopyFailure> {};

TEST_P(FailedCopy, ReportsTheClipboardMessageAndNeverLeavesTheNewText) {
  system.set_fault(GetParam().fault);
  auto copied = copy(SECOND, 10);
  ASSERT_FALSE(copied);
  EXPECT_EQ(copied.error(), (core::AppError{core::ErrorCode::Clipboard, GetParam().message}));
  EXPECT_NE(on_clipboard(), std::string(SECOND));
  EXPECT_FALSE(state.value.pending);
}

// The pending value may be replaced only once the new copy has succeeded. Replacing it earlier
// would leave FIRST with no scheduled clear after a failure.
TEST_P(FailedCopy, KeepsTheEarlierPendingClearSoTheOlderSecretStillGoes) {
  ASSERT_TRUE(copy(FIRST, 10));
  system.set_fault(GetParam().fault);
  ASSERT_FALSE(copy(SECOND, 10));
  system.set_fault(ClipboardFault::None);
  ASSERT_TRUE(state.value.pending);
  EXPECT_EQ(state.value.pending->value.view(), FIRST);
  clock.advance(10s);
  tick();
  // Only the absence of both secrets is checked, because a failed copy may or may not have
  // displaced FIRST already.
  EXPECT_NE(on_clipboard(), std::string(FIRST));
  EXPECT_NE(on_clipboard(), std::string(SECOND));
  EXPECT_FALSE(state.value.pending);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedCopy,
    ::testing::Values(
        CopyFailure{"HeldByAnotherProgram", ClipboardFault::Held,
                    "The native clipboard is not accessible due to being held by another party."},
        CopyFailure{"TextNotPlaced", ClipboardFault::TextNotPlaced,
                    "Unknown error while interacting with the clipboard: Could not place the specified text to the "
                    "clipboard"},
        CopyFailure{"MarkNotPlaced", ClipboardFault::MarkNotPlaced,
                    "Unknown error while interacting with the clipboard: Failed to exclude data from clipboard "
                    "history"},
        CopyFailure{"MarkNotPlacedTextLeftBehind", ClipboardFault::MarkNotPlacedLeak,
                    "Unknown error while interacting with the clipboard: Failed to exclude data from clipboard "
                    "history"}),
    vault::test::CaseName{});

TEST_F(ClipboardStateTest, HeldClipboardStillHoldsTheOlderSecretWhichIsClearedOnTime) {
  ASSERT_TRUE(copy(FIRST, 10));
  // The fault stays set through the tick, so in this fake it blocks the copy but not the later
  // read and clear.
  system.set_fault(ClipboardFault::Held);
  ASSERT_FALSE(copy(SECOND, 10));
  EXPECT_EQ(on_clipboard(), std::string(FIRST));
  clock.advance(10s);
  tick();
  EXPECT_EQ(on_clipboard(), std::nullopt);
}

TEST_F(ClipboardStateTest, ForgottenValuesAreWipedBeforeTheirMemoryIsReleased) {
  test::ReleaseTracker tracker(FIRST);
  ASSERT_TRUE(copy(FIRST, 10));
  ASSERT_TRUE(copy(SECOND, 10));  // replaces the first
  clear_clipboard_now(state, system);
  ASSERT_TRUE(copy(FIRST, 10));
  clock.advance(10s);
  tick();
  // Without a released block the needle check below would pass while proving nothing.
  EXPECT_GT(tracker.released_blocks(), 0u);
  EXPECT_EQ(tracker.blocks_with_needle(), 0u);
}

TEST_F(ClipboardStateTest, HugeDelayDoesNotOverflowTheClearTime) {
  // 2^64 - 1 seconds far exceeds the roughly 292 years that signed 64-bit nanoseconds can hold. A
  // wrapped sum could land in the past and clear at once, so the text must survive a tick 100
  // years on.
  ASSERT_TRUE(copy(FIRST, std::numeric_limits<std::uint64_t>::max()));
  clock.advance(std::chrono::hours(24 * 365 * 100));
  tick();
  EXPECT_EQ(on_clipboard(), std::string(FIRST));
}

}  // namespace
}  // namespace vault::commands
