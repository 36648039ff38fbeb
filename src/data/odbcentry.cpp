#include "odbcentry.h"

#include <dlfcn.h>

namespace
{
// The driver manager's reader of odbc.ini and odbcinst.ini lives in
// libodbcinst, which keeps what it read for twenty seconds for as long as it
// is loaded. The drivers load it for each connection and drop it again, so
// that a data source edited in the meantime is read afresh; linking it would
// keep it loaded and every later connection on what it read first. So it is
// loaded for this look only, as the drivers do.
class OdbcInst
{
  public:
    OdbcInst()
    {
        for (const char *name : {"libodbcinst.so.2", "libodbcinst.so"})
            if ((m_lib = dlopen(name, RTLD_NOW | RTLD_LOCAL)))
                break;
        if (m_lib)
            m_get = reinterpret_cast<Get>(dlsym(m_lib, "SQLGetPrivateProfileString"));
    }
    ~OdbcInst()
    {
        if (m_lib)
            dlclose(m_lib);
    }
    OdbcInst(const OdbcInst &) = delete;
    OdbcInst &operator=(const OdbcInst &) = delete;

    QString value(const QString &section, const char *key, const char *file) const
    {
        if (!m_get)
            return {};
        char buf[4096] = {0};
        const int n = m_get(section.toUtf8().constData(), key, "", buf, int(sizeof buf), file);
        return n > 0 ? QString::fromUtf8(buf).trimmed() : QString();
    }

  private:
    using Get = int (*)(const char *, const char *, const char *, char *, int, const char *);
    void *m_lib = nullptr;
    Get m_get = nullptr;
};
} // namespace

OdbcEntry OdbcEntry::read(const QString &dataSourceName)
{
    OdbcEntry e;
    if (dataSourceName.isEmpty())
        return e;
    const OdbcInst ini;
    e.driver = ini.value(dataSourceName, "Driver", "odbc.ini");
    // "Driver=SQLite3" names an odbcinst.ini section; a path is the library itself.
    if (!e.driver.isEmpty() && !e.driver.contains(u'/')) {
        const QString library = ini.value(e.driver, "Driver", "odbcinst.ini");
        if (!library.isEmpty())
            e.driver = library;
    }
    e.database = ini.value(dataSourceName, "Database", "odbc.ini");
    e.timeout = ini.value(dataSourceName, "Timeout", "odbc.ini");
    e.loadExt = ini.value(dataSourceName, "LoadExt", "odbc.ini");
    e.servername = ini.value(dataSourceName, "Servername", "odbc.ini");
    e.port = ini.value(dataSourceName, "Port", "odbc.ini");
    e.username = ini.value(dataSourceName, "Username", "odbc.ini");
    e.sslMode = ini.value(dataSourceName, "SSLmode", "odbc.ini");
    return e;
}

bool OdbcEntry::isSqlite() const
{
    return driver.contains(QLatin1String("sqlite3"), Qt::CaseInsensitive);
}

int OdbcEntry::sqliteTimeoutMs() const
{
    // The driver's own rules: 100 s when none is given or it cannot read
    // the value, a value out of range as 1000 s.
    bool ok = false;
    const int ms = timeout.toInt(&ok, 0);
    if (!ok)
        return 100000;
    return ms >= 1 && ms <= 1000000 ? ms : 1000000;
}
