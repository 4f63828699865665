/*
 * Joins the directive table into one policy line in table order, adding the given hashes to
 * script-src only; the plain policy is the same text with no hashes.
 */
#include "config/content_security_policy.hpp"

namespace vault::config {

// These tie index 5 to the two IPC constants: moving that directive or changing one spelling alone
// stops the build.
static_assert(CSP_DIRECTIVES[5].sources.find(IPC_SCHEME_SOURCE) == 0);
static_assert(CSP_DIRECTIVES[5].sources.ends_with(IPC_LOCAL_SOURCE));

std::string content_security_policy_with_script_hashes(std::span<const std::string_view> hashes) {
  std::string text;
  for (const CspDirective& directive : CSP_DIRECTIVES) {
    if (!text.empty()) text += "; ";
    text += directive.name;
    text += ' ';
    text += directive.sources;
    if (directive.name == "script-src") {
      for (std::string_view hash : hashes) {
        text += ' ';
        text += hash;
      }
    }
  }
  return text;
}

std::string content_security_policy() { return content_security_policy_with_script_hashes({}); }

}  // namespace vault::config
