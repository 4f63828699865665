// libsoup outside platform/linux.
// expect: only platform/linux includes libsoup
#pragma once

#include <libsoup/soup.h>
