// X11 outside platform/linux.
// expect: only platform/linux includes X11
#pragma once

#include <X11/Xutil.h>
