#include "commands/item_commands.hpp"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "commands/session_access.hpp"
#include "commands/vault_edit.hpp"
#include "core/item_id.hpp"
#include "core/item_model.hpp"
#include "core/item_views.hpp"
#include "core/json.hpp"
#include "core/templates.hpp"
#include "core/unicode.hpp"
#include "commands/clipboard_state.hpp"

namespace vault::commands {

namespace {

using core::invalid;

// reveal_field's answer for a member or field that is not withheld, whatever the kind.
constexpr std::string_view NOT_A_SECRET = "Field is not a secret.";

// The item lookup of get_item, reveal_field and copy_field, on the live session.
core::Result<const core::Item*> look_up(const core::Session& session, const core::SecretString& id) {
  auto parsed = core::parse_item_id(id.view());
  if (!parsed) return tl::unexpected(std::move(parsed.error()));
  const core::Item* item = find_item(session.payload, *parsed);
  if (item == nullptr) return item_not_found();
  return item;
}

// The read commands' common start: the open session with its lock held (its deadlines moved
// as soon as the check passes) and the item named by `id` in it.
struct TouchedItem {
  UnlockedSession session;
  const core::Item* item;
};

core::Result<TouchedItem> touched_item(AppState& state, AppHandle& app, const core::SecretString& id) {
  auto session = require_unlocked(state, app);
  if (!session) return tl::unexpected(std::move(session.error()));
  core::touch_session(**session);
  auto item = look_up(**session, id);
  if (!item) return tl::unexpected(std::move(item.error()));
  return TouchedItem{std::move(*session), *item};
}

// The value copy_field puts on the clipboard, or nothing for a name the item does not have: a
// member named so (an absent one reads as empty), else the kind's lookup (a secret's fields).
template <typename Content>
std::optional<std::string_view> copyable_member(const Content& content, std::string_view name) {
  const auto members = core::members_of<Content>();
  for (const auto& member : members) {
    if (!member.copyable || member.name != name) continue;
    const core::SecretString* text = member.text(content);
    return text ? text->view() : std::string_view();
  }
  for (const auto& member : members) {
    if (member.lookup == nullptr) continue;
    if (const core::SecretString* text = member.lookup(content, name)) return text->view();
  }
  return std::nullopt;
}

std::optional<std::string_view> copyable_value(const core::ItemData& data, std::string_view name) {
  return std::visit([name](const auto& content) { return copyable_member(content, name); }, data);
}

// What reveal_field hands out: a text member that views withhold (a login's password).
template <typename Content>
core::Result<std::string_view> revealed_member(const Content& content, std::string_view name) {
  bool withholds = false;
  for (const auto& member : core::members_of<Content>()) {
    if (member.text == nullptr || member.write_view != nullptr) continue;
    withholds = true;
    if (member.name != name) continue;
    const core::SecretString* text = member.text(content);
    return text ? text->view() : std::string_view();
  }
  if (!withholds) return invalid("Item does not contain secret fields.");
  return invalid(std::string(NOT_A_SECRET));
}

// A secret's withheld values are its fields of a withheld kind.
template <>
core::Result<std::string_view> revealed_member(const core::Secret& secret, std::string_view name) {
  const core::Field* field = core::find_field(secret.fields, name);
  if (field == nullptr) return invalid("Field not found in secret.");
  if (!core::is_secret_field_kind(field->kind)) return invalid(std::string(NOT_A_SECRET));
  return field->value.view();
}

core::Result<std::string_view> revealed_value(const core::ItemData& data, std::string_view name) {
  return std::visit([name](const auto& content) { return revealed_member(content, name); }, data);
}

// The sort key of a title, appended to `out`: its full Unicode lower case. ASCII text, the
// common case, maps letter by letter exactly as the full mapping does, without a round trip
// through ICU.
void append_title_key(std::string_view title, core::SecretString& out) {
  const bool ascii = std::all_of(title.begin(), title.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii) {
    out.append(core::unicode_lowercase_secret(title).view());
    return;
  }
  const std::size_t begin = out.size();
  out.append(title);
  for (char* c = out.data() + begin; c != out.data() + out.size(); ++c) {
    if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
  }
}

core::SecretString title_key(std::string_view title) {
  core::SecretString key;
  append_title_key(title, key);
  return key;
}

}  // namespace

bool compare_titles(std::string_view a, std::string_view b) {
  // std::string compares as unsigned bytes (char_traits<char>::compare uses memcmp order).
  return title_key(a).view() < title_key(b).view();
}

JsonReply encode_copy_receipt(std::uint8_t seconds) { return json_object_reply("clearsInSeconds", seconds); }

std::vector<std::size_t> list_order(std::span<const core::Item> items) {
  // Each title is lower-cased once, not once per comparison, into one wiping buffer: a string
  // per key cost an allocation and three wipes each.
  std::size_t title_bytes = 0;
  for (const core::Item& item : items) title_bytes += core::item_title(item.data).size();
  core::SecretString keys;
  keys.reserve(title_bytes);
  struct Entry {
    std::size_t begin;
    std::size_t end;
    std::size_t index;
  };
  std::vector<Entry> entries;
  entries.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::size_t begin = keys.size();
    append_title_key(core::item_title(items[i].data).view(), keys);
    entries.push_back(Entry{begin, keys.size(), i});
  }
  // Sorted in place rather than through an index into the keys; stable, so that equal titles
  // keep the vault's order.
  const std::string_view all = keys.view();
  std::stable_sort(entries.begin(), entries.end(), [all](const Entry& a, const Entry& b) {
    return all.substr(a.begin, a.end - a.begin) < all.substr(b.begin, b.end - b.begin);
  });
  std::vector<std::size_t> order;
  order.reserve(entries.size());
  for (const Entry& entry : entries) order.push_back(entry.index);
  return order;
}

JsonReply encode_item_list(std::span<const core::Item> items, std::span<const std::size_t> order) {
  core::JsonWriter writer(items.size() * 160 + 2);
  writer.start_array();
  // Written from the items themselves: a summary per item copied and wiped every text.
  for (std::size_t index : order) core::item_summary_to_json(items[index], writer);
  writer.end_array();
  return json_reply(writer);
}

core::Result<JsonReply> list_items(AppState& state, AppHandle& app) {
  auto session = require_unlocked(state, app);
  if (!session) return tl::unexpected(std::move(session.error()));
  core::touch_session(**session);

  const std::vector<core::Item>& items = (*session)->payload.items;
  return encode_item_list(items, list_order(items));
}

core::Result<JsonReply> get_item(AppState& state, AppHandle& app, const core::SecretString& id) {
  auto item = touched_item(state, app, id);
  if (!item) return tl::unexpected(std::move(item.error()));
  core::JsonWriter writer;
  core::item_detail_to_json(*item->item, writer);
  return json_reply(writer);
}

core::Result<JsonReply> list_templates() { return JsonReply(core::encode_templates()); }

core::Result<JsonReply> reveal_field(AppState& state, AppHandle& app, const core::SecretString& id,
                                     const core::SecretString& field) {
  auto item = touched_item(state, app, id);
  if (!item) return tl::unexpected(std::move(item.error()));
  auto value = revealed_value(item->item->data, field.view());
  if (!value) return tl::unexpected(std::move(value.error()));
  core::JsonWriter writer;
  writer.string(*value);
  return json_reply(writer);
}

core::Result<JsonReply> copy_field(AppState& state, AppHandle& app, const core::SecretString& id,
                                   const core::SecretString& field) {
  auto item = touched_item(state, app, id);
  if (!item) return tl::unexpected(std::move(item.error()));
  const std::optional<std::string_view> value = copyable_value(item->item->data, field.view());
  if (!value) return invalid("Field not found.");
  if (value->empty()) return invalid("Field is empty.");
  const std::uint8_t seconds = item->session->payload.settings.clipboard_clear_s;
  // session -> clipboard: copy_with_auto_clear takes the clipboard lock inside this one.
  auto copied = commands::copy_with_auto_clear(state.clipboard, app.clipboard_access(state), *value, seconds);
  if (!copied) return tl::unexpected(std::move(copied.error()));
  return encode_copy_receipt(seconds);
}

core::Result<JsonReply> delete_item(AppState& state, AppHandle& app, const core::SecretString& id) {
  auto session = require_unlocked(state, app);
  if (!session) return tl::unexpected(std::move(session.error()));
  auto parsed = core::parse_item_id(id.view());
  if (!parsed) return tl::unexpected(std::move(parsed.error()));
  core::Session& live = **session;
  auto removed = commit_removal(state, live, *parsed);
  if (!removed) return tl::unexpected(std::move(removed.error()));
  if (!*removed) return invalid("Item to delete not found.");
  core::touch_session(live);
  return json_null_reply();
}

}  // namespace vault::commands
