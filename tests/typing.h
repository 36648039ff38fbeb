#pragma once

// Typing into real widgets for tests: QTest's own key helpers take Latin-1
// only, and a desk types Cyrillic.

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

// Types text as key presses into `w`, which has the focus or not as it is.
inline void typeText(QWidget *w, const QString &text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}
