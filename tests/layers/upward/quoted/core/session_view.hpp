// A core header that reaches up into the commands: the layer check must refuse it.
// expect: core may not include commands
#pragma once

#include "commands/app_state.hpp"
