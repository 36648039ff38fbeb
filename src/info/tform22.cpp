#include "tform22.h"

#include "ccalendar.h"

#include <QHBoxLayout>

TForm22::TForm22(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Form22"));
    setWindowTitle(QStringLiteral("Календарь"));

    // The date is taken now, at start-up; showing the window again keeps it.
    CCalendar1 = new CCalendar(this);
    CCalendar1->setObjectName(QStringLiteral("CCalendar1"));

    // The calendar stands in the right part of the window.
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addSpacing(CCalendar::FixedSize.width() / 2);
    layout->addStretch(1);
    layout->addWidget(CCalendar1);
}
