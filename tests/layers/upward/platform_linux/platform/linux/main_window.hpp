// The linux platform may include its own headers and GTK.
#pragma once

#include <gtk/gtk.h>

#include "platform/desktop_shell.hpp"
#include "platform/linux/main_thread.hpp"
