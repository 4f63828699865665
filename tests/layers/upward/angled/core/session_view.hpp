// The same upward include in the angled form.
// expect: core may not include commands
#pragma once

#include <commands/app_state.hpp>
