// Closing the main window: changes not yet stored are stored, dropped or kept
// open as the user chooses.

#include "datamodule2.h"
#include "dataset.h"
#include "errordisplay.h"
#include "errors.h"
#include "guard.h"
#include "tform1.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>

bool TForm1::settlePendingChanges()
{
    if (!m_dm)
        return true;
    QList<Dataset *> pending, untouched;
    for (Dataset *ds : m_dm->datasets()) {
        if (!ds->isEditing())
            continue;
        bool invalidText = false;
        try {
            ds->commitPendingTexts();
        } catch (const TbError &) {
            invalidText = true; // shown if the user chooses to store it
        }
        if (ds->isModified() || invalidText)
            pending << ds;
        else
            untouched << ds;
    }
    // An untouched row goes without asking, once what is pending is decided:
    // dropping a master's row settles its details, which would store theirs.
    // Details come before their masters in the data module's order.
    auto dropUntouched = [&untouched] {
        for (Dataset *ds : std::as_const(untouched))
            ds->cancel();
    };
    if (pending.isEmpty()) {
        dropUntouched();
        return true;
    }

    QMessageBox box(QMessageBox::Question, ErrorDisplay::applicationTitle(),
                    QStringLiteral("Есть изменения, не записанные в базу данных. Записать их перед выходом?"),
                    QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("ClosePrompt"));
    QPushButton *store = box.addButton(QStringLiteral("Записать"), QMessageBox::AcceptRole);
    store->setObjectName(QStringLiteral("StoreButton"));
    QPushButton *drop = box.addButton(QStringLiteral("Не записывать"), QMessageBox::DestructiveRole);
    drop->setObjectName(QStringLiteral("DropButton"));
    QPushButton *back = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    back->setObjectName(QStringLiteral("BackButton"));
    box.setDefaultButton(store);
    box.setEscapeButton(back);
    box.exec();
    if (box.clickedButton() == store) {
        for (Dataset *ds : std::as_const(pending))
            if (!Guard::run([ds] { ds->post(); }))
                return false;
        dropUntouched();
        return true;
    }
    if (box.clickedButton() == drop) {
        for (Dataset *ds : std::as_const(pending))
            ds->cancel();
        dropUntouched();
        return true;
    }
    return false;
}

void TForm1::closeEvent(QCloseEvent *e)
{
    if (!settlePendingChanges()) {
        e->ignore();
        return;
    }
    e->accept();
    emit closed();
}
