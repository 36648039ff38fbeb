#pragma once

#include <QString>
#include <QWidget>
#include <functional>

// Shows a window modeless, as the main menu does: visible (restored if
// minimised), in front, active.
inline void showModelessWindow(QWidget *w)
{
    if (!w)
        return;
    if (w->isMinimized())
        w->showNormal();
    else
        w->show();
    w->raise();
    w->activateWindow();
}

// How a window reaches the other windows of the program: by instance name,
// at the moment it needs them (some are created after it), and shown the way
// the main menu shows them.
struct WindowAccess {
    std::function<QWidget *(const QString &name)> find;
    std::function<void(QWidget *window)> show;

    QWidget *window(const QString &name) const { return find ? find(name) : nullptr; }
    void showWindow(const QString &name) const
    {
        if (QWidget *w = window(name); w && show)
            show(w);
    }
};
