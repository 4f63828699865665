/*
 * Decodes, checks, trims, counts, repairs and case-maps UTF-8 text on top of ICU. Most of it is
 * built on one step that reads a scalar value and advances a byte position; ill-formed input comes
 * out of that step as U+FFFD, so loops go on instead of failing. Case mapping hands the whole text
 * to ICU, in one version for plain strings and one for secrets. ICU takes 32-bit lengths, so texts
 * must fit in an int32_t.
 */
#include "core/unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/ucasemap.h>
#include <unicode/utf8.h>

#include <memory>

namespace vault::core {

bool is_white_space(char32_t c) noexcept {
  // ASCII, nearly every character trimmed, has tab to carriage return and the space; asking
  // ICU costs a lookup per character.
  if (c < 0x80) return c == U' ' || (c >= U'\t' && c <= U'\r');
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

// Needs pos < text.size(), because U8_NEXT reads the first byte without a bounds check. Callers
// loop on that condition, and every call moves pos forward, so their loops end.
char32_t next_scalar(std::string_view text, std::size_t& pos) noexcept {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  auto i = static_cast<int32_t>(pos);
  UChar32 c = 0;
  U8_NEXT(s, i, length, c);
  pos = static_cast<std::size_t>(i);
  // U8_NEXT marks ill-formed input with a negative value. A real U+FFFD in the text returns the
  // same result, so a caller that must tell them apart has to check the bytes as well.
  return c < 0 ? REPLACEMENT_SCALAR : static_cast<char32_t>(c);
}

// Uses U8_NEXT directly, since next_scalar would hide the difference between an ill-formed
// sequence and a genuine U+FFFD.
bool is_valid_utf8(std::string_view text) noexcept {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < length) {
    UChar32 c = 0;
    U8_NEXT(s, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

// Counts code points, not visible characters: "e" followed by a combining accent counts as 2.
std::size_t char_count(std::string_view text) noexcept {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    (void)next_scalar(text, pos);
    ++count;
  }
  return count;
}

// Works inwards from both ends. UTF-8 can't be decoded backwards, so the tail loop steps over
// continuation bytes (10xxxxxx) to a lead byte and decodes forward from there. U+3000 is E3 80 80:
// start moves back two bytes to E3, and all three bytes are dropped.
std::string_view trim_whitespace(std::string_view text) noexcept {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    if (!is_white_space(next_scalar(text, next))) break;
    begin = next;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last scalar value.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t probe = start;
    const char32_t c = next_scalar(text, probe);
    // The decoded character must end exactly at end. For "x", a space and a stray 0x80, start
    // lands on the space and probe stops one byte short; without this test the stray byte would be
    // cut off along with the space.
    if (probe != end || !is_white_space(c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

void append_utf8(std::string& out, char32_t c) {
  char buffer[4];
  int32_t length = 0;
  UBool error = false;
  U8_APPEND(reinterpret_cast<uint8_t*>(buffer), length, 4, static_cast<UChar32>(c), error);
  // Surrogates and values above U+10FFFF have no UTF-8 form; the replacement keeps the output
  // valid.
  if (error) {
    out += REPLACEMENT_CHARACTER;
    return;
  }
  out.append(buffer, static_cast<std::size_t>(length));
}

std::string repaired_utf8(std::string_view text) {
  if (is_valid_utf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  // The result can outgrow the reserved size, as one bad byte becomes three.
  for (std::size_t pos = 0; pos < text.size();) append_utf8(out, next_scalar(text, pos));
  return out;
}

namespace {
using CaseFunction = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

// The empty locale name selects ICU's root rules, so the result does not depend on the machine's
// language. If ICU fails, the text comes back unmapped and the caller is not told.
std::string map_case(std::string_view text, CaseFunction function) {
  if (text.empty()) return {};
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> map(ucasemap_open("", 0, &status), &ucasemap_close);
  if (U_FAILURE(status)) return std::string(text);
  std::string out(text.size() + 8, '\0');
  status = U_ZERO_ERROR;
  int32_t length = function(map.get(), out.data(), static_cast<int32_t>(out.size()), text.data(),
                            static_cast<int32_t>(text.size()), &status);
  // On overflow ICU returns the full length needed, so a second pass is enough. Six U+0390 are 12
  // bytes and get a 20-byte buffer, but their upper case takes 36. The status must be cleared
  // first, because ICU does nothing when called with a failure status.
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.assign(static_cast<std::size_t>(length), '\0');
    status = U_ZERO_ERROR;
    length = function(map.get(), out.data(), static_cast<int32_t>(out.size()), text.data(),
                      static_cast<int32_t>(text.size()), &status);
  }
  if (U_FAILURE(status)) return std::string(text);
  out.resize(static_cast<std::size_t>(length));
  return out;
}

// Like map_case, but every buffer that held mapped text is wiped before it is released.
SecretString map_case_secret(std::string_view text, CaseFunction function) {
  if (text.empty()) return {};
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> map(ucasemap_open("", 0, &status), &ucasemap_close);
  if (U_FAILURE(status)) return SecretString(text);
  crypto::SecretBytes out(text.size() + 8);
  status = U_ZERO_ERROR;
  int32_t length = function(map.get(), reinterpret_cast<char*>(out.data()), static_cast<int32_t>(out.size()),
                            text.data(), static_cast<int32_t>(text.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out = crypto::SecretBytes(static_cast<std::size_t>(length));
    status = U_ZERO_ERROR;
    length = function(map.get(), reinterpret_cast<char*>(out.data()), static_cast<int32_t>(out.size()),
                      text.data(), static_cast<int32_t>(text.size()), &status);
  }
  if (U_FAILURE(status)) return SecretString(text);
  // The buffer may be longer than the result, so only the first length bytes are copied.
  return SecretString(std::string_view(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(length)));
}
}  // namespace

std::string unicode_lowercase(std::string_view text) { return map_case(text, &ucasemap_utf8ToLower); }
std::string unicode_uppercase(std::string_view text) { return map_case(text, &ucasemap_utf8ToUpper); }
SecretString unicode_lowercase_secret(std::string_view text) { return map_case_secret(text, &ucasemap_utf8ToLower); }
SecretString unicode_uppercase_secret(std::string_view text) { return map_case_secret(text, &ucasemap_utf8ToUpper); }

}  // namespace vault::core
