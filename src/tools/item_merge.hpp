// item_merge.hpp — an edit combined with the item it changes: the content that save_item
// stores, built from the interface's input and, for a change, the stored item. Pure: no
// locks, no clock, no files; the input is taken over and its texts move into the result.
#pragma once

#include <optional>

#include "core/app_error.hpp"
#include "core/item.hpp"
#include "core/item_input.hpp"
#include "core/secret_string.hpp"

namespace vault::tools {

// `stored` is the content being changed (of the input's kind), or null for a new item. Titles
// are trimmed, every other text is kept as sent; a text the views withhold (a login's password)
// left out or empty (not merely blank: a password of spaces is stored) keeps the stored one, as
// the interface never had it to send back; a field of a withheld kind sent
// without a value or with an empty one keeps the stored value of its key; removing TOTP wins
// over a new URI, and a URI that is blank (empty once trimmed) is no URI. Fails with "Password is required on create." or with the
// TOTP input's error.
[[nodiscard]] core::Result<core::ItemData> merge_item(core::ItemInput input, const core::ItemData* stored);

// The text itself (untrimmed) when it is present and not empty after trimming.
[[nodiscard]] std::optional<core::SecretString> non_blank(std::optional<core::SecretString> text);

}  // namespace vault::tools
