/*
 * Shows the change journal in a window of its own and saves it as CSV. The filter lives in the
 * controls and in m_key; currentFilter() gathers it anew for each query, so listing and saving
 * obey the same rules. Showing the window, the button, the two combo boxes and showRow() all lead
 * to refresh(), which reloads the users, reads the entries and rebuilds the list. Database work on
 * both paths runs inside Guard::run.
 */
#include "journalwindow.h"

#include "connection.h"
#include "dbsetup.h"
#include "errors.h"
#include "guard.h"
#include "journal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <climits>

namespace
{

// A null value becomes a dash while an empty text stays empty, so that "there was no value" can be
// told from "the value was blank".
QString shown(const QVariant &v)
{
    return v.isNull() ? QStringLiteral("—") : v.toString();
}

} // namespace

// The controls are made without a parent; the layouts hand them to the window, which then frees
// them. No journal entries are read here, that waits for showEvent() or showRow().
JournalWindow::JournalWindow(Connection *connection, QWidget *parent)
    : QWidget(parent), TableCombo(new QComboBox), UserCombo(new QComboBox), FromCheck(new QCheckBox),
      FromDate(new QDateEdit), ToCheck(new QCheckBox), ToDate(new QDateEdit),
      RefreshButton(new QPushButton(QStringLiteral("Обновить"))),
      SaveButton(new QPushButton(QStringLiteral("Сохранить как CSV"))), CountLabel(new QLabel),
      List(new QTreeWidget), m_connection(connection), m_ask(GridExport::askCsvPath)
{
    setObjectName(QStringLiteral("JournalWindow"));
    setWindowTitle(QStringLiteral("Журнал изменений"));
    // Without this flag a widget given a parent would be drawn inside it instead of as a separate
    // window.
    setWindowFlag(Qt::Window);
    resize(900, 520);
    TableCombo->setObjectName(QStringLiteral("TableCombo"));
    UserCombo->setObjectName(QStringLiteral("UserCombo"));
    FromCheck->setObjectName(QStringLiteral("FromCheck"));
    FromDate->setObjectName(QStringLiteral("FromDate"));
    ToCheck->setObjectName(QStringLiteral("ToCheck"));
    ToDate->setObjectName(QStringLiteral("ToDate"));
    RefreshButton->setObjectName(QStringLiteral("RefreshButton"));
    SaveButton->setObjectName(QStringLiteral("SaveButton"));
    CountLabel->setObjectName(QStringLiteral("CountLabel"));
    List->setObjectName(QStringLiteral("List"));

    // The filter reads an item's data, not its caption. The empty string here is what makes "all
    // tables" narrow nothing.
    TableCombo->addItem(QStringLiteral("Все таблицы"), QString());
    for (const QString &t : dbsetup::tableNames())
        TableCombo->addItem(t, t);
    UserCombo->addItem(QStringLiteral("Все пользователи"), QString());
    FromCheck->setText(QStringLiteral("с"));
    ToCheck->setText(QStringLiteral("по"));
    for (QDateEdit *d : {FromDate, ToDate}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        d->setDate(QDate::currentDate());
        d->setEnabled(false);
    }
    // The loop set both dates to today. With the start a month back, ticking both boxes on 15
    // March covers 15 February to 15 March.
    FromDate->setDate(QDate::currentDate().addMonths(-1));
    connect(FromCheck, &QCheckBox::toggled, FromDate, &QWidget::setEnabled);
    connect(ToCheck, &QCheckBox::toggled, ToDate, &QWidget::setEnabled);

    List->setColumnCount(7);
    List->setHeaderLabels({QStringLiteral("Время"), QStringLiteral("Пользователь"), QStringLiteral("Таблица"),
                           QStringLiteral("Запись"), QStringLiteral("Поле"), QStringLiteral("Было"),
                           QStringLiteral("Стало")});
    List->setRootIsDecorated(false);
    // Lets the view measure one row instead of up to Limit of them.
    List->setUniformRowHeights(true);
    List->setAlternatingRowColors(true);
    List->header()->setStretchLastSection(true);

    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("Таблица:")));
    filters->addWidget(TableCombo);
    filters->addWidget(new QLabel(QStringLiteral("Пользователь:")));
    filters->addWidget(UserCombo);
    filters->addWidget(FromCheck);
    filters->addWidget(FromDate);
    filters->addWidget(ToCheck);
    filters->addWidget(ToDate);
    filters->addWidget(RefreshButton);
    filters->addStretch();
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(CountLabel, 1);
    bottom->addWidget(SaveButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(List, 1);
    layout->addLayout(bottom);

    connect(RefreshButton, &QPushButton::clicked, this, &JournalWindow::refresh);
    connect(SaveButton, &QPushButton::clicked, this, &JournalWindow::SaveButtonClick);
    // activated comes only from the user's choice, not from setCurrentIndex(), so fillUsers() and
    // showRow() can change the boxes without setting off another refresh(). The dates have no such
    // connection: a change there counts from the next refresh or save.
    connect(TableCombo, &QComboBox::activated, this, &JournalWindow::refresh);
    connect(UserCombo, &QComboBox::activated, this, &JournalWindow::refresh);
}

void JournalWindow::showRow(const QString &table, const QVariant &key)
{
    m_key = key;
    setWindowTitle(QStringLiteral("История записи %1 таблицы %2").arg(key.toString(), table));
    // A table missing from the list is added. Index -1 would leave the filter's table empty, and
    // the key would no longer be tied to one table.
    int i = TableCombo->findData(table);
    if (i < 0) {
        TableCombo->addItem(table, table);
        i = TableCombo->count() - 1;
    }
    TableCombo->setCurrentIndex(i);
    // The key means something only within this table, so the choice is locked for as long as the
    // window lives.
    TableCombo->setEnabled(false);
    refresh();
}

void JournalWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

void JournalWindow::fillUsers()
{
    // The choice is remembered by its data, and the new names are read before clear(): if that
    // read throws, the box still holds its old list.
    const QString current = UserCombo->currentData().toString();
    const QStringList users = journal::users(m_connection->database());
    UserCombo->clear();
    UserCombo->addItem(QStringLiteral("Все пользователи"), QString());
    for (const QString &u : users)
        UserCombo->addItem(u, u);
    // A user the journal no longer names falls back to index 0, all users.
    const int i = UserCombo->findData(current);
    UserCombo->setCurrentIndex(i < 0 ? 0 : i);
}

journal::Filter JournalWindow::currentFilter() const
{
    journal::Filter filter;
    filter.table = TableCombo->currentData().toString();
    filter.key = m_key;
    filter.user = UserCombo->currentData().toString();
    // With the box unticked the date stays a default QDate, which is invalid and so sets no bound.
    if (FromCheck->isChecked())
        filter.from = FromDate->date();
    if (ToCheck->isChecked())
        filter.to = ToDate->date();
    return filter;
}

void JournalWindow::refresh()
{
    Guard::run([this] {
        // Must come before currentFilter(): refilling may reset the chosen user, and the query has
        // to match what the box shows.
        fillUsers();
        const journal::Filter filter = currentFilter();
        // One entry more than is listed tells "exactly 10000" from "there are more". The old list
        // is cleared only after this read, so a failed one leaves it standing.
        const QList<journal::Entry> entries = journal::read(m_connection->database(), filter, Limit + 1);
        List->clear();
        QList<QTreeWidgetItem *> items;
        for (qsizetype i = 0; i < entries.size() && i < Limit; ++i) {
            const journal::Entry &e = entries[i];
            items << new QTreeWidgetItem(QStringList{e.time, e.user, e.table, QString::number(e.key), e.field,
                                                     shown(e.oldValue), shown(e.newValue)});
        }
        List->addTopLevelItems(items);
        // Old and new values can be long, so only the five columns before them are fitted to their
        // contents.
        for (int c = 0; c < 5; ++c)
            List->resizeColumnToContents(c);
        CountLabel->setText(
            entries.size() > Limit
                ? QStringLiteral("Показаны последние %1 изменений; сузьте отбор, чтобы увидеть "
                                 "более ранние")
                      .arg(Limit)
                : QStringLiteral("Изменений: %1").arg(entries.size()));
    });
}

void JournalWindow::SaveButtonClick()
{
    // Calling a copy keeps the callable alive through the dialog even if m_ask is replaced
    // meanwhile.
    const GridExport::SavePathQuestion ask = m_ask;
    const QString path = ask(this, QStringLiteral("Сохранить как CSV"), GridExport::saveFolder(),
                             QStringLiteral("Файлы CSV (*.csv);;Все файлы (*)"));
    if (path.isEmpty())
        return;
    GridExport::rememberSaveFolder(path);
    Guard::run([&] {
        // Taken from the controls as they stand now, so dates changed since the last refresh count
        // for the file though not yet for the list.
        const journal::Filter filter = currentFilter();
        // The file holds every entry that passes, not only those listed.
        const QString text = journal::csv(journal::read(m_connection->database(), filter, INT_MAX));
        // QSaveFile writes to a temporary file and puts it in place at commit(), so a failed save
        // leaves an existing file as it was.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
            throw TbError(QStringLiteral("Не удалось записать файл «%1»: %2")
                              .arg(QFileInfo(path).fileName(), file.errorString()));
    });
}
