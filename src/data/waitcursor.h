#pragma once

#include <functional>

// The span the database works on something (a lock wait, a large register),
// ended however the scope is left. The data layer shows nothing itself: the
// program hooks in what the user sees (the controls' GuiWaitCursor), called
// with true as a span begins and false as it ends, once for each of nested
// spans. Without a hook (tools, data tests) it does nothing.
class WaitCursor
{
  public:
    using Hook = std::function<void(bool working)>;
    // Replaces the hook for every span begun after it; an empty one removes it.
    static void setHook(Hook hook);

    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

  private:
    // The hook the span began with ends it, so that a cursor pushed is popped
    // even when the hook changes in between.
    Hook m_hook;
};
