/*
 * Pushes a wait cursor onto the application's override stack and pops it again, either for one
 * scope or as the data layer's hook reports.
 */
#include "guiwaitcursor.h"

#include "waitcursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace
{
bool graphical()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}
} // namespace

// The answer is kept so that the destructor pops only what was pushed here.
GuiWaitCursor::GuiWaitCursor() : m_shown(graphical())
{
    if (m_shown)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

GuiWaitCursor::~GuiWaitCursor()
{
    if (m_shown)
        QGuiApplication::restoreOverrideCursor();
}

void GuiWaitCursor::showWhileDataWorks()
{
    WaitCursor::setHook([](bool working) {
        if (!graphical())
            return;
        if (working)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        else
            QGuiApplication::restoreOverrideCursor();
    });
}
