/*
 * Builds data modules that log in through dataSourceLogin; both open() overloads go through
 * openDataModule, and the fixture keeps ownership.
 */
#include "datamodulefixture.h"

std::unique_ptr<TDataModule2> openDataModule(TDataModule2::ErrorReport report)
{
    return std::make_unique<TDataModule2>(dataSourceLogin, std::move(report));
}

DataModuleFixture::DataModuleFixture(TestDb::Fill fill, int cases, quint32 seed) : m_db(fill, cases, seed) {}

TDataModule2 *DataModuleFixture::open()
{
    // The callback writes through this, so m_reports must outlive the module.
    return open([this](const QString &m) { m_reports << m; });
}

TDataModule2 *DataModuleFixture::open(TDataModule2::ErrorReport report)
{
    // If construction throws, m_dm keeps its earlier module.
    m_dm = openDataModule(std::move(report));
    return m_dm.get();
}
