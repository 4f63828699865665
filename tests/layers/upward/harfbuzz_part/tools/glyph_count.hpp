// One of HarfBuzz's part headers outside platform/linux.
// expect: only platform/linux includes harfbuzz
#pragma once

#include <hb-ot.h>
