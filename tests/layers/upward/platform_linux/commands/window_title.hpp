// The commands reaching into the linux platform, whose headers bring GTK in.
// expect: only platform/linux includes platform/linux
#pragma once

#include "platform/linux/main_window.hpp"
