// GIO outside platform/linux.
// expect: only platform/linux includes gio
#pragma once

#include <gio/gio.h>
