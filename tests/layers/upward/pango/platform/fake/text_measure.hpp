// Pango in the platform layer, but outside linux/.
// expect: only platform/linux includes pango
#pragma once

#include <pango/pango.h>
