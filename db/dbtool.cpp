// toxbase-dbtool: creates the tables of a new toxbase database behind an ODBC
// data source and fills them with the demo data, nothing, or bulk cases; bulk
// cases go into an existing database too, and so do the statistics SQLite's
// query planner reads.

#include "dbsetup.h"
#include "sqliteconfig.h"
#include "utf8locale.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

#include <cstdio>
#include <cstring>
#include <odbcinst.h>
#include <stdexcept>

namespace
{

QString summary(QSqlDatabase &db)
{
    QStringList parts;
    for (const QString &name : dbsetup::tableNames()) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + name) || !q.next())
            throw std::runtime_error(q.lastError().text().toStdString());
        parts << QStringLiteral("%1 %2").arg(name).arg(q.value(0).toLongLong());
    }
    return parts.join(QStringLiteral(", "));
}

// A value of the data source's entry or of a driver's, found as the driver
// manager finds them (ODBCINI, the user's and then the system's files).
QString profileValue(const QString &section, const char *key, const char *file)
{
    char value[4096] = {0};
    SQLGetPrivateProfileString(section.toUtf8().constData(), key, "", value, int(sizeof value), file);
    return QString::fromUtf8(value).trimmed();
}

// The driver and the database file of an SQLite data source; both empty for
// another driver's.
struct SqliteSource {
    QString driver, file;
};

SqliteSource sqliteSourceOf(const QString &dsn)
{
    const QString driver = profileValue(dsn, "Driver", "odbc.ini");
    const QString library =
        driver.contains(QLatin1Char('/')) ? driver : profileValue(driver, "Driver", "odbcinst.ini");
    if (!QFileInfo(library).fileName().contains(QLatin1String("sqlite"), Qt::CaseInsensitive))
        return {};
    return {driver, profileValue(dsn, "Database", "odbc.ini")};
}

// A value braced for an ODBC connection string, '}' doubled.
QString braced(QString value)
{
    value.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + value + QLatin1Char('}');
}

// A file name as an SQLite URI of ASCII letters only. The driver manager
// hands a connection string to the SQLite driver with each UTF-16 unit cut
// to one byte, and the driver knows no braces: a name holding other letters,
// ';', '{' or '%' would reach it as the name of another file. SQLite decodes
// the escapes itself, to the name's own bytes.
QString asciiUri(const QString &name)
{
    return QStringLiteral("file:") + QString::fromLatin1(QUrl::toPercentEncoding(name, "/"));
}

// The data source's Database as a path: the driver takes a file: URI too.
QString localPath(const QString &database)
{
    if (database.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return QUrl(database).toLocalFile();
    return database;
}

// The file SQLite has open as the main database of the connection.
QString openedFile(QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA database_list")))
        throw std::runtime_error(q.lastError().text().toStdString());
    while (q.next())
        if (q.value(1).toString() == QLatin1String("main"))
            return q.value(2).toString();
    return {};
}

// An SQLite database and what SQLite may have left beside it.
void removeDatabaseFile(const QString &path)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

int run(const QCommandLineParser &args)
{
    const QString dsn = args.value(QStringLiteral("dsn"));
    // Absolute: a new SQLite database is built from inside its folder.
    const QString schema = args.value(QStringLiteral("schema")).isEmpty()
                               ? QString()
                               : QFileInfo(args.value(QStringLiteral("schema"))).absoluteFilePath();
    const bool demo = args.isSet(QStringLiteral("demo"));
    const bool empty = args.isSet(QStringLiteral("empty"));
    const bool cases = args.isSet(QStringLiteral("cases"));
    const bool statistics = args.isSet(QStringLiteral("statistics"));
    const bool upgrade = args.isSet(QStringLiteral("upgrade"));
    if (dsn.isEmpty() || (schema.isEmpty() && !statistics) ||
        int(demo) + int(empty) + int(cases) + int(statistics) + int(upgrade) != 1) {
        std::fprintf(
            stderr, "%s\n",
            qPrintable(QStringLiteral("Нужно указать --dsn, --schema и ровно одно из --demo, "
                                      "--empty, --cases N, --upgrade или только --dsn и --statistics "
                                      "(см. --help).")));
        return 2;
    }
    bool ok = true;
    const int caseCount = cases ? args.value(QStringLiteral("cases")).toInt(&ok) : 0;
    if (!ok || caseCount < 0) {
        std::fprintf(stderr, "%s\n", qPrintable(QStringLiteral("--cases: ожидается неотрицательное число.")));
        return 2;
    }
    const quint32 seed = args.value(QStringLiteral("seed")).toUInt();

    // A new SQLite database is built beside its place under a name of its
    // own and moved there only when it is complete, so a failure leaves no
    // file behind that would pass for a database. An existing file is
    // worked on where it is, as a server's database is. The driver takes the
    // file from the connection string and the rest from the data source.
    const SqliteSource sqlite = sqliteSourceOf(dsn);
    QString file = localPath(sqlite.file);
    if (file == QLatin1String(":memory:"))
        file.clear();
    else if (!file.isEmpty())
        file = QFileInfo(file).absoluteFilePath();
    const bool fresh = !file.isEmpty() && !QFileInfo::exists(file);
    // Statistics and the journal go into a database that is there, never a new one.
    if (fresh && (statistics || upgrade)) {
        std::fprintf(
            stderr, "%s\n",
            qPrintable(
                QStringLiteral("%1: ошибка: файла базы %2 нет").arg(dsn, QDir::toNativeSeparators(file))));
        return 1;
    }
    const QString building =
        fresh ? QStringLiteral("%1.new-%2").arg(file, QUuid::createUuid().toString(QUuid::Id128).left(12))
              : QString();

    // The driver keeps only so many bytes of the connection string, and
    // escapes take three each: the new file is named from inside its folder.
    const QString folder = QFileInfo(building).path();
    if (fresh && !QDir::setCurrent(folder)) {
        std::fprintf(stderr, "%s\n",
                     qPrintable(QStringLiteral("%1: ошибка: папка %2 не найдена или недоступна")
                                    .arg(dsn, QDir::toNativeSeparators(folder))));
        return 1;
    }

    const QString connection = QStringLiteral("toxbase-dbtool");
    int status = 0;
    QString done;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connection);
        // With DRIVER= in it, Qt passes the text on as a connection string.
        db.setDatabaseName(
            fresh ? QStringLiteral("DSN=%1;DRIVER=%2;Database=%3")
                        .arg(dsn, braced(sqlite.driver), asciiUri(QFileInfo(building).fileName()))
                  : dsn);
        if (args.isSet(QStringLiteral("user")))
            db.setUserName(args.value(QStringLiteral("user")));
        if (args.isSet(QStringLiteral("password")))
            db.setPassword(args.value(QStringLiteral("password")));
        try {
            if (!db.open())
                throw std::runtime_error(db.lastError().text().toStdString());
            // Nothing is written into a file other than the one meant.
            if (fresh && QFileInfo(openedFile(db)) != QFileInfo(building))
                throw std::runtime_error(QStringLiteral("драйвер SQLite открыл не тот файл: «%1» вместо «%2»")
                                             .arg(openedFile(db), building)
                                             .toStdString());
            QElapsedTimer timer;
            timer.start();
            // Generated cases go into a database that is there as well (one
            // scripts/setup-postgres or scripts/run made), its tables kept;
            // the demo data and an empty database only into a new one, which
            // the schema's first CREATE TABLE tells.
            bool created = true;
            QStringList added;
            if (statistics)
                created = false;
            else if (upgrade)
                added = dbsetup::upgradeJournal(db, schema);
            else if (cases)
                created =
                    dbsetup::completeSchema(db, schema).contains(QStringLiteral("T"), Qt::CaseInsensitive);
            else
                dbsetup::applySchema(db, schema, false);
            if (demo)
                dbsetup::loadDemo(db);
            else if (cases)
                dbsetup::loadCases(db, caseCount, seed);
            else if (!upgrade)
                dbsetup::writePlannerStatistics(db);
            // The rows a new database starts with are not in its journal:
            // its triggers come after them.
            if (created && !statistics && !upgrade)
                dbsetup::upgradeJournal(db, schema);
            for (const QString &role : args.values(QStringLiteral("grant")))
                dbsetup::grantDeskRights(db, role);
            const QString seconds = QString::number(double(timer.elapsed()) / 1000.0, 'f', 1);
            if (upgrade && added.isEmpty())
                done = QStringLiteral("%1: журнал изменений уже есть; ничего не изменено").arg(dsn);
            else if (upgrade)
                done = QStringLiteral("%1: журнал изменений добавлен за %2 с (%3)")
                           .arg(dsn, seconds, added.join(QStringLiteral(", ")));
            else if (statistics && dbsetup::flavourOf(db) != dbsetup::Flavour::SQLite)
                done = QStringLiteral("%1: сервер собирает статистику для планировщика запросов сам; "
                                      "ничего не изменено")
                           .arg(dsn);
            else if (statistics)
                done =
                    QStringLiteral("%1: статистика для планировщика запросов записана за %2 с; записей: %3")
                        .arg(dsn, seconds, summary(db));
            else if (created)
                done = QStringLiteral("%1: база создана за %2 с; записей: %3").arg(dsn, seconds, summary(db));
            else
                done = QStringLiteral("%1: добавлено случаев: %2 за %3 с; записей: %4")
                           .arg(dsn, QString::number(caseCount), seconds, summary(db));
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n",
                         qPrintable(QStringLiteral("%1: ошибка: %2").arg(dsn, QString::fromUtf8(e.what()))));
            status = 1;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    // Never over a file that appeared meanwhile: rename() refuses to replace.
    if (fresh && status == 0 && !QFile::rename(building, file)) {
        std::fprintf(
            stderr, "%s\n",
            qPrintable(QStringLiteral("%1: ошибка: не удалось переименовать %2 в %3")
                           .arg(dsn, QDir::toNativeSeparators(building), QDir::toNativeSeparators(file))));
        status = 1;
    }
    if (fresh && status != 0)
        removeDatabaseFile(building);
    if (status == 0)
        std::printf("%s\n", qPrintable(done));
    return status;
}

} // namespace

// --show-error TEXT: a set-up that failed, told in a window. The launcher
// runs from the desktop menu with no terminal to read; the text goes to
// stderr as well, for a start from one. With no display at all there is no
// window, and on the offscreen platform nobody could close it.
int showError(int argc, char *argv[])
{
    const QString text = argc > 2 ? QString::fromUtf8(argv[2]) : QString();
    std::fprintf(stderr, "toxbase: %s\n", text.toUtf8().constData());
    const bool display = qEnvironmentVariableIsSet("DISPLAY") ||
                         qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
                         qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    if (!display)
        return 0;
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return 0;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("База данных отравлений"),
                    QStringLiteral("Программу не удалось подготовить к работе:\n%1").arg(text),
                    QMessageBox::Ok);
    box.exec();
    return 0;
}

int main(int argc, char *argv[])
{
    if (argc > 1 && std::strcmp(argv[1], "--show-error") == 0)
        return showError(argc, argv);
    // Before the SQLite driver opens the database: bulk loading runs on one
    // connection of one thread.
    configureSqliteOnce();
    QCoreApplication app(argc, argv);
    ensureUtf8Ctype();
    QCoreApplication::setApplicationName(QStringLiteral("toxbase-dbtool"));

    QCommandLineParser args;
    args.setApplicationDescription(
        QStringLiteral("Создаёт таблицы базы toxbase в источнике данных ODBC и заполняет их."));
    args.addHelpOption();
    args.addOptions({
        {QStringLiteral("dsn"), QStringLiteral("Имя источника данных ODBC."), QStringLiteral("NAME")},
        {QStringLiteral("user"), QStringLiteral("Имя пользователя базы данных."), QStringLiteral("U")},
        {QStringLiteral("password"), QStringLiteral("Пароль."), QStringLiteral("P")},
        {QStringLiteral("schema"), QStringLiteral("Файл схемы (db/schema.sql)."), QStringLiteral("PATH")},
        {QStringLiteral("demo"), QStringLiteral("Загрузить демонстрационные данные.")},
        {QStringLiteral("empty"), QStringLiteral("Оставить таблицы пустыми.")},
        {QStringLiteral("cases"),
         QStringLiteral("Добавить N сгенерированных случаев отравления, в новую базу или в уже созданную "
                        "(недостающие таблицы создаются, остальное не меняется)."),
         QStringLiteral("N")},
        {QStringLiteral("statistics"),
         QStringLiteral("Записать в существующую базу SQLite статистику для планировщика запросов "
                        "(ничего больше не меняется; --schema не нужен).")},
        {QStringLiteral("upgrade"),
         QStringLiteral("Добавить в существующую базу журнал изменений (таблицу и триггеры) одной "
                        "транзакцией; в базе с журналом ничего не меняется.")},
        {QStringLiteral("seed"), QStringLiteral("Начальное значение генератора для --cases."),
         QStringLiteral("S"), QStringLiteral("1")},
        {QStringLiteral("grant"),
         QStringLiteral(
             "PostgreSQL: выдать роли права рабочего места на созданные таблицы (можно повторять)."),
         QStringLiteral("ROLE")},
        {QStringLiteral("show-error"),
         QStringLiteral("Показать в окне и в stderr, почему программу не удалось подготовить к работе "
                        "(первым аргументом)."),
         QStringLiteral("TEXT")},
    });
    args.process(app);
    return run(args);
}
