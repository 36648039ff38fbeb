#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace ErrorDisplay
{
// The application's title: the program file's name up to its first dot, every
// letter after the first in lower case.
QString titleFromFileName(const QString &fileName);
QString applicationTitle();

// A period is added unless the message is empty or already ends in a
// character whose code is not above the period's.
QString withPeriod(const QString &message);

// The modal error box: error icon, one OK, the application's title.
void show(const QString &message, QWidget *parent = nullptr);

// Runs a handler; any failure goes to the error box and control returns to
// the caller (the event loop). Returns false when it failed.
bool guard(const std::function<void()> &handler);
} // namespace ErrorDisplay
