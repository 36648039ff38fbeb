#pragma once

#include <functional>

// Every user action of the data-aware controls runs through here, so that a
// failure reaches the application's error display instead of unwinding
// through Qt's event dispatch.
namespace Guard
{
using Fn = std::function<bool(const std::function<void()> &)>;

// The shell installs its error display; an empty Fn restores the default,
// which only logs the failure.
void install(Fn fn);

// Runs the handler; false when it failed (the failure has been reported).
bool run(const std::function<void()> &handler);
} // namespace Guard
