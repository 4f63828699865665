// validation.hpp — the checks of the vault's contents: each member against its kind's table
// (item_model.hpp), the counts of items and fields, the settings; the figures are limits.hpp's. Validators only answer: they change nothing. Stateless and thread-safe.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/app_error.hpp"
#include "core/item.hpp"
#include "core/limits.hpp"
#include "core/payload.hpp"
#include "core/settings.hpp"
#include "core/totp_secret.hpp"

namespace vault::core {


[[nodiscard]] Status check_required(std::string_view text, std::string_view label, std::size_t limit);
[[nodiscard]] Status check_max_length(std::string_view text, std::string_view label, std::size_t limit);

// Every member of a record against its kind's table (Password, Contact, Secret, Field).
template <typename Content>
[[nodiscard]] Status validate_members(const Content& content);
[[nodiscard]] Status validate_item(const Item& item);
[[nodiscard]] Status validate_settings(const Settings& settings);
[[nodiscard]] Status validate_payload(const Payload& payload);

}  // namespace vault::core
