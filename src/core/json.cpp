#include "core/json.hpp"

#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_set>

#include <rapidjson/error/en.h>

#include "core/unicode.hpp"
#include "crypto/secure_memory.hpp"

namespace vault::core {

namespace {
// Keeps the payload 16-byte aligned behind the size.
constexpr std::size_t HEADER_BYTES = 16;

std::size_t block_size(void* ptr) {
  std::size_t size = 0;
  std::memcpy(&size, static_cast<unsigned char*>(ptr) - HEADER_BYTES, sizeof size);
  return size;
}
}  // namespace

void* WipingJsonAllocator::Malloc(std::size_t size) {
  if (size == 0) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(size + HEADER_BYTES));
  if (block == nullptr) throw std::bad_alloc();
  std::memcpy(block, &size, sizeof size);
  return block + HEADER_BYTES;
}

void* WipingJsonAllocator::Realloc(void* original, std::size_t original_size, std::size_t new_size) {
  if (original == nullptr) return Malloc(new_size);
  if (new_size == 0) {
    Free(original);
    return nullptr;
  }
  // Never std::realloc: it may move the bytes and free the old block unwiped.
  const std::size_t old_size = block_size(original);
  if (new_size <= old_size) return original;
  void* grown = Malloc(new_size);
  std::memcpy(grown, original, original_size < old_size ? original_size : old_size);
  Free(original);
  return grown;
}

void WipingJsonAllocator::Free(void* ptr) {
  if (ptr == nullptr) return;
  unsigned char* block = static_cast<unsigned char*>(ptr) - HEADER_BYTES;
  const std::size_t size = block_size(ptr);
  crypto::secure_wipe(block, size + HEADER_BYTES);
  crypto::notify_release(block, size + HEADER_BYTES);
  std::free(block);
}

namespace {
// Passes every event on to the document, refusing a string or a name that is not valid UTF-8.
// The reader validates the raw bytes, but it turns an escaped lone low surrogate ("\udc00")
// into the three bytes of the surrogate itself; such a text would be stored, written out
// as it stands and then refused when the vault is read back. Those bytes always begin with
// 0xED, so only texts holding that byte are checked in full.
class Utf8CheckingHandler {
 public:
  explicit Utf8CheckingHandler(JsonDocument& document) : document_(document) {}

  bool Null() { return document_.Null(); }
  bool Bool(bool b) { return document_.Bool(b); }
  bool Int(int i) { return document_.Int(i); }
  bool Uint(unsigned u) { return document_.Uint(u); }
  bool Int64(std::int64_t i) { return document_.Int64(i); }
  bool Uint64(std::uint64_t u) { return document_.Uint64(u); }
  bool Double(double d) { return document_.Double(d); }
  bool RawNumber(const char* str, rapidjson::SizeType length, bool copy) {
    return document_.RawNumber(str, length, copy);
  }
  bool String(const char* str, rapidjson::SizeType length, bool copy) {
    return valid(str, length) && document_.String(str, length, copy);
  }
  bool Key(const char* str, rapidjson::SizeType length, bool copy) {
    return valid(str, length) && document_.Key(str, length, copy);
  }
  bool StartObject() { return document_.StartObject(); }
  bool EndObject(rapidjson::SizeType count) { return document_.EndObject(count); }
  bool StartArray() { return document_.StartArray(); }
  bool EndArray(rapidjson::SizeType count) { return document_.EndArray(count); }

  [[nodiscard]] bool refused_encoding() const noexcept { return refused_encoding_; }

 private:
  bool valid(const char* str, rapidjson::SizeType length) {
    if (length == 0 || std::memchr(str, 0xED, length) == nullptr || is_valid_utf8(std::string_view(str, length))) return true;
    refused_encoding_ = true;
    return false;
  }

  JsonDocument& document_;
  bool refused_encoding_ = false;
};
}  // namespace

JsonResult<JsonDocument> parse_json(std::string_view text) {
  JsonDocument document;
  constexpr unsigned FLAGS = rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag;
  rapidjson::MemoryStream stream(text.data(), text.size());
  rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> input(stream);
  rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, WipingJsonAllocator> reader;
  Utf8CheckingHandler handler(document);
  rapidjson::ParseResult result;
  auto parse = [&](JsonDocument&) {
    result = reader.Parse<FLAGS>(input, handler);
    return !result.IsError();
  };
  document.Populate(parse);
  // The reader takes a NUL byte for the end of its input: the text is read by its length, so
  // a NUL it stopped at is one more character that does not belong where it stands.
  if (!result.IsError() && input.Tell() < text.size()) {
    result.Set(rapidjson::kParseErrorDocumentRootNotSingular, input.Tell());
  }
  if (result.IsError()) {
    rapidjson::ParseErrorCode code =
        handler.refused_encoding() ? rapidjson::kParseErrorStringInvalidEncoding : result.Code();
    if (result.Offset() < text.size() && text[result.Offset()] == '\0') {
      // Seen as the end: "empty" is a value that is not valid, "no closing quotation mark"
      // a control character in a string, as any other raw one is.
      if (code == rapidjson::kParseErrorDocumentEmpty) code = rapidjson::kParseErrorValueInvalid;
      if (code == rapidjson::kParseErrorStringMissQuotationMark) code = rapidjson::kParseErrorStringInvalidEncoding;
    }
    return json_fail(std::string("invalid JSON: ") + rapidjson::GetParseError_En(code) + " at offset " +
                     std::to_string(result.Offset()));
  }
  return document;
}

std::string json_type_name(const JsonValue& value) {
  if (value.IsNull()) return "null";
  if (value.IsBool()) return "a boolean";
  if (value.IsString()) return "a string";
  if (value.IsArray()) return "an array";
  if (value.IsObject()) return "an object";
  if (value.IsInt64() || value.IsUint64()) return "an integer";
  return "a number";
}

std::string_view json_string_view(const JsonValue& value) noexcept {
  return {value.GetString(), value.GetStringLength()};
}

std::string missing_member(std::string_view key) { return "missing field `" + std::string(key) + "`"; }
std::string duplicate_member(std::string_view key) { return "duplicate field `" + std::string(key) + "`"; }

std::string wrong_type(std::string_view key, std::string_view expected, const JsonValue& value) {
  return "invalid type for `" + std::string(key) + "`: " + json_type_name(value) + ", expected " +
         std::string(expected);
}

std::string unknown_variant(std::string_view value, std::span<const std::string_view> accepted) {
  std::string reason = "unknown variant `" + std::string(value) + "`, expected one of ";
  for (std::size_t i = 0; i < accepted.size(); ++i) {
    if (i > 0) reason += ", ";
    reason += '`';
    reason += accepted[i];
    reason += '`';
  }
  return reason;
}

JsonResult<std::size_t> json_name_index(const JsonValue& value, std::string_view key,
                                        std::span<const std::string_view> names) {
  if (!value.IsString()) return json_fail(wrong_type(key, "a string", value));
  const std::string_view name = json_string_view(value);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return i;
  }
  return json_fail(unknown_variant(name, names));
}

JsonResult<std::size_t> json_tag_index(const JsonValue& object, std::string_view tag,
                                       std::span<const std::string_view> names) {
  std::optional<std::size_t> index;
  for (auto m = object.MemberBegin(); m != object.MemberEnd(); ++m) {
    if (json_string_view(m->name) != tag) continue;
    if (index) return json_fail(duplicate_member(tag));
    auto read = json_name_index(m->value, tag, names);
    if (!read) return read;
    index = *read;
  }
  if (!index) return json_fail(missing_member(tag));
  return *index;
}

std::string not_an_object(const JsonValue& value) {
  return "invalid type: " + json_type_name(value) + ", expected an object";
}

namespace {
constexpr std::size_t SCANNED_NAMES_MAX = 16;
}  // namespace

RepeatedNames::RepeatedNames(std::size_t expected_count) : hashed_(expected_count > SCANNED_NAMES_MAX) {
  if (hashed_) {
    many_.reserve(expected_count);
  } else {
    few_.reserve(expected_count);
  }
}

bool RepeatedNames::seen_before(std::string_view name) {
  if (hashed_) return !many_.insert(name).second;
  for (std::string_view earlier : few_) {
    if (earlier == name) return true;
  }
  few_.push_back(name);
  return false;
}

JsonResult<void> check_unique_names(const JsonValue& object) {
  RepeatedNames names(object.MemberCount());
  for (auto m = object.MemberBegin(); m != object.MemberEnd(); ++m) {
    if (names.seen_before(json_string_view(m->name))) return json_fail(duplicate_member(json_string_view(m->name)));
  }
  return {};
}

const JsonValue* find_member(const JsonValue& object, std::string_view key) {
  for (auto m = object.MemberBegin(); m != object.MemberEnd(); ++m) {
    if (json_string_view(m->name) == key) return &m->value;
  }
  return nullptr;
}

JsonResult<std::int64_t> json_int(const JsonValue& value, std::string_view key, std::int64_t min,
                                  std::int64_t max) {
  // RapidJSON keeps a number with a fraction or an exponent, and any integer beyond 64
  // bits, as a double: none of those is an integer here.
  if (value.IsInt64()) {
    const std::int64_t n = value.GetInt64();
    if (n >= min && n <= max) return n;
  } else if (!value.IsUint64()) {
    return json_fail(wrong_type(key, "an integer", value));
  }
  return json_fail("invalid value for `" + std::string(key) + "`: integer out of range " + std::to_string(min) +
                   " to " + std::to_string(max));
}

JsonResult<std::uint64_t> json_uint(const JsonValue& value, std::string_view key, std::uint64_t max) {
  if (value.IsUint64()) {
    const std::uint64_t n = value.GetUint64();
    if (n <= max) return n;
  } else if (!value.IsInt64()) {
    return json_fail(wrong_type(key, "an integer", value));
  }
  return json_fail("invalid value for `" + std::string(key) + "`: integer out of range 0 to " +
                   std::to_string(max));
}

JsonWriter::JsonWriter() : JsonWriter(256) {}
JsonWriter::JsonWriter(std::size_t initial_capacity) {
  reserve_more(initial_capacity == 0 ? 16 : initial_capacity);
  first_in_container_.reserve(16);
}

JsonWriter::~JsonWriter() { crypto::WipingAllocator<char>().deallocate(data_, capacity_); }

void JsonWriter::reserve_more(std::size_t extra) {
  std::size_t wanted = capacity_ == 0 ? extra : capacity_;
  while (wanted < size_ + extra) wanted *= 2;
  if (wanted == capacity_) return;
  crypto::WipingAllocator<char> allocator;
  char* grown = allocator.allocate(wanted);
  if (size_ > 0) std::memcpy(grown, data_, size_);
  if (data_ != nullptr) allocator.deallocate(data_, capacity_);
  data_ = grown;
  capacity_ = wanted;
}

void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!first_in_container_.empty()) {
    std::uint8_t& first = first_in_container_.back();
    if (first == 0) put(',');
    first = 0;
  }
}

void JsonWriter::start_object() {
  before_value();
  put('{');
  first_in_container_.push_back(1);
}
void JsonWriter::end_object() {
  put('}');
  first_in_container_.pop_back();
}
void JsonWriter::start_array() {
  before_value();
  put('[');
  first_in_container_.push_back(1);
}
void JsonWriter::end_array() {
  put(']');
  first_in_container_.pop_back();
}

void JsonWriter::key(std::string_view name) {
  string(name);
  put(':');
  after_key_ = true;
}

namespace {
// Which bytes JSON requires to be escaped: quotation mark, backslash, control characters.
constexpr auto NEEDS_ESCAPE = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[static_cast<std::size_t>(c)] = true;
  table['"'] = table['\\'] = true;
  return table;
}();

bool word_needs_escape(const unsigned char* p) noexcept {
  constexpr std::uint64_t ONES = 0x0101010101010101ull;
  constexpr std::uint64_t HIGHS = 0x8080808080808080ull;
  std::uint64_t x;
  std::memcpy(&x, p, sizeof x);
  const auto has_zero = [](std::uint64_t v) { return (v - ONES) & ~v & HIGHS; };
  const std::uint64_t below_space = (x - ONES * 0x20) & ~x & HIGHS;
  return (below_space | has_zero(x ^ (ONES * '"')) | has_zero(x ^ (ONES * '\\'))) != 0;
}

// The index of the first byte that needs an escape, or `size` when none does. Eight plain
// bytes are skipped at a time; a word that may hold one is looked at byte by byte.
std::size_t first_escape(const unsigned char* bytes, std::size_t size) noexcept {
  std::size_t i = 0;
  while (i + 8 <= size) {
    if (!word_needs_escape(bytes + i)) {
      i += 8;
      continue;
    }
    for (const std::size_t end = i + 8; i < end; ++i) {
      if (NEEDS_ESCAPE[bytes[i]]) return i;
    }
  }
  for (; i < size; ++i) {
    if (NEEDS_ESCAPE[bytes[i]]) return i;
  }
  return size;
}
}  // namespace

void JsonWriter::string(std::string_view text) {
  before_value();
  // One byte more than a plain text needs, so that a key's colon fits too.
  if (size_ + text.size() + 3 > capacity_) reserve_more(text.size() + 3);
  data_[size_++] = '"';
  // Runs that need no escape are copied in one go: this is the hot path of sealing a vault
  // and of the item list. Most texts are one such run.
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t at = first_escape(bytes, text.size());
  if (at == text.size()) {
    if (!text.empty()) std::memcpy(data_ + size_, text.data(), text.size());
    size_ += text.size();
    data_[size_++] = '"';
    return;
  }
  std::size_t run = 0;
  for (;;) {
    put(text.substr(run, at - run));
    if (at == text.size()) break;
    const unsigned char c = bytes[at];
    switch (c) {
      case '"': put("\\\""); break;
      case '\\': put("\\\\"); break;
      case '\b': put("\\b"); break;
      case '\f': put("\\f"); break;
      case '\n': put("\\n"); break;
      case '\r': put("\\r"); break;
      case '\t': put("\\t"); break;
      default: {
        const char escaped[] = {'\\', 'u', '0', '0', LOWER_HEX_DIGITS[c >> 4], LOWER_HEX_DIGITS[c & 15]};
        put(std::string_view(escaped, sizeof escaped));
      }
    }
    run = at + 1;
    at = run + first_escape(bytes + run, text.size() - run);
  }
  put('"');
}

void JsonWriter::int64(std::int64_t number) {
  before_value();
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, number);
  (void)ec;  // 24 characters always hold a 64-bit integer
  put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void JsonWriter::uint64(std::uint64_t number) {
  before_value();
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, number);
  (void)ec;
  put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void JsonWriter::boolean(bool value) {
  before_value();
  put(value ? "true" : "false");
}

void JsonWriter::null() {
  before_value();
  put("null");
}

void JsonWriter::raw_number(std::string_view text) {
  before_value();
  put(text);
}

namespace {
// Adapts the writer to RapidJSON's handler concept so a parsed value can be written back.
struct ValueHandler {
  JsonWriter& out;
  bool Null() { out.null(); return true; }
  bool Bool(bool b) { out.boolean(b); return true; }
  bool Int(int i) { out.int64(i); return true; }
  bool Uint(unsigned u) { out.uint64(u); return true; }
  bool Int64(std::int64_t i) { out.int64(i); return true; }
  bool Uint64(std::uint64_t u) { out.uint64(u); return true; }
  bool Double(double d) {
    char digits[32];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, d);
    if (ec != std::errc()) return false;
    out.raw_number(std::string_view(digits, static_cast<std::size_t>(end - digits)));
    return true;
  }
  bool RawNumber(const char* s, rapidjson::SizeType n, bool) { out.raw_number({s, n}); return true; }
  bool String(const char* s, rapidjson::SizeType n, bool) { out.string({s, n}); return true; }
  bool StartObject() { out.start_object(); return true; }
  bool Key(const char* s, rapidjson::SizeType n, bool) { out.key({s, n}); return true; }
  bool EndObject(rapidjson::SizeType) { out.end_object(); return true; }
  bool StartArray() { out.start_array(); return true; }
  bool EndArray(rapidjson::SizeType) { out.end_array(); return true; }
};
}  // namespace

void JsonWriter::value(const JsonValue& value) {
  ValueHandler handler{*this};
  value.Accept(handler);
}

std::string_view JsonWriter::view() const { return {data_, size_}; }
std::size_t JsonWriter::size() const { return size_; }

}  // namespace vault::core
