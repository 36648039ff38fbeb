#pragma once

// The wait cursor on screen for as long as the scope lasts (a chart drawn, a
// large register read), restored however the scope is left. Without a
// graphical application (tools, some tests) it does nothing.
class GuiWaitCursor
{
  public:
    GuiWaitCursor();
    ~GuiWaitCursor();
    GuiWaitCursor(const GuiWaitCursor &) = delete;
    GuiWaitCursor &operator=(const GuiWaitCursor &) = delete;

    // Shows it while the data layer works (WaitCursor's spans), for the
    // program's windows.
    static void showWhileDataWorks();

  private:
    bool m_shown;
};
