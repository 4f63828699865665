// HarfBuzz outside platform/linux, by its header without the folder.
// expect: only platform/linux includes harfbuzz
#pragma once

#include <hb.h>
