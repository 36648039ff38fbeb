// The epidemic curve on a database of known cases, through the real ODBC
// driver and real widgets on the offscreen platform.
#include "datamodulefixture.h"
#include "epidemiccurve.h"
#include "epidemiccurvewindow.h"
#include "errors.h"
#include "failurelog.h"
#include "gridexport.h"
#include "guard.h"
#include "queryrunner.h"

#include <QBarSet>
#include <QCategoryAxis>
#include <QChartView>
#include <QCheckBox>
#include <QGraphicsRectItem>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QStackedBarSeries>
#include <QTemporaryDir>
#include <QValueAxis>
#include <QtTest>
#include <climits>
#include <memory>

namespace
{

struct Case {
    QVariant code; // null: no diagnosis
    QString when;  // "yyyy-MM-dd HH:mm:ss"
};

QVariant code(int c)
{
    return c ? QVariant(c) : QVariant(QMetaType(QMetaType::Int));
}

} // namespace

class TestCurve : public QObject
{
    Q_OBJECT

    std::unique_ptr<DataModuleFixture> m_fx;
    QStringList m_told;

    void insert(const QList<Case> &cases)
    {
        TestConnection c(m_fx->db());
        QSqlQuery q(c.db());
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO T (Код_болезни, дата_отравления) VALUES (?, ?)")));
        for (const Case &k : cases) {
            q.addBindValue(k.code);
            q.addBindValue(k.when);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
    }
    void diagnoses(const QStringList &names)
    {
        TestConnection c(m_fx->db());
        QSqlQuery q(c.db());
        for (const QString &n : names) {
            QVERIFY(q.prepare(QStringLiteral("INSERT INTO diagnoz (Название) VALUES (?)")));
            q.addBindValue(n);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
    }
    EpidemicCurve::Table count(const QDate &from, const QDate &to, int top)
    {
        Connection *c = m_fx->dm()->ADOConnection1;
        c->ensureOpen();
        return EpidemicCurve::count(c, from, to, top);
    }
    // The values the axis puts a tick and a label at.
    static QList<double> ticks(const QValueAxis *axis)
    {
        QList<double> out;
        if (axis->tickType() == QValueAxis::TicksDynamic) {
            const double step = axis->tickInterval(), anchor = axis->tickAnchor();
            if (step <= 0)
                return out;
            for (double v = anchor + std::ceil((axis->min() - anchor) / step) * step; v <= axis->max() + 1e-9;
                 v += step)
                out << v;
        } else {
            for (int i = 0; i < axis->tickCount(); ++i)
                out << axis->min() + i * (axis->max() - axis->min()) / std::max(1, axis->tickCount() - 1);
        }
        return out;
    }
    // The window built over `from` .. `to`, laid out as on screen.
    void build(EpidemicCurveWindow &w, const QString &from, const QString &to)
    {
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.StartEdit->setText(from);
        w.EndEdit->setText(to);
        QTest::mouseClick(w.BuildButton, Qt::LeftButton);
        QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join(u'\n')));
        // The layout, and the labels that follow the bars' width.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QVERIFY(w.Chart->chart()->plotArea().width() > 0);
    }

    // The counts of one series by week label, the empty weeks left out.
    static QMap<QString, int> nonEmpty(const EpidemicCurve::Table &t, int series)
    {
        QMap<QString, int> out;
        for (int w = 0; w < t.weeks.size(); ++w)
            if (t.counts[series][w])
                out.insert(t.weeks[w], t.counts[series][w]);
        return out;
    }

  private slots:
    void init()
    {
        m_fx = std::make_unique<DataModuleFixture>(TestDb::Fill::Empty);
        m_told.clear();
        recordFailuresIn(m_told);
        QStringList reports;
        m_fx->open([&reports](const QString &m) { reports << m; });
        QVERIFY2(reports.isEmpty(), qPrintable(reports.join(u'\n')));
    }
    void cleanup()
    {
        Guard::install({});
        m_fx.reset();
    }

    // The database numbers a case's week as ISO 8601 does, at the edges of
    // the years too, and so does the C++ side that fills the gaps.
    void weekAtYearEdges_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<QString>("week");
        QTest::newRow("2004-12-31 Friday") << "2004-12-31 23:59:59"
                                           << "2004-W53";
        QTest::newRow("2005-01-02 Sunday") << "2005-01-02 00:00:00"
                                           << "2004-W53";
        QTest::newRow("2005-01-03 Monday") << "2005-01-03 00:00:00"
                                           << "2005-W01";
        QTest::newRow("2008-12-29 Monday") << "2008-12-29 12:00:00"
                                           << "2009-W01";
        QTest::newRow("2010-01-03 Sunday") << "2010-01-03 08:00:00"
                                           << "2009-W53";
        QTest::newRow("2004-01-01 Thursday") << "2004-01-01 00:00:00"
                                             << "2004-W01";
        QTest::newRow("2003-12-29 Monday") << "2003-12-29 00:00:00"
                                           << "2004-W01";
        QTest::newRow("2007-01-01 Monday") << "2007-01-01 00:00:00"
                                           << "2007-W01";
        QTest::newRow("2006-01-01 Sunday") << "2006-01-01 00:00:00"
                                           << "2005-W52";
        QTest::newRow("2004-01-19 week 4") << "2004-01-19 06:00:00"
                                           << "2004-W04";
    }
    void weekAtYearEdges()
    {
        QFETCH(QString, when);
        QFETCH(QString, week);
        const QDate day = QDate::fromString(when.left(10), Qt::ISODate);
        QCOMPARE(EpidemicCurve::weekLabel(day), week);
        insert({{code(1), when}});
        const auto t = count(day.addDays(-10), day.addDays(10), 0);
        QCOMPARE(t.series, QStringList{QStringLiteral("Случаи")});
        QCOMPARE(nonEmpty(t, 0), (QMap<QString, int>{{week, 1}}));
    }

    // Every week of the period is there, in order, with or without cases;
    // the start day counts, the end day does not.
    void everyWeekShown()
    {
        insert({{code(1), "2004-01-01 00:00:00"},
                {code(2), "2004-01-02 10:00:00"},
                {code(1), "2004-02-20 10:00:00"},
                {code(1), "2004-12-31 23:00:00"},
                {code(1), "2005-01-01 00:00:00"},
                {code(1), "2003-12-31 23:59:59"}});
        const auto t = count(QDate(2004, 1, 1), QDate(2005, 1, 1), 0);
        QCOMPARE(t.weeks.size(), 53);
        QCOMPARE(t.starts.size(), 53);
        for (int w = 0; w < 53; ++w) {
            QCOMPARE(t.weeks[w], QStringLiteral("2004-W%1").arg(w + 1, 2, 10, QLatin1Char('0')));
            // Each week begins on its Monday, the first one in the year before.
            QCOMPARE(t.starts[w], QDate(2003, 12, 29).addDays(7 * w));
        }
        QCOMPARE(t.counts[0].size(), 53);
        QCOMPARE(nonEmpty(t, 0), (QMap<QString, int>{{"2004-W01", 2}, {"2004-W08", 1}, {"2004-W53", 1}}));
        QCOMPARE(t.total(), 4);

        // A period without cases still has its weeks, all empty.
        const auto empty = count(QDate(2006, 3, 1), QDate(2006, 4, 1), 0);
        QCOMPARE(empty.weeks.first(), QStringLiteral("2006-W09"));
        QCOMPARE(empty.weeks.last(), QStringLiteral("2006-W13"));
        QCOMPARE(empty.total(), 0);
        QCOMPARE(EpidemicCurve::weeksBetween(QDate(2008, 12, 28), QDate(2009, 1, 5)),
                 (QStringList{"2008-W52", "2009-W01", "2009-W02"}));
    }

    // The split: the diagnoses with most cases of the period, by name, the
    // rest (other diagnoses, none, one missing from the list) as «прочие».
    void stackedByLeadingDiagnoses()
    {
        diagnoses({"первый", "второй", "третий", ""});
        QList<Case> cases;
        auto add = [&](int c, const char *when, int n) {
            for (int i = 0; i < n; ++i)
                cases.append({code(c), QString::fromLatin1(when)});
        };
        add(2, "2004-03-01 09:00:00", 3); // 2004-W10
        add(2, "2004-03-09 09:00:00", 1); // W11
        add(3, "2004-03-10 09:00:00", 3); // W11
        add(4, "2004-03-02 09:00:00", 3); // W10, a diagnosis with no name
        add(1, "2004-03-02 09:00:00", 2); // W10
        add(0, "2004-03-03 09:00:00", 1); // W10, no diagnosis
        add(9, "2004-03-17 09:00:00", 1); // W12, not in the list
        add(1, "2005-03-02 09:00:00", 9); // outside the period
        insert(cases);

        const auto two = count(QDate(2004, 3, 1), QDate(2004, 4, 1), 2);
        QCOMPARE(two.series, (QStringList{"второй", "третий", "прочие"}));
        QCOMPARE(nonEmpty(two, 0), (QMap<QString, int>{{"2004-W10", 3}, {"2004-W11", 1}}));
        QCOMPARE(nonEmpty(two, 1), (QMap<QString, int>{{"2004-W11", 3}}));
        QCOMPARE(nonEmpty(two, 2), (QMap<QString, int>{{"2004-W10", 6}, {"2004-W12", 1}}));
        QCOMPARE(two.total(), 14);

        // 3 and 4 tie at three cases: the lower code first; a nameless one by its code.
        const auto three = count(QDate(2004, 3, 1), QDate(2004, 4, 1), 3);
        QCOMPARE(three.series, (QStringList{"второй", "третий", "Диагноз 4", "прочие"}));

        // Every case in a leading diagnosis: nothing is «прочие».
        const auto all = count(QDate(2005, 1, 1), QDate(2006, 1, 1), 5);
        QCOMPARE(all.series, QStringList{"первый"});
        QCOMPARE(all.total(), 9);
    }

    // The diagnoses head the table's columns as the desk named them: a name
    // a spreadsheet would run goes out with ' in front and quoted; the
    // counts are numbers and stay as they are.
    void hostileDiagnosisNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("field");
        QTest::newRow("=HYPERLINK") << "=HYPERLINK(\"http://evil.example\";\"Открыть\")"
                                    << QByteArray(
                                           "\"'=HYPERLINK(\"\"http://evil.example\"\";\"\"Открыть\"\")\"");
        QTest::newRow("+") << "+7 отравлений" << QByteArray("\"'+7 отравлений\"");
        QTest::newRow("-") << "-2" << QByteArray("\"'-2\"");
        QTest::newRow("@") << "@SUM(1)" << QByteArray("\"'@SUM(1)\"");
        QTest::newRow("= после запятой") << "газ,=1" << QByteArray("\"газ,=1\"");
        QTest::newRow("обычное") << "угарный газ" << QByteArray("угарный газ");
    }
    void hostileDiagnosisNames()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, field);
        diagnoses({name, "второй"});
        insert({{code(1), "2004-05-03 10:00:00"},
                {code(1), "2004-05-04 10:00:00"},
                {code(1), "2004-05-11 10:00:00"},
                {code(2), "2004-05-05 10:00:00"},
                {code(2), "2004-05-06 10:00:00"},
                {code(9), "2004-05-12 10:00:00"}});
        const QByteArray csv = EpidemicCurve::csv(count(QDate(2004, 5, 3), QDate(2004, 5, 17), 2));
        QCOMPARE(csv, "\xEF\xBB\xBF"
                      "Неделя;Начало недели;" +
                          field +
                          ";второй;прочие;Всего\r\n"
                          "2004-W19;03.05.2004;2;2;0;4\r\n"
                          "2004-W20;10.05.2004;1;0;1;2\r\n");
    }

    // A period longer than a hundred years is no period a desk means: it is
    // refused with a message before the database is asked or anything is
    // held per week, and the chart stays as it was. A hundred years exactly
    // is drawn, split by diagnoses too.
    void longPeriodIsRefused_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("refused");
        QTest::newRow("все даты") << "1/1/0001"
                                  << "12/31/9999" << true;
        QTest::newRow("сто лет и день") << "1/1/1904"
                                        << "1/2/2004" << true;
        QTest::newRow("сто лет") << "1/1/1904"
                                 << "1/1/2004" << false;
        QTest::newRow("год") << "1/1/2003"
                             << "1/1/2004" << false;
    }
    void longPeriodIsRefused()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, refused);
        diagnoses({"первый", "второй", "третий", "четвёртый", "пятый", "шестой"});
        QList<Case> cases;
        for (int i = 0; i < 60; ++i)
            cases.append({code(1 + i % 6),
                          QStringLiteral("%1-0%2-1%3 10:00:00").arg(1940 + i).arg(1 + i % 9).arg(i % 10)});
        cases.append({code(2), "2003-05-03 10:00:00"});
        insert(cases);
        EpidemicCurveWindow w(m_fx->dm()->ADOConnection1);
        build(w, "5/1/2003", "6/1/2003");
        const QStringList before = w.table().weeks;
        QCOMPARE(w.table().total(), 1);

        w.StartEdit->setText(from);
        w.EndEdit->setText(to);
        w.ByDiagnosesBox->setChecked(true);
        w.TopSpin->setValue(5);
        QElapsedTimer took;
        took.start();
        QTest::mouseClick(w.BuildButton, Qt::LeftButton);
        qInfo("%s: %lld ms", qPrintable(from + '-' + to), took.elapsed());
        const QDate first = QDate::fromString(from, "M/d/yyyy"), end = QDate::fromString(to, "M/d/yyyy");
        if (refused) {
            QCOMPARE(m_told,
                     QStringList{"Период длиннее 100 лет: кривая строится за период не длиннее 100 лет"});
            QCOMPARE(w.table().weeks, before);
            QCOMPARE(w.table().total(), 1);
            // Every way to the weeks of the period refuses it alike.
            QVERIFY_THROWS_EXCEPTION(TbError, count(first, end, 0));
            QVERIFY_THROWS_EXCEPTION(TbError, EpidemicCurve::weeksBetween(first, end.addDays(-1)));
        } else {
            QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join(u'\n')));
            QCOMPARE(w.table().weeks.first(), EpidemicCurve::weekLabel(first));
            QCOMPARE(w.table().weeks.last(), EpidemicCurve::weekLabel(end.addDays(-1)));
            QCOMPARE(w.table().total(), first.year() < 1940 ? 61 : 1);
            QCOMPARE(w.table().series.size(), first.year() < 1940 ? 6 : 1);
        }
    }

    // The database's counts equal a count here over the same rows, whichever
    // way an SQLite file's index lets them be read: the date's index carrying
    // the diagnosis, an older one of the date alone (through it for a short
    // period, by a scan for a long one), or none.
    void countsMatchRows_data()
    {
        QTest::addColumn<QString>("index");
        QTest::newRow("date and diagnosis") << QString();
        QTest::newRow("date alone") << QStringLiteral("(дата_отравления)");
        QTest::newRow("no index") << QStringLiteral("-");
    }
    void countsMatchRows()
    {
        QFETCH(QString, index);
        if (!index.isEmpty()) {
            if (m_fx->db().isPostgres())
                QSKIP("the ways of reading an SQLite file's index");
            TestConnection c(m_fx->db());
            QSqlQuery q(c.db());
            QVERIFY2(q.exec(QStringLiteral("DROP INDEX t_data_otravleniya")),
                     qPrintable(q.lastError().text()));
            if (index != QLatin1String("-"))
                QVERIFY2(q.exec(QStringLiteral("CREATE INDEX t_data_otravleniya ON T ") + index),
                         qPrintable(q.lastError().text()));
        }
        const QStringList names{"а", "б", "в", "г", "д", "е", "ж"};
        diagnoses(names);
        QRandomGenerator rnd(20041231);
        QList<Case> cases;
        const QDateTime origin(QDate(2003, 11, 1), QTime(0, 0));
        for (int i = 0; i < 1500; ++i) {
            const QDateTime when = origin.addSecs(qint64(rnd.bounded(800 * 24 * 60)) * 60);
            const int c = int(rnd.bounded(9)); // 0: none, 8: not in the list
            cases.append({code(c), when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
        }
        insert(cases);
        // Most of the cases, and a month's few.
        for (const auto &[from, to] : {std::pair{QDate(2004, 1, 1), QDate(2005, 7, 15)},
                                       std::pair{QDate(2004, 2, 1), QDate(2004, 3, 1)}})
            for (int top : {0, 3}) {
                const auto t = count(from, to, top);
                QMap<QString, int> mine;
                QHash<int, int> perCode;
                int inPeriod = 0;
                for (const Case &k : std::as_const(cases)) {
                    const QDate d = QDate::fromString(k.when.left(10), Qt::ISODate);
                    if (d < from || d >= to)
                        continue;
                    ++inPeriod;
                    mine[EpidemicCurve::weekLabel(d)] += 1;
                    if (!k.code.isNull())
                        perCode[k.code.toInt()] += 1;
                }
                QMap<QString, int> theirs;
                for (int w = 0; w < t.weeks.size(); ++w)
                    for (int s = 0; s < t.series.size(); ++s)
                        if (t.counts[s][w])
                            theirs[t.weeks[w]] += t.counts[s][w];
                QCOMPARE(theirs, mine);
                QCOMPARE(t.total(), inPeriod);
                if (top) {
                    QCOMPARE(t.series.size(), 4);
                    QCOMPARE(t.series.last(), QStringLiteral("прочие"));
                    QSet<int> leaders;
                    int least = INT_MAX;
                    for (int s = 0; s < 3; ++s) {
                        const int c = int(names.indexOf(t.series[s])) + 1;
                        QVERIFY2(c > 0, qPrintable(t.series[s]));
                        int sum = 0;
                        for (int n : t.counts[s])
                            sum += n;
                        QCOMPARE(sum, perCode.value(c));
                        leaders << c;
                        least = std::min(least, sum);
                    }
                    // No diagnosis left out has more cases than a leading one.
                    for (auto it = perCode.cbegin(); it != perCode.cend(); ++it)
                        if (!leaders.contains(it.key()))
                            QVERIFY(it.value() <= least);
                }
            }
    }

    // The window proposes the last full year of the cases, builds the chart
    // from the typed period and saves the table behind it.
    void windowBuildsAndSaves()
    {
        diagnoses({"первый", "второй"});
        insert({{code(1), "2004-05-03 10:00:00"},
                {code(1), "2004-05-04 10:00:00"},
                {code(2), "2004-05-20 10:00:00"},
                {code(2), "2002-05-20 10:00:00"}});
        EpidemicCurveWindow w(m_fx->dm()->ADOConnection1);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.StartEdit->text(), QStringLiteral("1/1/2004"));
        QCOMPARE(w.EndEdit->text(), QStringLiteral("1/1/2005"));
        QCOMPARE(w.TopSpin->value(), 5);
        QVERIFY(!w.TopSpin->isEnabled());

        w.StartEdit->setText(QStringLiteral("5/1/2004"));
        w.EndEdit->setText(QStringLiteral("6/1/2004"));
        w.ByDiagnosesBox->setChecked(true);
        w.TopSpin->setValue(1);
        QTest::mouseClick(w.BuildButton, Qt::LeftButton);
        QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join(u'\n')));
        QCOMPARE(w.table().weeks,
                 (QStringList{"2004-W18", "2004-W19", "2004-W20", "2004-W21", "2004-W22", "2004-W23"}));
        const auto series = w.Chart->chart()->series();
        QCOMPARE(series.size(), 1);
        auto *bars = qobject_cast<QStackedBarSeries *>(series.first());
        QVERIFY(bars);
        QCOMPARE(bars->count(), 2);
        QCOMPARE(bars->barSets()[0]->label(), QStringLiteral("первый"));
        QCOMPARE(bars->barSets()[1]->label(), QStringLiteral("прочие"));
        QCOMPARE(bars->barSets()[0]->count(), 6);
        QCOMPARE(bars->barSets()[0]->at(1), 2.0);
        QCOMPARE(bars->barSets()[1]->at(3), 1.0);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("кривая.csv"));
        w.saveTable(path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("\xEF\xBB\xBF"
                                         "Неделя;Начало недели;первый;прочие;Всего\r\n"
                                         "2004-W18;26.04.2004;0;0;0\r\n"
                                         "2004-W19;03.05.2004;2;0;2\r\n"
                                         "2004-W20;10.05.2004;0;0;0\r\n"
                                         "2004-W21;17.05.2004;0;1;1\r\n"
                                         "2004-W22;24.05.2004;0;0;0\r\n"
                                         "2004-W23;31.05.2004;0;0;0\r\n"));

        // A period that ends before it starts is refused and the chart kept.
        w.EndEdit->setText(QStringLiteral("5/1/2004"));
        QTest::mouseClick(w.BuildButton, Qt::LeftButton);
        QCOMPARE(m_told.size(), 1);
        QVERIFY2(m_told.first().contains(QStringLiteral("Конечная дата")), qPrintable(m_told.first()));
        QCOMPARE(w.table().total(), 3);
        w.EndEdit->setText(QStringLiteral("13/1/2004"));
        QTest::mouseClick(w.BuildButton, Qt::LeftButton);
        QCOMPARE(m_told.size(), 2);
        QCOMPARE(w.table().total(), 3);
    }

    // Cases are whole: the count axis has ticks on whole numbers only, from
    // none, by steps of 1, 2 or 5 times a power of ten, up to just past the
    // busiest week.
    void caseAxisTicks_data()
    {
        QTest::addColumn<int>("most");
        for (int most : {1, 2, 3, 7, 13, 48})
            QTest::addRow("%d in a week", most) << most;
    }
    void caseAxisTicks()
    {
        QFETCH(int, most);
        QList<Case> cases(most, {code(1), "2004-05-05 10:00:00"});
        cases.append({code(1), "2004-05-12 10:00:00"});
        insert(cases);
        EpidemicCurveWindow w(m_fx->dm()->ADOConnection1);
        build(w, "5/1/2004", "6/1/2004");
        QCOMPARE(w.table().total(), most + 1);
        auto *axis = qobject_cast<QValueAxis *>(w.Chart->chart()->axes(Qt::Vertical).value(0));
        QVERIFY(axis);
        QCOMPARE(axis->objectName(), QStringLiteral("CaseAxis"));
        const QList<double> at = ticks(axis);
        QVERIFY2(at.size() >= 2 && at.size() <= 9, qPrintable(QString::number(at.size())));
        QCOMPARE(at.first(), 0.0);
        const double step = at[1] - at[0];
        const double decade = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
        const double digit = step / decade;
        QVERIFY2(std::abs(digit - 1) < 1e-9 || std::abs(digit - 2) < 1e-9 || std::abs(digit - 5) < 1e-9,
                 qPrintable(QString::number(step)));
        for (int i = 0; i < at.size(); ++i) {
            QCOMPARE(at[i], std::round(at[i]));
            QCOMPARE(at[i], i * step);
        }
        QVERIFY(at.last() >= most);
        QVERIFY(at.last() - step < most);
        QCOMPARE(axis->max(), at.last());
    }

    // The week labels are whole and apart: each one under its own week,
    // inside the bars' span, clear of its neighbours; every week has one
    // when the bars are wide, a year has several.
    void weekLabelsReadable_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("fewest");
        QTest::newRow("six weeks") << "5/1/2004"
                                   << "6/1/2004" << 6;
        QTest::newRow("a year of 53 weeks") << "1/1/2004"
                                            << "1/1/2005" << 5;
        QTest::newRow("a year of 52 weeks") << "1/1/2007"
                                            << "1/1/2008" << 5;
        QTest::newRow("three years") << "1/1/2003"
                                     << "1/1/2006" << 3;
        QTest::newRow("fourteen years") << "1/1/1995"
                                        << "1/1/2009" << 3;
    }
    void weekLabelsReadable()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, fewest);
        insert({{code(1), "2004-05-05 10:00:00"}});
        EpidemicCurveWindow w(m_fx->dm()->ADOConnection1);
        build(w, from, to);
        QChart *chart = w.Chart->chart();
        auto *axis = qobject_cast<QCategoryAxis *>(chart->axes(Qt::Horizontal).value(0));
        QVERIFY(axis);
        QCOMPARE(axis->objectName(), QStringLiteral("WeekAxis"));
        QCOMPARE(axis->labelsAngle(), 0);
        const QStringList labels = axis->categoriesLabels();
        QVERIFY2(labels.size() >= fewest, qPrintable(labels.join(u' ')));
        const QFontMetricsF metrics(axis->labelsFont());
        const QRectF plot = chart->plotArea();
        QAbstractSeries *bars = chart->series().first();
        qreal previousEnd = plot.left();
        QDate previous;
        QSet<QString> written;
        for (const QString &label : labels) {
            const qreal at = axis->endValue(label);
            QCOMPARE(at, std::round(at));
            QVERIFY(at >= 0 && at < w.table().starts.size());
            // The week's first day, the year at the first label, where it
            // changes, and where the day and month alone came before.
            const QDate day = w.table().starts[int(at)];
            const bool withYear = !previous.isValid() || previous.year() != day.year() ||
                                  written.contains(day.toString("dd.MM"));
            QCOMPARE(label, day.toString(withYear ? "dd.MM.yyyy" : "dd.MM"));
            previous = day;
            written << label;
            const qreal x = chart->mapToPosition(QPointF(at, 0), bars).x();
            const qreal half = metrics.horizontalAdvance(label) / 2;
            QVERIFY2(x - half >= previousEnd, qPrintable(label));
            QVERIFY2(x + half <= plot.right(), qPrintable(label));
            previousEnd = x + half;
        }
    }

    // A label of days is the day and month; the year is written at the first,
    // wherever it changes, and where the day and month would repeat.
    void dayLabels_data()
    {
        QTest::addColumn<QList<QDate>>("days");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("across New Year")
            << QList<QDate>{{2008, 12, 22}, {2008, 12, 29}, {2009, 1, 5}, {2009, 1, 12}}
            << QStringList{"22.12.2008", "29.12", "05.01.2009", "12.01"};
        QTest::newRow("inside a year") << QList<QDate>{{2004, 5, 3}, {2004, 5, 10}, {2004, 8, 2}}
                                       << QStringList{"03.05.2004", "10.05", "02.08"};
        QTest::newRow("a year a label") << QList<QDate>{{2004, 1, 5}, {2005, 1, 3}, {2006, 1, 2}}
                                        << QStringList{"05.01.2004", "03.01.2005", "02.01.2006"};
        QTest::newRow("a day and month again")
            << QList<QDate>{{2004, 1, 5}, {2004, 3, 1}, {2005, 1, 3}, {2005, 3, 1}, {2005, 5, 2}}
            << QStringList{"05.01.2004", "01.03", "03.01.2005", "01.03.2005", "02.05"};
        QTest::newRow("one") << QList<QDate>{{2003, 12, 29}} << QStringList{"29.12.2003"};
        QTest::newRow("none") << QList<QDate>{} << QStringList{};
    }
    void dayLabels()
    {
        QFETCH(QList<QDate>, days);
        QFETCH(QStringList, labels);
        QCOMPARE(EpidemicCurve::dayLabels(days), labels);
    }

    // The curve is a histogram, one or split: the week's cases in one bar,
    // the diagnoses stacked in it, the bars touching; each week is labelled
    // by its first day, with the year at the first label and at the new year.
    void histogramAcrossAYear_data()
    {
        QTest::addColumn<bool>("split");
        QTest::newRow("one series") << false;
        QTest::newRow("by diagnoses") << true;
    }
    void histogramAcrossAYear()
    {
        QFETCH(bool, split);
        diagnoses({"первый", "второй"});
        insert({{code(1), "2008-12-23 10:00:00"},
                {code(2), "2008-12-24 10:00:00"},
                {code(2), "2008-12-25 10:00:00"},
                {code(1), "2009-01-01 10:00:00"},
                {code(1), "2009-01-06 10:00:00"},
                {code(2), "2009-01-06 11:00:00"}});
        EpidemicCurveWindow w(m_fx->dm()->ADOConnection1);
        w.ByDiagnosesBox->setChecked(split);
        build(w, "12/15/2008", "1/25/2009");
        const auto series = w.Chart->chart()->series();
        QCOMPARE(series.size(), 1);
        QCOMPARE(series.first()->type(), QAbstractSeries::SeriesTypeStackedBar);
        auto *bars = qobject_cast<QStackedBarSeries *>(series.first());
        QVERIFY(bars);
        QCOMPARE(bars->barWidth(), 1.0);
        QCOMPARE(bars->count(), split ? 2 : 1);
        // One bar a week: what the week's sets stack up to is its cases.
        const QList<qreal> weekly{0, 3, 1, 2, 0, 0};
        for (int week = 0; week < weekly.size(); ++week) {
            qreal sum = 0;
            for (const QBarSet *set : bars->barSets())
                sum += set->at(week);
            QCOMPARE(sum, weekly[week]);
        }
        // The bars as drawn fill their weeks: as wide as a week of the plot,
        // and neighbours meet, the right edge of one the left of the next.
        QChart *chart = w.Chart->chart();
        const QRectF plot = chart->plotArea();
        const qreal week = plot.width() / weekly.size();
        QList<QRectF> drawn;
        for (QGraphicsItem *item : w.Chart->scene()->items()) {
            auto *rect = qgraphicsitem_cast<QGraphicsRectItem *>(item);
            if (!rect || !rect->isVisible())
                continue;
            const QRectF r = rect->mapToScene(rect->rect()).boundingRect();
            if (r.height() > 0 && r.width() > 0 && plot.adjusted(-1, -1, 1, 1).contains(r) &&
                r.width() < plot.width() / 2)
                drawn << r;
        }
        std::sort(drawn.begin(), drawn.end(),
                  [](const QRectF &a, const QRectF &b) { return a.left() < b.left(); });
        QVERIFY2(drawn.size() >= 3, qPrintable(QString::number(drawn.size())));
        for (const QRectF &r : std::as_const(drawn))
            QVERIFY2(std::abs(r.width() - week) < 1,
                     qPrintable(QStringLiteral("%1 of %2").arg(r.width()).arg(week)));
        const auto barOf = [&](int at) {
            const qreal x = plot.left() + (at + 0.5) * week;
            for (const QRectF &r : std::as_const(drawn))
                if (r.left() < x && x < r.right())
                    return r;
            return QRectF();
        };
        QVERIFY(!barOf(1).isNull() && !barOf(2).isNull());
        QVERIFY2(std::abs(barOf(1).right() - barOf(2).left()) < 1,
                 qPrintable(QStringLiteral("%1 %2").arg(barOf(1).right()).arg(barOf(2).left())));
        auto *axis = qobject_cast<QCategoryAxis *>(chart->axes(Qt::Horizontal).value(0));
        QVERIFY(axis);
        QCOMPARE(axis->categoriesLabels(),
                 (QStringList{"15.12.2008", "22.12", "29.12", "05.01.2009", "12.01", "19.01"}));
        for (int week = 0; week < 6; ++week)
            QCOMPARE(axis->endValue(axis->categoriesLabels()[week]), qreal(week));
        QCOMPARE(w.table().weeks.first(), QStringLiteral("2008-W51"));
        QCOMPARE(w.table().weeks.last(), QStringLiteral("2009-W04"));
    }

    // Without a case before this year the window offers the charts' period.
    void windowDefaultsWithoutCases()
    {
        EpidemicCurveWindow w(m_fx->dm()->ADOConnection1);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.StartEdit->text(), QStringLiteral("1/1/2003"));
        QCOMPARE(w.EndEdit->text(), QStringLiteral("1/1/2004"));
        QVERIFY(m_told.isEmpty());
        const auto [from, to] = EpidemicCurve::defaultPeriod(m_fx->dm()->ADOConnection1, QDate(2005, 6, 1));
        QCOMPARE(from, QDate(2003, 1, 1));
        QCOMPARE(to, QDate(2004, 1, 1));
        insert({{code(1), "2005-03-01 00:00:00"}, {code(1), "2003-03-01 00:00:00"}});
        // The current year is not full yet.
        QCOMPARE(EpidemicCurve::defaultPeriod(m_fx->dm()->ADOConnection1, QDate(2005, 6, 1)).first,
                 QDate(2003, 1, 1));
        QCOMPARE(EpidemicCurve::defaultPeriod(m_fx->dm()->ADOConnection1, QDate(2006, 1, 1)).first,
                 QDate(2005, 1, 1));
    }

    // Enter in either date builds, as «Построить» does.
    void enterInADateBuilds_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::newRow("start") << "StartEdit";
        QTest::newRow("end") << "EndEdit";
    }
    void enterInADateBuilds()
    {
        QFETCH(QString, editor);
        EpidemicCurveWindow w(m_fx->dm()->ADOConnection1);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.StartEdit->setText(QStringLiteral("12/27/2004"));
        w.EndEdit->setText(QStringLiteral("1/10/2005"));
        auto *e = w.findChild<QLineEdit *>(editor);
        QVERIFY(e);
        QTest::keyClick(e, Qt::Key_Return);
        QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join(u'\n')));
        QCOMPARE(w.table().weeks, (QStringList{"2004-W53", "2005-W01"}));
    }

    // Dates typed day first with dots build the weeks of the same dates typed
    // month first with slashes; a dotted date that does not exist is refused.
    void dottedDates_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QStringList>("weeks"); // empty: refused
        QTest::addColumn<QString>("refused");   // the date named in the message
        const QStringList turn = {"2004-W53", "2005-W01"};
        QTest::newRow("slashes") << "12/27/2004"
                                 << "1/10/2005" << turn << "";
        QTest::newRow("dots") << "27.12.2004"
                              << "10.01.2005" << turn << "";
        QTest::newRow("dots without zeros") << "27.12.2004"
                                            << "10.1.2005" << turn << "";
        QTest::newRow("dots, 31 February") << "1.1.2026"
                                           << "31.02.2026" << QStringList() << QueryRunner::EndDate;
        QTest::newRow("dots, 29 February 2025") << "29.02.2025"
                                                << "1.6.2025" << QStringList() << QueryRunner::StartDate;
    }
    void dottedDates()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QStringList, weeks);
        QFETCH(QString, refused);
        insert({{code(1), "2004-12-28 10:00:00"}, {code(1), "2005-01-05 10:00:00"}});
        EpidemicCurveWindow w(m_fx->dm()->ADOConnection1);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.StartEdit->setText(start);
        w.EndEdit->setText(end);
        QTest::mouseClick(w.BuildButton, Qt::LeftButton);
        if (refused.isEmpty()) {
            QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join(u'\n')));
            QCOMPARE(w.table().weeks, weeks);
            QCOMPARE(w.table().total(), 2);
            return;
        }
        QCOMPARE(m_told.size(), 1);
        QVERIFY2(m_told[0].startsWith(refused), qPrintable(m_told[0]));
        QVERIFY2(m_told[0].contains("ММ/ДД/ГГГГ (12/01/2026) или ДД.ММ.ГГГГ (01.12.2026)"),
                 qPrintable(m_told[0]));
        QVERIFY(w.table().weeks.isEmpty());
    }

    // «Сохранить таблицу…» proposes its file in the folder tables are saved
    // in (not wherever the program was started), and remembers the one chosen.
    void saveProposesTheSaveFolder()
    {
        EpidemicCurveWindow w(m_fx->dm()->ADOConnection1);
        build(w, QStringLiteral("12/27/2004"), QStringLiteral("1/10/2005"));
        QTemporaryDir dir;
        QStringList proposed;
        w.setSavePathQuestion([&](QWidget *, const QString &, const QString &file, const QString &) {
            proposed << file;
            return dir.filePath(QStringLiteral("кривая.csv"));
        });
        const QString folder = GridExport::saveFolder();
        QTest::mouseClick(w.SaveButton, Qt::LeftButton);
        QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join(u'\n')));
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("кривая.csv"))));
        QTest::mouseClick(w.SaveButton, Qt::LeftButton);
        QCOMPARE(proposed,
                 (QStringList{QDir(folder).filePath(QStringLiteral("эпидемическая_кривая.csv")),
                              QDir(dir.path()).filePath(QStringLiteral("эпидемическая_кривая.csv"))}));
        QVERIFY(QFileInfo(proposed.first()).isAbsolute());
    }
};

QTEST_MAIN(TestCurve)
#include "test_curve.moc"
