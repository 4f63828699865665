// Cairo outside platform/linux.
// expect: only platform/linux includes cairo
#pragma once

#include <cairo.h>
