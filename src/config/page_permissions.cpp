/*
 * Builds the list of grants and answers whether a call is covered by one. Whatever is not listed
 * is refused, so an empty list permits nothing.
 */
#include "config/page_permissions.hpp"

#include <algorithm>

#include "config/app_configuration.hpp"

namespace vault::config {

PagePermissions make_page_permissions() {
  PageGrant main;
  main.window_label = std::string(MAIN_WINDOW_LABEL);
  main.operations = {std::string(OP_EVENT_SUBSCRIBE), std::string(OP_EVENT_UNSUBSCRIBE)};
  return PagePermissions{{std::move(main)}};
}

bool page_may_call(const PagePermissions& permissions, std::string_view window_label, bool embedded_page,
                   std::string_view operation) {
  if (!embedded_page) return false;
  // Label and operation must match within the same grant, exactly and with case; a label from one
  // grant does not combine with an operation from another.
  return std::ranges::any_of(permissions.grants, [&](const PageGrant& grant) {
    return grant.window_label == window_label && std::ranges::find(grant.operations, operation) != grant.operations.end();
  });
}

}  // namespace vault::config
