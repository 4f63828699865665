// A core header that reaches up into the commands: the layer check must refuse it.
#pragma once

#include "commands/app_state.hpp"
