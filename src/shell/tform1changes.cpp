// The main window's notice of cases other desks changed, and reading the
// register anew when the user asks: nothing shown moves before that.

#include "changewatch.h"
#include "datamodule2.h"
#include "dataset.h"
#include "guard.h"
#include "tform1.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

void TForm1::buildChangesNotice(QWidget *parent)
{
    ChangesNotice = new QFrame(parent);
    ChangesNotice->setObjectName(QStringLiteral("ChangesNotice"));
    ChangesNotice->setFrameShape(QFrame::StyledPanel);
    ChangesNotice->setAccessibleName(QStringLiteral("Изменения с других рабочих мест"));
    {
        QPalette pal = ChangesNotice->palette();
        pal.setColor(QPalette::Window, QColor(0xe3, 0xf2, 0xfd));
        ChangesNotice->setPalette(pal);
        ChangesNotice->setAutoFillBackground(true);
    }
    ChangesLabel = new QLabel(ChangesNotice);
    ChangesLabel->setObjectName(QStringLiteral("ChangesLabel"));
    ChangesLabel->setTextFormat(Qt::PlainText);
    ChangesRefreshButton = new QPushButton(QStringLiteral("Обновить"), ChangesNotice);
    ChangesRefreshButton->setObjectName(QStringLiteral("ChangesRefreshButton"));
    ChangesRefreshButton->setAccessibleName(QStringLiteral("Обновить регистр"));
    ChangesRefreshButton->setToolTip(QStringLiteral("Прочитать регистр заново"));
    auto *l = new QHBoxLayout(ChangesNotice);
    l->setContentsMargins(8, 2, 8, 2);
    l->addWidget(ChangesLabel, 1);
    l->addWidget(ChangesRefreshButton, 0, Qt::AlignVCenter);
    ChangesNotice->hide();
    connect(ChangesRefreshButton, &QPushButton::clicked, this,
            [this] { Guard::run([this] { ChangesRefreshButtonClick(); }); });
}

void TForm1::showChanges(int count)
{
    if (count <= 0)
        return;
    ChangesLabel->setText(QStringLiteral("Другие рабочие места изменили записи: %1").arg(count));
    ChangesLabel->setAccessibleName(ChangesLabel->text());
    if (ChangesNotice->isHidden()) {
        ChangesNotice->show();
        fitPicture();
    }
}

void TForm1::hideChanges()
{
    if (m_dm)
        m_dm->ADOConnection1->changeWatch()->reset();
    if (!ChangesNotice->isHidden()) {
        ChangesNotice->hide();
        fitPicture();
    }
}

void TForm1::ChangesRefreshButtonClick()
{
    if (!m_dm)
        return;
    Dataset *cases = m_dm->ADOTable1;
    if (!cases->isActive()) {
        hideChanges();
        return;
    }
    // A case being entered is stored first, as a move of the register would;
    // if it cannot be, the register is not read and the notice stays.
    cases->settle();
    // What arrives while the register is read is told anew afterwards.
    hideChanges();
    const int at = cases->currentIndex();
    const QVariant key = at >= 0 ? cases->value(cases->keyField()) : QVariant();
    cases->close();
    cases->open();
    const int r = cases->rowWith(cases->keyField(), key);
    if (r >= 0) {
        cases->moveTo(r);
        return;
    }
    // A case deleted meanwhile gives its place to its neighbour.
    if (at > 0 && !cases->isEmpty())
        cases->moveTo(qMin(at, cases->recordCount() - 1));
}
