// The query runner and the register's query windows on the demo database,
// through the real ODBC driver and real widgets on the offscreen platform.
#include "datamodule2.h"
#include "errors.h"
#include "queryrunner.h"
#include "testdb.h"

#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

using namespace QueryRunner;

namespace
{

// Rows the boundary and quoting cases need, told apart by ФИО_больного.
struct Marked {
    const char *marker;
    const char *poisoned; // stored text, or nullptr
    const char *diagnosis;
};
// clang-format off
const Marked kMarked[] = {
    {"граница-начало-полночь", "2004-01-12 00:00:00", "граница"},
    {"граница-начало-утро",    "2004-01-12 10:30:00", "граница"},
    {"граница-внутри",         "2004-01-20 00:00:00", "граница"},
    {"граница-конец-вечер",    "2004-01-31 23:59:00", "граница"},
    {"граница-конец-полночь",  "2004-02-01 00:00:00", "граница"},
    {"граница-конец-утро",     "2004-02-01 08:00:00", "граница"},
    {"декабрь-первое",         "2004-12-01 00:00:00", "граница"},
    {"кавычки-или",            nullptr, "Отравление ' OR '1'='1 неизвестным веществом"},
    {"кавычки-удаление",       nullptr, "Запись '; DELETE FROM T; -- из журнала"},
    {"обратная-черта",         nullptr, "Файл C:\\акты\\2004 утерян"},
    {"процент",                nullptr, "Спирт 96% технический"},
    {"процент-нет",            nullptr, "Спирт 96 градусов"},
    {"подчёркивание",          nullptr, "код a_b"},
    {"подчёркивание-нет",      nullptr, "код axb"},
    {"решётка",                nullptr, "см. акт x'#1/12/2004#y"},
    {"без-диагноза",           nullptr, nullptr},
};
// clang-format on

} // namespace

class TestRegister : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<TDataModule2> m_dm;
    QStringList m_reports;

    int count(const QString &sql) const { return m_db->scalar(sql).toInt(); }

    // An independent count with the pattern bound as a parameter, so none of
    // our own quoting is involved.
    int likeCount(const QString &field, const QString &keyword)
    {
        TestConnection c(*m_db);
        QSqlQuery q(c.db());
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM T WHERE %1 LIKE ?").arg(field));
        q.addBindValue(u'%' + keyword + u'%');
        if (!q.exec() || !q.next())
            qFatal("independent count failed");
        return q.value(0).toInt();
    }

    // Rows holding the keyword as plain text, case folded, without LIKE.
    int containsCount(const QString &field, const QString &keyword)
    {
        TestConnection c(*m_db);
        QSqlQuery q(c.db());
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM T WHERE instr(lower(%1), lower(?)) > 0").arg(field));
        q.addBindValue(keyword);
        if (!q.exec() || !q.next())
            qFatal("independent count failed");
        return q.value(0).toInt();
    }

    QStringList markersOf(Dataset *ds)
    {
        QStringList out;
        for (int i = 0; i < ds->recordCount(); ++i)
            out << ds->rowValue(i, ds->requireField(QStringLiteral("ФИО_больного"))).toString();
        return out;
    }

  private slots:
    void init()
    {
        m_db = std::make_unique<TestDb>(TestDb::Fill::Demo);
        TestConnection c(*m_db);
        QSqlQuery q(c.db());
        q.prepare(QStringLiteral(
            "INSERT INTO T (ФИО_больного, дата_отравления, диагноз, часть) VALUES (?, ?, ?, ?)"));
        for (const Marked &m : kMarked) {
            q.addBindValue(QString::fromUtf8(m.marker));
            q.addBindValue(m.poisoned ? QVariant(QString::fromUtf8(m.poisoned))
                                      : QVariant(QMetaType(QMetaType::QString)));
            q.addBindValue(m.diagnosis ? QVariant(QString::fromUtf8(m.diagnosis))
                                       : QVariant(QMetaType(QMetaType::QString)));
            q.addBindValue(m.diagnosis ? QVariant(QString::fromUtf8(m.diagnosis))
                                       : QVariant(QMetaType(QMetaType::QString)));
            QVERIFY(q.exec());
        }
        m_reports.clear();
        m_dm = std::make_unique<TDataModule2>(
            [](QString &user, QString &password) {
                user.clear();
                password.clear();
                return true;
            },
            [this](const QString &m) { m_reports << m; });
        QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join(u'\n')));
    }
    void cleanup()
    {
        m_dm.reset();
        m_db.reset();
    }

    // ---- the statement templates

    void templates_data()
    {
        QTest::addColumn<QString>("built");
        QTest::addColumn<QString>("expected");
        QTest::newRow("poisoning") << PoisoningDateRangeStatement("1/12/1977", "1/12/2004")
                                   << "SELECT * FROM T WHERE (((T.дата_отравления)>#1/12/1977#)) AND "
                                      "(((T.дата_отравления)<#1/12/2004#));";
        QTest::newRow("acts") << ActsDateRangeStatement("1/1/2000", "1/1/2004")
                              << "SELECT * FROM акты WHERE (((акты.дата)>#1/1/2000#)) AND "
                                 "(((акты.дата)<#1/1/2004#));";
        QTest::newRow("leading zeros and blanks normalised")
            << PoisoningDateRangeStatement(" 01/02/2004", "12/31/2004 ")
            << "SELECT * FROM T WHERE (((T.дата_отравления)>#1/2/2004#)) AND "
               "(((T.дата_отравления)<#12/31/2004#));";
        QTest::newRow("keyword") << KeywordStatement("диагноз", "алкоголь")
                                 << "SELECT * FROM T WHERE (((T.диагноз) LIKE '%алкоголь%'));";
        QTest::newRow("keyword quotes doubled only") << KeywordStatement("ФИО_больного", " О'Нил %_\\ ")
                                                     << "SELECT * FROM T WHERE (((T.ФИО_больного) LIKE "
                                                        "'% О''Нил %_\\ %'));";
        QTest::newRow("keyword empty")
            << KeywordStatement("часть", "") << "SELECT * FROM T WHERE (((T.часть) LIKE '%%'));";
    }
    void templates()
    {
        QFETCH(QString, built);
        QFETCH(QString, expected);
        QCOMPARE(built, expected);
        QVERIFY(!built.contains(u'\n'));
    }

    void templateFollowsInitialStatement()
    {
        // The chart query starts with the same template text (plus its trailing blank).
        QCOMPARE(PoisoningDateRangeStatement("1/1/2003", "1/1/2004") + u' ', m_dm->ADOQuery4->sqlText());
    }

    // ---- typed dates

    void dates_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date"); // invalid: refused
        QTest::newRow("month 13") << "13/01/2004" << QDate();
        QTest::newRow("30 February") << "2/30/2004" << QDate();
        QTest::newRow("29 February leap") << "2/29/2004" << QDate(2004, 2, 29);
        QTest::newRow("29 February 1900") << "2/29/1900" << QDate();
        QTest::newRow("29 February 2000") << "2/29/2000" << QDate(2000, 2, 29);
        QTest::newRow("12 January") << "1/12/2004" << QDate(2004, 1, 12);
        QTest::newRow("31 December") << "12/31/2004" << QDate(2004, 12, 31);
        QTest::newRow("31 April") << "4/31/2004" << QDate();
        QTest::newRow("month 0") << "0/10/2004" << QDate();
        QTest::newRow("day 0") << "1/0/2004" << QDate();
        QTest::newRow("year 0") << "1/1/0000" << QDate();
        QTest::newRow("leading zeros") << "01/02/2004" << QDate(2004, 1, 2);
        QTest::newRow("blanks around") << "  3/4/1999  " << QDate(1999, 3, 4);
        QTest::newRow("empty") << "" << QDate();
        QTest::newRow("blanks only") << "   " << QDate();
        QTest::newRow("two-digit year") << "1/12/04" << QDate();
        QTest::newRow("five-digit year") << "1/12/20040" << QDate();
        QTest::newRow("dashes") << "1-12-2004" << QDate();
        QTest::newRow("dots") << "12.01.2004" << QDate();
        QTest::newRow("time of day") << "1/12/2004 10:30" << QDate();
        QTest::newRow("three-digit day") << "1/012/2004" << QDate();
        QTest::newRow("blank inside") << "1/ 12/2004" << QDate();
        QTest::newRow("letters") << "янв/12/2004" << QDate();
        QTest::newRow("other digits") << QString::fromUtf8("١/١٢/٢٠٠٤") << QDate();
        QTest::newRow("literal signs") << "#1/12/2004#" << QDate();
        QTest::newRow("injection") << "1/12/2004#)) OR ((1=1" << QDate();
    }
    void dates()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        for (const QString &which : {StartDate, EndDate}) {
            try {
                const QDate got = parseTypedDate(which, typed);
                QVERIFY2(date.isValid(),
                         qPrintable(QStringLiteral("accepted as %1").arg(got.toString(Qt::ISODate))));
                QCOMPARE(got, date);
            } catch (const InvalidDateError &e) {
                QVERIFY2(!date.isValid(), qPrintable(e.message()));
                QCOMPARE(e.which(), which);
                QCOMPARE(e.typed(), typed);
                QVERIFY(e.message().startsWith(which));
                if (!typed.trimmed().isEmpty())
                    QVERIFY(e.message().contains(typed));
                QVERIFY(e.message().contains(QStringLiteral("ММ/ДД/ГГГГ")));
            }
        }
        // The templates name the date that failed, start checked first.
        const QString good = QStringLiteral("1/1/2000");
        for (const bool asStart : {true, false}) {
            try {
                const QString s =
                    asStart ? PoisoningDateRangeStatement(typed, good) : ActsDateRangeStatement(good, typed);
                QVERIFY(date.isValid());
                QVERIFY(s.contains(dateLiteral(date)));
            } catch (const InvalidDateError &e) {
                QVERIFY(!date.isValid());
                QCOMPARE(e.which(), asStart ? StartDate : EndDate);
            }
        }
    }

    void refusedDateChangesNothing_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("which");
        QTest::newRow("bad start") << "13/01/2004"
                                   << "1/12/2004" << StartDate;
        QTest::newRow("bad end") << "1/12/1977"
                                 << "13/12/2004" << EndDate;
        QTest::newRow("both bad") << "2/30/2004"
                                  << "2/29/1900" << StartDate;
    }
    void refusedDateChangesNothing()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, which);
        QPlainTextEdit memo;
        const QString before = KeywordStatement("диагноз", "грибы");
        RunThroughMonitor(&memo, m_dm->ADOQuery1, before);
        m_dm->ADOQuery1->next();
        const int rows = m_dm->ADOQuery1->recordCount();
        const int at = m_dm->ADOQuery1->currentIndex();
        try {
            RunThroughMonitor(&memo, m_dm->ADOQuery1, PoisoningDateRangeStatement(start, end));
            QFAIL("the date was accepted");
        } catch (const InvalidDateError &e) {
            QCOMPARE(e.which(), which);
        }
        QCOMPARE(memo.toPlainText(), before);
        QVERIFY(m_dm->ADOQuery1->isActive());
        QCOMPARE(m_dm->ADOQuery1->sqlText(), before);
        QCOMPARE(m_dm->ADOQuery1->recordCount(), rows);
        QCOMPARE(m_dm->ADOQuery1->currentIndex(), at);
    }

    // ---- strict bounds

    void dateBounds_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("from"); // the same bounds as stored texts
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("in");
        QTest::addColumn<QStringList>("out");
        QTest::newRow("January") << "1/12/2004"
                                 << "2/1/2004"
                                 << "2004-01-12 00:00:00"
                                 << "2004-02-01 00:00:00"
                                 << QStringList{"граница-начало-утро", "граница-внутри",
                                                "граница-конец-вечер"}
                                 << QStringList{"граница-начало-полночь", "граница-конец-полночь",
                                                "граница-конец-утро", "декабрь-первое"};
        QTest::newRow("month first, never day first")
            << "1/11/2004"
            << "1/13/2004"
            << "2004-01-11 00:00:00"
            << "2004-01-13 00:00:00" << QStringList{"граница-начало-полночь", "граница-начало-утро"}
            << QStringList{"декабрь-первое"};
        QTest::newRow("end next day keeps the morning")
            << "1/31/2004"
            << "2/2/2004"
            << "2004-01-31 00:00:00"
            << "2004-02-02 00:00:00"
            << QStringList{"граница-конец-вечер", "граница-конец-полночь", "граница-конец-утро"}
            << QStringList{};
        QTest::newRow("equal bounds") << "1/12/2004"
                                      << "1/12/2004"
                                      << "2004-01-12 00:00:00"
                                      << "2004-01-12 00:00:00" << QStringList{}
                                      << QStringList{"граница-начало-полночь", "граница-начало-утро"};
        QTest::newRow("start after end")
            << "2/1/2004"
            << "1/12/2004"
            << "2004-02-01 00:00:00"
            << "2004-01-12 00:00:00" << QStringList{} << QStringList{"граница-внутри"};
        QTest::newRow("the whole demo")
            << "1/12/1977"
            << "1/12/2004"
            << "1977-01-12 00:00:00"
            << "2004-01-12 00:00:00" << QStringList{} << QStringList{"граница-начало-утро", "без-диагноза"};
    }
    void dateBounds()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, in);
        QFETCH(QStringList, out);
        QPlainTextEdit memo;
        const QString statement = PoisoningDateRangeStatement(start, end);
        RunThroughMonitor(&memo, m_dm->ADOQuery1, statement);
        Dataset *q = m_dm->ADOQuery1;
        QCOMPARE(memo.toPlainText(), statement);
        QCOMPARE(q->sql(), QStringList{statement});
        QCOMPARE(q->recordCount(), count(QStringLiteral("SELECT COUNT(*) FROM T WHERE дата_отравления > '%1' "
                                                        "AND дата_отравления < '%2'")
                                             .arg(from, to)));
        QCOMPARE(q->currentIndex(), q->isEmpty() ? -1 : 0);
        const QStringList got = markersOf(q);
        for (const QString &m : in)
            QVERIFY2(got.contains(m), qPrintable(m));
        for (const QString &m : out)
            QVERIFY2(!got.contains(m), qPrintable(m));
    }

    // ---- keywords

    void keywords_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<bool>("literal"); // no wildcard in it: it must be contained as typed
        QTest::newRow("diagnosis") << "диагноз"
                                   << "алкоголь" << true;
        QTest::newRow("empty") << "диагноз"
                               << "" << true;
        QTest::newRow("leading blank") << "диагноз"
                                       << " алкоголь" << true;
        QTest::newRow("trailing blank") << "диагноз"
                                        << "этиловый " << true;
        QTest::newRow("apostrophe in name") << "ФИО_больного"
                                            << "Д'Артаньян" << true;
        QTest::newRow("apostrophe alone") << "ФИО_больного"
                                          << "'" << true;
        QTest::newRow("two apostrophes") << "ФИО_больного"
                                         << "''" << true;
        QTest::newRow("or injection") << "диагноз"
                                      << "' OR '1'='1" << true;
        QTest::newRow("delete injection") << "диагноз"
                                          << "'; DELETE FROM T; --" << true;
        QTest::newRow("backslash") << "диагноз"
                                   << "\\" << true;
        QTest::newRow("backslash before quote") << "диагноз"
                                                << "\\'" << true;
        QTest::newRow("date sign inside") << "диагноз"
                                          << "'#1/12/2004#" << true;
        QTest::newRow("comment start") << "диагноз"
                                       << "/*" << true;
        QTest::newRow("percent") << "диагноз"
                                 << "96%" << false;
        QTest::newRow("percent alone") << "диагноз"
                                       << "%" << false;
        QTest::newRow("underscore") << "диагноз"
                                    << "a_b" << false;
        QTest::newRow("unit") << "часть"
                              << "44866" << true;
        QTest::newRow("unit case folded") << "часть"
                                          << "црб" << true;
    }
    void keywords()
    {
        QFETCH(QString, field);
        QFETCH(QString, keyword);
        QFETCH(bool, literal);
        const int total = count("SELECT COUNT(*) FROM T");
        QPlainTextEdit memo;
        const QString statement = KeywordStatement(field, keyword);
        RunThroughMonitor(&memo, m_dm->ADOQuery1, statement);
        Dataset *q = m_dm->ADOQuery1;
        QCOMPARE(QueryRunner::monitorText(&memo), statement);
        QCOMPARE(q->sql(), QStringList{statement});
        QVERIFY(q->isActive());

        const int expected = likeCount(field, keyword);
        QCOMPARE(q->recordCount(), expected);
        if (literal) {
            QCOMPARE(expected, containsCount(field, keyword));
            const int f = q->requireField(field);
            for (int i = 0; i < q->recordCount(); ++i)
                QVERIFY(q->rowValue(i, f).toString().contains(keyword, Qt::CaseInsensitive));
        }
        if (keyword.isEmpty() || keyword == "%")
            QCOMPARE(expected, count(QStringLiteral("SELECT COUNT(%1) FROM T").arg(field)));
        QVERIFY(expected < total); // some row is always left out: at least the one without a diagnosis
        QCOMPARE(count("SELECT COUNT(*) FROM T"), total);
    }

    void keywordCasesAreDistinct()
    {
        // The data behind the keyword cases really tells right from wrong.
        QVERIFY(likeCount("диагноз", " алкоголь") < likeCount("диагноз", "алкоголь"));
        QVERIFY(likeCount("диагноз", " алкоголь") > 0);
        QVERIFY(likeCount("диагноз", "' OR '1'='1") == 1);
        QVERIFY(likeCount("диагноз", "a_b") == 2 && containsCount("диагноз", "a_b") == 1);
        QVERIFY(likeCount("диагноз", "96%") > containsCount("диагноз", "96%"));
        QVERIFY(containsCount("ФИО_больного", "'") >= 3);
    }

    void monitorShowsExactlyWhatRuns_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<bool>("runs");
        QTest::newRow("no-break space") << QString::fromUtf8("Д'Артаньян\u00a0Пётр") << true;
        QTest::newRow("tab") << "\t" << true;
        QTest::newRow("line separator") << QString(QChar::LineSeparator) << true;
        QTest::newRow("carriage return") << "a\rb" << false;
        QTest::newRow("nul") << QString("a") + QChar(0) + "b" << false;
        QTest::newRow("paragraph mark") << QString(QChar::ParagraphSeparator) << false;
    }
    void monitorShowsExactlyWhatRuns()
    {
        QFETCH(QString, keyword);
        QFETCH(bool, runs);
        QPlainTextEdit memo;
        memo.setPlainText("SQL- монитор");
        const QString statement = KeywordStatement("ФИО_больного", keyword);
        bool failed = false;
        try {
            RunThroughMonitor(&memo, m_dm->ADOQuery1, statement);
        } catch (const TbError &) {
            failed = true;
        }
        QCOMPARE(failed, !runs);
        if (runs) {
            QCOMPARE(QueryRunner::monitorText(&memo), statement);
            QCOMPARE(m_dm->ADOQuery1->sqlText(), statement);
            QCOMPARE(m_dm->ADOQuery1->recordCount(), likeCount("ФИО_больного", keyword));
        } else {
            QCOMPARE(memo.toPlainText(), QString("SQL- монитор"));
            QVERIFY(m_dm->ADOQuery1->isActive());
            QCOMPARE(m_dm->ADOQuery1->sql().size(), 3);
        }
    }

    void monitorEditIsDiscarded()
    {
        QPlainTextEdit memo;
        const QString statement = KeywordStatement("диагноз", "ртуть");
        RunThroughMonitor(&memo, m_dm->ADOQuery1, statement);
        memo.setPlainText("SELECT * FROM adres");
        RunThroughMonitor(&memo, m_dm->ADOQuery1, statement);
        QCOMPARE(memo.toPlainText(), statement);
        QCOMPARE(m_dm->ADOQuery1->fieldIndex("Лечебное_учреждение"), -1);
        QCOMPARE(m_dm->ADOQuery1->recordCount(), likeCount("диагноз", "ртуть"));
    }

    void runsMonitorTextAsOneItem()
    {
        // Without a statement the monitor's own lines run, joined by line breaks.
        QPlainTextEdit memo;
        memo.setPlainText("SELECT adres.*\nFROM adres\nWHERE adres.ID > 1;");
        RunThroughMonitor(&memo, m_dm->ADOQuery1);
        QCOMPARE(m_dm->ADOQuery1->sql(), QStringList{"SELECT adres.*\nFROM adres\nWHERE adres.ID > 1;"});
        QCOMPARE(m_dm->ADOQuery1->recordCount(), count("SELECT COUNT(*) FROM adres WHERE ID > 1"));
        QCOMPARE(memo.toPlainText(), QString("SELECT adres.*\nFROM adres\nWHERE adres.ID > 1;"));
    }

    // ---- counting

    void countRows_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("independent");
        QTest::newRow("empty") << KeywordStatement("диагноз", "нет такого диагноза")
                               << "SELECT COUNT(*) FROM T WHERE диагноз LIKE '%нет такого диагноза%'";
        QTest::newRow("one row") << KeywordStatement("диагноз", "' OR '1'='1")
                                 << "SELECT COUNT(*) FROM T WHERE ФИО_больного = 'кавычки-или'";
        QTest::newRow("every case") << "SELECT * FROM T"
                                    << "SELECT COUNT(*) FROM T";
        QTest::newRow("acts") << ActsDateRangeStatement("1/1/2000", "1/1/2004")
                              << "SELECT COUNT(*) FROM акты WHERE дата > '2000-01-01 00:00:00' "
                                 "AND дата < '2004-01-01 00:00:00'";
    }
    void countRows()
    {
        QFETCH(QString, statement);
        QFETCH(QString, independent);
        QPlainTextEdit memo;
        RunThroughMonitor(&memo, m_dm->ADOQuery1, statement);
        Dataset *q = m_dm->ADOQuery1;
        const int expected = count(independent);
        QCOMPARE(CountRows(q), QString::number(expected));
        QVERIFY(q->eof());
        QCOMPARE(q->currentIndex(), expected - 1);
        QCOMPARE(q->bof(), expected == 0);
        // Again from the end: the walk starts over at the first row.
        QCOMPARE(CountRows(q), QString::number(expected));
    }

    // ---- failure and recovery

    void failingStatementAndRecovery_data()
    {
        QTest::addColumn<QString>("bad");
        QTest::newRow("no such table") << "SELECT * FROM нет_такой_таблицы";
        QTest::newRow("no such field") << "SELECT * FROM T WHERE (((T.нет_поля) LIKE '%а%'));";
        QTest::newRow("syntax") << "SELEKT * FROM T";
        QTest::newRow("empty") << "";
    }
    void failingStatementAndRecovery()
    {
        QFETCH(QString, bad);
        QPlainTextEdit memo;
        try {
            RunThroughMonitor(&memo, m_dm->ADOQuery1, bad);
            QFAIL("the statement ran");
        } catch (const TbError &e) {
            QVERIFY(!e.message().isEmpty());
        }
        QCOMPARE(memo.toPlainText(), bad);
        QVERIFY(!m_dm->ADOQuery1->isActive());
        QCOMPARE(m_dm->ADOQuery1->sql(), QStringList{bad});

        const QString good = KeywordStatement("диагноз", "грибы");
        RunThroughMonitor(&memo, m_dm->ADOQuery1, good);
        QVERIFY(m_dm->ADOQuery1->isActive());
        QCOMPARE(memo.toPlainText(), good);
        QCOMPARE(m_dm->ADOQuery1->recordCount(), likeCount("диагноз", "грибы"));
        QVERIFY(m_dm->ADOQuery1->recordCount() > 0);
    }
};

QTEST_MAIN(TestRegister)
#include "test_register.moc"
