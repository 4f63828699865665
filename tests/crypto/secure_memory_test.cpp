/*
 * Pins the contract of the secret array and of the comparison: a move zeroes its source, copies
 * are made with clone(), and equality covers the length as well as the bytes.
 */
#include "crypto/secure_memory.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace vault::crypto {
namespace {

TEST(SecretArray, MoveWipesTheSourceAndCloneIsExplicit) {
  SecretArray<32> key;
  std::fill_n(key.data(), 32, 0xAB);
  SecretArray<32> copy = key.clone();
  EXPECT_TRUE(copy.equals(key));
  SecretArray<32> moved = std::move(key);
  EXPECT_TRUE(std::all_of(key.data(), key.data() + 32, [](auto b) { return b == 0; }));  // NOLINT
  EXPECT_TRUE(moved.equals(copy));
  EXPECT_FALSE(moved.equals(key));
}

TEST(ConstantTime, ComparesLengthAndBytes) {
  const std::uint8_t a[] = {1, 2, 3};
  const std::uint8_t b[] = {1, 2, 4};
  EXPECT_TRUE(equal_constant_time(a, a));
  EXPECT_FALSE(equal_constant_time(a, b));
  // The bytes both spans share are equal, so the length alone has to make this false.
  EXPECT_FALSE(equal_constant_time(std::span(a, 2), std::span(a, 3)));
}

}  // namespace
}  // namespace vault::crypto
