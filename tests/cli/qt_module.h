#pragma once

#include <gtest/gtest.h>

// The tray program and the snapshot run in the Qt module, which a build without the UI lacks:
// their tests say so and stop there.
#ifdef TARVENIX_QT_MODULE_BUILT
#define SKIP_WITHOUT_QT_MODULE() static_cast<void>(0)
#else
#define SKIP_WITHOUT_QT_MODULE() GTEST_SKIP() << "built without the Qt module"
#endif
