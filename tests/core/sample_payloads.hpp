// sample_payloads.hpp — small valid payloads for the vault file tests: logins, a contact
// and a templated secret, built the way the commands would build them.
#pragma once

#include <cstddef>
#include <string>

#include "core/item.hpp"
#include "core/item_id.hpp"
#include "core/payload.hpp"
#include "core/secret_string.hpp"

namespace vault::test {

inline core::Item sample_login(std::size_t n) {
  core::Password login;
  login.title = core::SecretString("Login " + std::to_string(n));
  login.username = core::SecretString("user" + std::to_string(n) + "@example.com");
  login.password = core::SecretString("pässwörd-\"quoted\"-" + std::to_string(n));
  login.url = core::SecretString("https://example.com/" + std::to_string(n));
  return core::Item{core::new_item_id(), 1'700'000'000'000 + static_cast<std::int64_t>(n),
                    1'700'000'000'000 + static_cast<std::int64_t>(n), std::move(login)};
}

inline core::Payload logins_payload(std::size_t count) {
  core::Payload payload;
  payload.items.reserve(count);
  for (std::size_t i = 0; i < count; ++i) payload.items.push_back(sample_login(i));
  return payload;
}

// One item of each kind, a TOTP setting, and settings other than the defaults.
inline core::Payload mixed_payload() {
  core::Payload payload;
  core::Item login = sample_login(1);
  core::TotpConfig totp;
  totp.secret = core::SecretString("JBSWY3DPEHPK3PXP");
  totp.issuer = core::SecretString("Example");
  std::get<core::Password>(login.data).totp = std::move(totp);
  payload.items.push_back(std::move(login));

  core::Contact contact;
  contact.name = core::SecretString("Ada Lovelace");
  contact.email = core::SecretString("ada@example.org");
  contact.notes = core::SecretString("");
  payload.items.push_back(core::Item{core::new_item_id(), -1, 0, std::move(contact)});

  core::Secret secret;
  secret.title = core::SecretString("Home Wi-Fi");
  secret.template_kind = core::TemplateKind::WifiNetwork;
  secret.fields.push_back(core::Field{core::SecretString("ssid"), core::SecretString("Network name"),
                                      core::FieldKind::Text, core::SecretString("home")});
  secret.fields.push_back(core::Field{core::SecretString("password"), core::SecretString("Password"),
                                      core::FieldKind::Secret, core::SecretString("correct horse")});
  payload.items.push_back(core::Item{core::new_item_id(), 5, 6, std::move(secret)});

  payload.settings.auto_lock_min = 15;
  payload.settings.clipboard_clear_s = 30;
  payload.settings.last_export = 1'700'000'000'123;
  return payload;
}

// The payload's stored JSON, for comparing two payloads as the file would hold them.
inline std::string payload_json(const core::Payload& payload) {
  core::JsonWriter writer;
  core::payload_to_json(payload, writer);
  return std::string(writer.view());
}

}  // namespace vault::test
