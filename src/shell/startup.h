#pragma once

#include <functional>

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

    // Asked, after login, whether a database without the journal of changes
    // gets it now; yes: true. Tests answer in place of the message box.
    using JournalQuestion = std::function<bool(QWidget *parent, const QString &text)>;
    static void setJournalQuestion(JournalQuestion ask);

  private:
    void destroyAll();
    // Adds the journal to a database that lacks it, if the user agrees and
    // the login may create it.
    void offerJournal();

    Connection::LoginPrompt m_prompt;
    QMetaObject::Connection m_readFailures;
    WindowSet m_set;
};
