#pragma once

#include "gridexport.h"
#include "journal.h"

#include <QVariant>
#include <QWidget>

class Connection;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTreeWidget;

// «Журнал изменений»: the journal's entries, newest first, narrowed by table,
// user and period, saved as CSV. Opened for one row (showRow) it is that
// row's «История записи».
class JournalWindow : public QWidget
{
    Q_OBJECT
  public:
    explicit JournalWindow(Connection *connection, QWidget *parent = nullptr);

    // Lists only the changes of the row with `key` in `table` (as the
    // program names the table).
    void showRow(const QString &table, const QVariant &key);
    // Tests answer the save dialog themselves.
    void setSavePathQuestion(GridExport::SavePathQuestion ask) { m_ask = std::move(ask); }

    // The most entries listed at once; the filter narrows to older ones.
    static constexpr int Limit = 10000;

    QComboBox *TableCombo;
    QComboBox *UserCombo;
    QCheckBox *FromCheck;
    QDateEdit *FromDate;
    QCheckBox *ToCheck;
    QDateEdit *ToDate;
    QPushButton *RefreshButton;
    QPushButton *SaveButton;
    QLabel *CountLabel;
    QTreeWidget *List;

  public slots:
    void refresh();
    void SaveButtonClick();

  protected:
    void showEvent(QShowEvent *event) override;

  private:
    void fillUsers();
    journal::Filter currentFilter() const;

    Connection *m_connection;
    QVariant m_key; // a row's history; invalid: all rows
    GridExport::SavePathQuestion m_ask;
};
