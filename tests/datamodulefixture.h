#pragma once

// The real data module over a throwaway database, opened as start-up opens
// it, with the login answered by the data source's own credentials
// (dataSourceLogin) and every error the module reports handed to the test
// instead of shown.

#include "datamodule2.h"
#include "testdb.h"

#include <QStringList>
#include <memory>

// The data module over the active TestDb; what it reports goes to `report`.
std::unique_ptr<TDataModule2> openDataModule(TDataModule2::ErrorReport report);

class DataModuleFixture
{
  public:
    explicit DataModuleFixture(TestDb::Fill fill = TestDb::Fill::Demo, int cases = 0, quint32 seed = 1);
    DataModuleFixture(const DataModuleFixture &) = delete;
    DataModuleFixture &operator=(const DataModuleFixture &) = delete;

    TestDb &db() { return m_db; }
    const TestDb &db() const { return m_db; }
    TDataModule2 *dm() const { return m_dm.get(); }
    // What the module opened by open() reported; the test clears it when it
    // wants to.
    QStringList &reports() { return m_reports; }
    const QStringList &reports() const { return m_reports; }

    // Opens a data module over the database, its errors collected in
    // reports() or handed to `report`. One already open is closed only once
    // the new one has opened.
    TDataModule2 *open();
    TDataModule2 *open(TDataModule2::ErrorReport report);
    void close() { m_dm.reset(); }

  private:
    // The module goes first, the database last.
    TestDb m_db;
    QStringList m_reports;
    std::unique_ptr<TDataModule2> m_dm;
};
