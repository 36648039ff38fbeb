// toxbase-dbtool: creates the tables of a new toxbase database behind an ODBC
// data source and fills them with the demo data, nothing, or bulk cases.

#include "dbsetup.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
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

int run(const QCommandLineParser &args)
{
    const QString dsn = args.value(QStringLiteral("dsn"));
    const QString schema = args.value(QStringLiteral("schema"));
    const bool demo = args.isSet(QStringLiteral("demo"));
    const bool empty = args.isSet(QStringLiteral("empty"));
    const bool cases = args.isSet(QStringLiteral("cases"));
    if (dsn.isEmpty() || schema.isEmpty() || int(demo) + int(empty) + int(cases) != 1) {
        std::fprintf(stderr, "%s\n",
                     qPrintable(QStringLiteral("Нужно указать --dsn, --schema и ровно одно из --demo, "
                                               "--empty, --cases N (см. --help).")));
        return 2;
    }
    bool ok = true;
    const int caseCount = cases ? args.value(QStringLiteral("cases")).toInt(&ok) : 0;
    if (!ok || caseCount < 0) {
        std::fprintf(stderr, "%s\n", qPrintable(QStringLiteral("--cases: ожидается неотрицательное число.")));
        return 2;
    }
    const quint32 seed = args.value(QStringLiteral("seed")).toUInt();

    const QString connection = QStringLiteral("toxbase-dbtool");
    int status = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connection);
        db.setDatabaseName(dsn);
        if (args.isSet(QStringLiteral("user")))
            db.setUserName(args.value(QStringLiteral("user")));
        if (args.isSet(QStringLiteral("password")))
            db.setPassword(args.value(QStringLiteral("password")));
        try {
            if (!db.open())
                throw std::runtime_error(db.lastError().text().toStdString());
            QElapsedTimer timer;
            timer.start();
            dbsetup::applySchema(db, schema);
            if (demo)
                dbsetup::loadDemo(db);
            else if (cases)
                dbsetup::loadCases(db, caseCount, seed);
            for (const QString &role : args.values(QStringLiteral("grant")))
                dbsetup::grantDeskRights(db, role);
            std::printf("%s\n", qPrintable(QStringLiteral("%1: база создана за %2 с; записей: %3")
                                               .arg(dsn)
                                               .arg(double(timer.elapsed()) / 1000.0, 0, 'f', 1)
                                               .arg(summary(db))));
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n",
                         qPrintable(QStringLiteral("%1: ошибка: %2").arg(dsn, QString::fromUtf8(e.what()))));
            status = 1;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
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
        {QStringLiteral("cases"), QStringLiteral("Добавить N сгенерированных случаев отравления."),
         QStringLiteral("N")},
        {QStringLiteral("seed"), QStringLiteral("Начальное значение генератора для --cases."),
         QStringLiteral("S"), QStringLiteral("1")},
        {QStringLiteral("grant"),
         QStringLiteral(
             "PostgreSQL: выдать роли права рабочего места на созданные таблицы (можно повторять)."),
         QStringLiteral("ROLE")},
    });
    args.process(app);
    return run(args);
}
