// X11 inside platform/linux is where it belongs.
#pragma once

#include <X11/Xlib.h>
