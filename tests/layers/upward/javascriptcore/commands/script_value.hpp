// JavaScriptCore outside platform/linux.
// expect: only platform/linux includes JavaScriptCore
#pragma once

#include <JavaScriptCore/JavaScript.h>
