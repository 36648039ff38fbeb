#pragma once

#include "connection.h"
#include "dataset.h"
#include "datasource.h"
#include "stockledger.h"

#include <QObject>
#include <functional>
#include <memory>

// The one owner of the connection, every dataset and every data source.
// Windows reach them by these names.
class TDataModule2 : public QObject
{
    Q_OBJECT
  public:
    using ErrorReport = std::function<void(const QString &message)>;

    static const QString ConnectionString;
    static const QString MaterialItemsStatement;

    // Connects (asking for the login) and opens every dataset in order. A
    // failure is handed to `report` and opening goes on; a cancelled login
    // stops it at once (see loginCancelled()).
    TDataModule2(Connection::LoginPrompt prompt, ErrorReport report, QObject *parent = nullptr);
    ~TDataModule2() override;

    // The opening the constructor does, again: after everything was closed
    // (the database file put back from a copy).
    void open();

    bool loginCancelled() const { return m_cancelled; }
    // In the opening order, every detail before its master: closing or
    // dropping in this order settles no detail on the way.
    QList<Dataset *> datasets() const;
    DataSource *dataSource(const QString &name) const;

    Connection *ADOConnection1;
    Dataset *ADOTable1;
    Dataset *ADOQuery1;
    Dataset *ADOTable2;
    Dataset *ADOTable4;
    Dataset *ADOQuery2;
    Dataset *ADOTable5;
    Dataset *ADOTable6;
    Dataset *ADOQuery3;
    Dataset *ADOQuery4;
    Dataset *ADOQuery5;
    Dataset *ADOTable9;

    DataSource *DataSource1;
    DataSource *DataSource2;
    DataSource *DataSource3;
    DataSource *DataSource4;
    DataSource *DataSource5;
    DataSource *DataSource6;
    DataSource *DataSource7;
    DataSource *DataSource8;
    DataSource *DataSource10;
    DataSource *DataSource14;

  private:
    Dataset *table(const QString &name, const QString &table);
    Dataset *query(const QString &name, const QStringList &lines);
    DataSource *source(const QString &name, Dataset *ds);

    ErrorReport m_report;
    bool m_cancelled = false;
    // Counts every stored change of a movement into its item's total.
    std::unique_ptr<StockLedger::Rule> m_ledger;
};
