// epoxy outside platform/linux.
// expect: only platform/linux includes epoxy
#pragma once

#include <epoxy/gl.h>
