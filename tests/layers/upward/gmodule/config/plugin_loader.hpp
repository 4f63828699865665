// GModule outside platform/linux.
// expect: only platform/linux includes gmodule
#pragma once

#include <gmodule.h>
