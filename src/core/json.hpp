// json.hpp — the one JSON reader and writer of the back end (RapidJSON), set up so that no
// parsed or written secret outlives its buffer: the document, its parse stack and the
// writer's buffer all take their memory from an allocator that zeroes blocks before freeing.
// Parsing is iterative (deep nesting cannot exhaust the stack) and validates UTF-8.
// Not thread-safe per object. Knows nothing of the vault's records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <rapidjson/document.h>
#include <tl/expected.hpp>

#include "core/secret_string.hpp"

namespace vault::core {

// RapidJSON allocator concept; every block carries its size in front so that the static
// Free can zero it whole.
class WipingJsonAllocator {
 public:
  static const bool kNeedFree = true;
  void* Malloc(std::size_t size);
  void* Realloc(void* original, std::size_t original_size, std::size_t new_size);
  static void Free(void* ptr);
  bool operator==(const WipingJsonAllocator&) const noexcept { return true; }
  bool operator!=(const WipingJsonAllocator&) const noexcept { return false; }
};

using JsonPoolAllocator = rapidjson::MemoryPoolAllocator<WipingJsonAllocator>;
using JsonDocument = rapidjson::GenericDocument<rapidjson::UTF8<>, JsonPoolAllocator, WipingJsonAllocator>;
using JsonValue = JsonDocument::ValueType;

// A reader's failure: the reason in plain English. It never holds a text value that was read,
// with one exception: unknown_variant quotes the tag it refuses (a kind or template name, never
// a stored text).
template <typename T>
using JsonResult = tl::expected<T, std::string>;

[[nodiscard]] inline tl::unexpected<std::string> json_fail(std::string reason) {
  return tl::unexpected(std::move(reason));
}

// Parses one JSON text (nothing but blanks may follow it).
[[nodiscard]] JsonResult<JsonDocument> parse_json(std::string_view text);

// The kind of a value in words, for reasons: "a string", "null", "an object", ...
[[nodiscard]] std::string json_type_name(const JsonValue& value);

[[nodiscard]] std::string_view json_string_view(const JsonValue& value) noexcept;

// Typed reads of one member's value; `key` only names it in the reason (json_members.hpp reads
// the other types).
// An integer written without fraction or exponent, within [min, max].
[[nodiscard]] JsonResult<std::int64_t> json_int(const JsonValue& value, std::string_view key,
                                               std::int64_t min, std::int64_t max);
[[nodiscard]] JsonResult<std::uint64_t> json_uint(const JsonValue& value, std::string_view key,
                                                 std::uint64_t max);

[[nodiscard]] std::string missing_member(std::string_view key);
[[nodiscard]] std::string duplicate_member(std::string_view key);
// "invalid type for `key`: <what value is>, expected <expected>"
[[nodiscard]] std::string wrong_type(std::string_view key, std::string_view expected, const JsonValue& value);
// "unknown variant `value`, expected one of `a`, `b`, ..."
[[nodiscard]] std::string unknown_variant(std::string_view value, std::span<const std::string_view> accepted);
// The index in `names` of the string `value`, matched exactly: another type fails with
// wrong_type (a string), another string with unknown_variant.
[[nodiscard]] JsonResult<std::size_t> json_name_index(const JsonValue& value, std::string_view key,
                                                      std::span<const std::string_view> names);
// The tag of a tagged object (`object` is one): the first member named `tag`, read by
// json_name_index, decides, wherever it stands; a second one is a repeat and none at all a
// missing member.
[[nodiscard]] JsonResult<std::size_t> json_tag_index(const JsonValue& object, std::string_view tag,
                                                     std::span<const std::string_view> names);
// "invalid type: <what value is>, expected an object"
[[nodiscard]] std::string not_an_object(const JsonValue& value);

// Finds the first member name that repeats an earlier one, name by name in order. Small
// objects are scanned; large ones go through a hash set.
class RepeatedNames {
 public:
  explicit RepeatedNames(std::size_t expected_count);
  // True when `name` was given before; records it otherwise.
  [[nodiscard]] bool seen_before(std::string_view name);

 private:
  std::vector<std::string_view> few_;
  std::unordered_set<std::string_view> many_;
  bool hashed_;
};

// The object's members all have different names (duplicate_member of the first repeat).
[[nodiscard]] JsonResult<void> check_unique_names(const JsonValue& object);
// The value of the first member named `key`, or null.
[[nodiscard]] const JsonValue* find_member(const JsonValue& object, std::string_view key);

// Compact JSON writer: no blanks, members in call order, integers in plain decimal,
// strings escaped only where JSON requires, everything else as UTF-8.
class JsonWriter {
 public:
  JsonWriter();
  explicit JsonWriter(std::size_t initial_capacity);
  ~JsonWriter();
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  void start_object();
  void end_object();
  void start_array();
  void end_array();
  void key(std::string_view name);
  void string(std::string_view text);
  void int64(std::int64_t number);
  void uint64(std::uint64_t number);
  void boolean(bool value);
  void null();

  // Convenience: a member and its value.
  void member(std::string_view name, std::string_view text) { key(name); string(text); }
  void member(std::string_view name, const SecretString& text) { key(name); string(text.view()); }
  void member_int(std::string_view name, std::int64_t number) { key(name); int64(number); }
  void member_uint(std::string_view name, std::uint64_t number) { key(name); uint64(number); }
  void member_bool(std::string_view name, bool value) { key(name); boolean(value); }

  // Writes an already parsed value as it stands (numbers with a fraction as RapidJSON
  // prints them).
  void value(const JsonValue& value);
  void raw_number(std::string_view text);

  // The text written so far; valid until the writer changes or goes.
  [[nodiscard]] std::string_view view() const;
  [[nodiscard]] std::size_t size() const;
  // A copy of the text in a wiping string, for texts that carry secrets.
  [[nodiscard]] SecretString take_secret() const { return SecretString(view()); }

 private:
  // A comma goes before every value but the first of its container; a key's value follows
  // its colon directly.
  void before_value();
  void reserve_more(std::size_t extra);
  void put(std::string_view text) {
    if (size_ + text.size() > capacity_) reserve_more(text.size());
    std::memcpy(data_ + size_, text.data(), text.size());
    size_ += text.size();
  }
  void put(char c) {
    if (size_ == capacity_) reserve_more(1);
    data_[size_++] = c;
  }

  // Grows by doubling; every block given up is wiped first.
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  // One byte per open container (not vector<bool>, whose bit access every value paid for).
  std::vector<std::uint8_t> first_in_container_;
  bool after_key_ = false;
};

}  // namespace vault::core
