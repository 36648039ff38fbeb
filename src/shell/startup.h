#pragma once

#include "connection.h"
#include "windowset.h"

// Start-up: the main window, the data module and every other window, each
// created once in a fixed order; then the event loop until the main window
// closes.
class Startup
{
  public:
    explicit Startup(Connection::LoginPrompt prompt);
    ~Startup();
    Startup(const Startup &) = delete;
    Startup &operator=(const Startup &) = delete;

    // False when start-up ended early (login cancelled, a window that could
    // not be built); what was created is destroyed then.
    bool create();
    WindowSet &windows() { return m_set; }
    // Shows the main window and runs the event loop; the exit code is always 0.
    int run();

  private:
    void destroyAll();

    Connection::LoginPrompt m_prompt;
    QMetaObject::Connection m_readFailures;
    WindowSet m_set;
};
