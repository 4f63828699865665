// An include that names core but climbs out of it into the commands.
// expect: an include may not climb with ..
#pragma once

#include "core/../commands/app_state.hpp"
