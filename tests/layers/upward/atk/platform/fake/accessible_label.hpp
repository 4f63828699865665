// ATK in the platform layer, but outside linux/.
// expect: only platform/linux includes atk
#pragma once

#include <atk/atk.h>
