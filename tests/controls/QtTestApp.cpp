#include "QtTestApp.h"

// Registered before main runs; Google Test owns the environment.
[[maybe_unused]] static ::testing::Environment* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new TQtTestEnvironment);
