// The main window's notice of a stored case like the one being entered, and
// the move to that case in the register.

#include "datamodule2.h"
#include "dataset.h"
#include "tform1.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace
{
// The row of `ds` whose `field` holds `value`; -1 when it holds none.
int rowHolding(const Dataset *ds, const QString &field, const QVariant &value)
{
    const int f = ds->isActive() ? ds->fieldIndex(field) : -1;
    if (f < 0 || value.isNull())
        return -1;
    const QString wanted = value.toString();
    for (int i = 0; i < ds->recordCount(); ++i)
        if (ds->rowValue(i, f).toString() == wanted)
            return i;
    return -1;
}

QString duplicateText(const DuplicateCase &c)
{
    const QString diagnosis = c.diagnosisName.isEmpty()
                                  ? QStringLiteral("с кодом %1").arg(c.diagnosis.toString())
                                  : QStringLiteral("«%1»").arg(c.diagnosisName);
    return QStringLiteral("Похожий случай уже есть в базе: %1, дата отравления %2, диагноз %3.")
        .arg(c.patient, Dataset::displayText(c.poisoned), diagnosis);
}
} // namespace

void TForm1::showDuplicate(const DuplicateCase &stored)
{
    m_duplicate = stored;
    DuplicateLabel->setText(duplicateText(stored));
    DuplicateShowButton->setEnabled(true);
    DuplicateNotice->show();
    fitPicture();
}

void TForm1::hideDuplicate()
{
    m_duplicate.reset();
    DuplicateNotice->hide();
    fitPicture();
}

void TForm1::DuplicateShowButtonClick()
{
    if (!m_duplicate || !m_dm)
        return;
    const DuplicateCase c = *m_duplicate;
    Dataset *list = m_dm->ADOTable2;
    const int d = rowHolding(list, QStringLiteral("ID"), c.diagnosis);
    // The move settles a pending case first, as every move of the list does.
    if (d >= 0)
        list->moveTo(d);
    Dataset *cases = m_dm->ADOTable1;
    const int r = d < 0 ? -1 : rowHolding(cases, QStringLiteral("Код_записи"), c.key);
    if (r < 0) {
        DuplicateLabel->setText(duplicateText(c) +
                                QStringLiteral(" Среди записей, загруженных в регистр, его нет."));
        DuplicateShowButton->setEnabled(false);
        return;
    }
    cases->moveTo(r);
}

void TForm1::DuplicateCloseButtonClick()
{
    hideDuplicate();
}
