#include "platform/page_reply.hpp"

#include "core/json.hpp"

namespace vault::platform {

core::SecretString page_envelope(bool ok, std::string_view json) {
  constexpr std::string_view OK_HEAD = R"({"ok":true,"value":)";
  constexpr std::string_view FAILED_HEAD = R"({"ok":false,"error":)";
  core::SecretString envelope;
  // One allocation: a growing buffer would leave copies of the value behind.
  envelope.reserve(json.size() + 24);
  envelope.append(ok ? OK_HEAD : FAILED_HEAD);
  envelope.append(json);
  envelope.append("}");
  return envelope;
}

core::SecretString page_refusal(std::string_view text) {
  // Refusal texts are the shell's own, never a secret.
  core::JsonWriter writer;
  writer.string(text);
  return page_envelope(false, writer.view());
}

}  // namespace vault::platform
