// The query runner and the register's query windows on the demo database,
// through the real ODBC driver and real widgets on the offscreen platform.
#include "datamodulefixture.h"
#include "dbgrid.h"
#include "errors.h"
#include "failurelog.h"
#include "guard.h"
#include "queryrunner.h"
#include "sqlmonitor.h"
#include "tform14.h"
#include "tform3.h"
#include "tform4.h"
#include "tform5.h"
#include "tform6.h"
#include "tform7.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <memory>

using namespace QueryRunner;

namespace
{

// Rows the boundary and quoting cases need, told apart by ФИО_больного.
struct Marked {
    // Goes into ФИО_больного and doubles as the row's identity. dateBounds looks rows up by it,
    // and countRows expects exactly one row named "кавычки-или", so a marker must stay unique. The
    // shared beginning "граница" matters too: the Form6 search for that word and the DELETE in
    // form3DataChangingStatement both pick their rows by it.
    const char *marker;
    const char *poisoned; // stored text, or nullptr
    // init writes this text into диагноз and часть alike, so a keyword case works on either
    // column. A nullptr is stored as NULL, which no LIKE matches, not even '%%'. That gives the
    // keyword tests a row which has to stay out of the result.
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
    {"вне-BMP",                nullptr, "Отравление \U0001F344 грибом"},
    {"без-диагноза",           nullptr, nullptr},
};
// clang-format on

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
  public:
    // The counter becomes an event filter of the widget and leaves the widget itself unchanged. A
    // scroll area such as a grid draws its cells on its viewport, so the viewport is what has to
    // be passed here, not the grid.
    explicit PaintCounter(QWidget *w) { w->installEventFilter(this); }
    int count = 0;

  protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        // The filter sees the event before the widget handles it, so this counts paint events
        // delivered, whatever the widget then draws.
        if (e->type() == QEvent::Paint)
            ++count;
        // False lets the event go on to the widget. With true the widget would not paint at all
        // and the counts would describe a grid that behaves differently from the real one.
        return false;
    }
};

} // namespace

// QtTest runs init before and cleanup after each data row, so every row starts from a freshly
// filled database and a newly opened data module. Most tests drive ADOQuery1, directly or through
// a window's button, and then compare its rows with a count taken outside of it. ADOQuery1 is
// shared by the windows, so what one window runs shows up in the grids of the others.
class TestRegister : public QObject
{
    Q_OBJECT

    std::unique_ptr<DataModuleFixture> m_fx;
    // Messages handed to the callback of the fixture's open(). They are kept apart from m_told
    // because makeModule demands that this list is empty, while many tests expect an entry in the
    // other one.
    QStringList m_reports;
    QStringList m_told; // what the error display would have shown

    // Asks the test database directly instead of going through ADOQuery1, so a test can take its
    // expected number before or after a run without replacing the result under test. A value that
    // is not a number comes out as 0.
    int count(const QString &sql) const { return m_fx->db().scalar(sql).toInt(); }

    // Static like the SQL helpers below, because the _data functions call them. QtTest calls a
    // _data function before init, when m_fx holds no fixture, so the backend has to be known
    // without one.
    static bool onPostgres() { return TestDb::chosenBackend() == TestDb::Backend::PostgreSQL; }
    // `value LIKE pattern` of the independent queries, with the meaning the
    // program's LIKE has on each backend: case folded, a backslash itself.
    static QString like(const QString &value, const QString &pattern)
    {
        // Both arguments are pieces of SQL, a column name and either a placeholder or a quoted
        // literal. The empty ESCAPE switches PostgreSQL's default backslash escape off; SQLite's
        // LIKE has none unless asked. The two-argument arg() fills both places in one pass, so
        // percent signs inside the pattern are left alone.
        return onPostgres() ? QStringLiteral("%1 ILIKE %2 ESCAPE ''").arg(value, pattern)
                            : QStringLiteral("%1 LIKE %2").arg(value, pattern);
    }
    // `needle occurs in haystack`, as plain text.
    static QString contains(const QString &haystack, const QString &needle)
    {
        // Both functions take the text first and the part second, and return a position counted
        // from 1, or 0 when the part is absent. For 'код a_b' and 'a_b' that is 5, so the row
        // counts. A NULL text gives NULL, and WHERE drops the row.
        return (onPostgres() ? QStringLiteral("strpos(%1, %2) > 0") : QStringLiteral("instr(%1, %2) > 0"))
            .arg(haystack, needle);
    }
    // The number of columns of a table.
    static QString columnCount(const QString &table)
    {
        // PostgreSQL folds unquoted names to lower case, so the table created as T is listed as
        // 't' and the name must be lowered before it is compared. The schema condition keeps a
        // table of the same name in another schema from adding its columns to the number.
        return onPostgres() ? QStringLiteral("SELECT COUNT(*) FROM information_schema.columns "
                                             "WHERE table_schema = current_schema() AND table_name = '%1'")
                                  .arg(table.toLower())
                            : QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('%1')").arg(table);
    }

    // An independent count with the pattern bound as a parameter, so none of
    // our own quoting is involved.
    int likeCount(const QString &field, const QString &keyword)
    {
        // The connection is declared before the query, so the query is destroyed first. Qt wants a
        // query gone before its connection is removed, and swapping the two lines would reverse
        // that.
        TestConnection c(m_fx->db());
        QSqlQuery q(c.db());
        // The placeholder takes the place of the quoted literal. For диагноз on PostgreSQL the
        // condition reads "диагноз ILIKE ? ESCAPE ''".
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM T WHERE ") + like(field, QStringLiteral("?")));
        // The same percent signs that KeywordStatement puts around the keyword. Wildcards inside
        // the keyword stay active: "96%" becomes "%96%%" and finds "Спирт 96 градусов" as well. An
        // empty keyword becomes "%%" and finds every value that is not NULL.
        q.addBindValue(u'%' + keyword + u'%');
        // The function returns a number, so QVERIFY, which leaves through a bare return, cannot be
        // used here. qFatal ends the whole run rather than let a wrong expected number pass as a
        // result.
        if (!q.exec() || !q.next())
            qFatal("independent count failed");
        return q.value(0).toInt();
    }

    // Rows holding the keyword as plain text, case folded, without LIKE.
    int containsCount(const QString &field, const QString &keyword)
    {
        TestConnection c(m_fx->db());
        QSqlQuery q(c.db());
        // Differs from likeCount in that % and _ are ordinary characters here. For "a_b" likeCount
        // finds both "код a_b" and "код axb", this one just the first. Where the two agree, the
        // keyword had no wildcard effect.
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM T WHERE ") +
                  contains(QStringLiteral("lower(%1)").arg(field), QStringLiteral("lower(?)")));
        // Bound as typed, without percent signs around it, since the search for a part is done by
        // the function and not by a pattern.
        q.addBindValue(keyword);
        if (!q.exec() || !q.next())
            qFatal("independent count failed");
        return q.value(0).toInt();
    }

    // Every value of the register, row by row in key order, read plainly on
    // a connection of its own: what no search may change.
    QStringList registerRows() const
    {
        TestConnection c(m_fx->db());
        QSqlQuery q(c.db());
        // The rows are read once from first to last, so the driver need not keep them for going
        // back.
        q.setForwardOnly(true);
        // Without a fixed order two reads of unchanged data could list the rows differently, and
        // the tests that compare the lists before and after would fail for no reason.
        if (!q.exec(QStringLiteral("SELECT * FROM T ORDER BY Код_записи")))
            qFatal("cannot read the register");
        QStringList rows;
        while (q.next()) {
            QStringList values;
            // NULL gets a text of its own, because toString() would turn it into an empty string.
            // A value changed from NULL to '' would then go unnoticed in the comparison.
            for (int i = 0; i < q.record().count(); ++i)
                values << (q.isNull(i) ? QStringLiteral("<NULL>") : q.value(i).toString());
            rows << values.join(u'|');
        }
        return rows;
    }

    // The data module on the current database, with every error that the
    // user would see collected instead of shown.
    void makeModule()
    {
        // Both lists are emptied here and not between the steps of a test, so m_told adds up
        // within one test. That is why tests still expect a size of 1 after a later good run: the
        // old message is there and no new one has joined it.
        m_reports.clear();
        m_told.clear();
        // Set up before the module opens, so that a failure reported during opening is collected
        // in m_told as well.
        recordFailuresIn(m_told);
        m_fx->open([this](const QString &m) { m_reports << m; });
        QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join(u'\n')));
    }

    // Builds a window by its object name on the current data module. The result is typed as
    // QWidget, so tests reach the controls through findChild by name, or cast when they need
    // members. A window works on the module that m_fx owns, so it has to be gone before the
    // fixture is; as a local of the test it is destroyed before cleanup.
    std::unique_ptr<QWidget> makeForm(const QString &name)
    {
        TDataModule2 *dm = m_fx->dm();
        if (name == "Form3")
            return std::make_unique<TForm3>(dm);
        if (name == "Form4")
            return std::make_unique<TForm4>(dm);
        if (name == "Form5")
            return std::make_unique<TForm5>(dm);
        if (name == "Form6")
            return std::make_unique<TForm6>(dm);
        if (name == "Form7")
            return std::make_unique<TForm7>(dm);
        if (name == "Form14")
            return std::make_unique<TForm14>(dm);
        // qFatal does not return, so the function needs no return value after it. A misspelt name
        // in a data row stops the run at once and says which name it was.
        qFatal("no window %s", qPrintable(name));
    }

    // The control's rectangle in the coordinates of the window. A control's own geometry is
    // relative to its parent, so two controls in different containers could not be compared
    // without this mapping.
    static QRect rectOf(QWidget *window, const QString &name)
    {
        QWidget *c = window->findChild<QWidget *>(name);
        if (!c)
            qFatal("no control %s", qPrintable(name));
        return QRect(c->mapTo(window, QPoint(0, 0)), c->size());
    }

    // Types any text, Cyrillic included, key by key (keyClicks takes Latin-1 only).
    static void typeInto(QWidget *w, const QString &text)
    {
        // Key_unknown carries no command, so the widget just inserts the text that comes with the
        // event. The text goes in at the cursor, next to what is already there, which is why
        // callers clear the field or select everything first.
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    // Whether the label's text is drawn in red.
    static bool hasRedText(QLabel *label)
    {
        // grab() renders the label as it would appear, so the test sees the colour really drawn,
        // whether it comes from a palette, a style sheet or markup in the text.
        const QImage img = label->grab().toImage();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                // Pure red (255, 0, 0) passes, while black fails on the red part and white on the
                // green. The margins leave room for the softened edges of letters. One matching
                // pixel is enough, since thin letters may have few pixels of full colour.
                if (c.red() > 150 && c.green() < 90 && c.blue() < 90)
                    return true;
            }
        return false;
    }

    // The ФИО_больного values of the whole result in row order. The demo rows contribute their own
    // names too, so callers ask whether a marker is in the list and do not compare the list as a
    // whole.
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
        // A new fixture for every data row, so whatever a test deletes, renames or inserts is gone
        // for the next one.
        m_fx = std::make_unique<DataModuleFixture>(TestDb::Fill::Demo);
        TestConnection c(m_fx->db());
        QSqlQuery q(c.db());
        // The two last columns receive the same text, the marked row's diagnosis. The key
        // Код_записи is not given and is left to the database.
        q.prepare(QStringLiteral(
            "INSERT INTO T (ФИО_больного, дата_отравления, диагноз, часть) VALUES (?, ?, ?, ?)"));
        for (const Marked &m : kMarked) {
            // The values are added in the order of the placeholders. Running the query starts the
            // positions over, so the one prepared statement serves all marked rows.
            q.addBindValue(QString::fromUtf8(m.marker));
            // A QVariant built from just the type is null but still known to be text, so the
            // driver stores NULL. A QString made from nullptr would risk being stored as an empty
            // text instead, and an empty text does match '%%'.
            q.addBindValue(m.poisoned ? QVariant(QString::fromUtf8(m.poisoned))
                                      : QVariant(QMetaType(QMetaType::QString)));
            q.addBindValue(m.diagnosis ? QVariant(QString::fromUtf8(m.diagnosis))
                                       : QVariant(QMetaType(QMetaType::QString)));
            q.addBindValue(m.diagnosis ? QVariant(QString::fromUtf8(m.diagnosis))
                                       : QVariant(QMetaType(QMetaType::QString)));
            QVERIFY(q.exec());
        }
        // Comes after the inserts, because the module already holds a result once it is open.
        // sharedResultAcrossWindows expects the marked rows with a date in that first result.
        makeModule();
    }
    void cleanup()
    {
        // Guard is given an empty value before the fixture goes, so nothing set up for this test
        // outlives it. QtTest also calls cleanup after a test that failed halfway.
        Guard::install({});
        m_fx.reset();
    }

    // ---- the statement templates

    void templates_data()
    {
        // The statements are built while the table is filled, before any database is opened for
        // the test. That works because the templates are plain text functions which need no data
        // module.
        QTest::addColumn<QString>("built");
        QTest::addColumn<QString>("expected");
        QTest::newRow("poisoning") << PoisoningDateRangeStatement("1/12/1977", "1/12/2004")
                                   << "SELECT * FROM T WHERE (((T.дата_отравления)>#1/12/1977#)) AND "
                                      "(((T.дата_отравления)<#1/12/2004#));";
        QTest::newRow("acts") << ActsDateRangeStatement("1/1/2000", "1/1/2004")
                              << "SELECT * FROM акты WHERE (((акты.дата)>#1/1/2000#)) AND "
                                 "(((акты.дата)<#1/1/2004#));";
        // The date is written from its parsed parts and not copied from the typed text: "
        // 01/02/2004" loses its blank and zeros and becomes #1/2/2004#.
        QTest::newRow("leading zeros and blanks normalised")
            << PoisoningDateRangeStatement(" 01/02/2004", "12/31/2004 ")
            << "SELECT * FROM T WHERE (((T.дата_отравления)>#1/2/2004#)) AND "
               "(((T.дата_отравления)<#12/31/2004#));";
        QTest::newRow("keyword") << KeywordStatement("диагноз", "алкоголь")
                                 << "SELECT * FROM T WHERE (((T.диагноз) LIKE '%алкоголь%'));";
        // An apostrophe is doubled so that it stays inside the literal: О'Нил becomes О''Нил.
        // Blanks, percent signs, underscores and backslashes go in as typed, and the blanks are
        // not trimmed as they are for dates.
        QTest::newRow("keyword quotes doubled only") << KeywordStatement("ФИО_больного", " О'Нил %_\\ ")
                                                     << "SELECT * FROM T WHERE (((T.ФИО_больного) LIKE "
                                                        "'% О''Нил %_\\ %'));";
        // An empty keyword is no error. It gives '%%', which selects every row whose field is not
        // NULL.
        QTest::newRow("keyword empty")
            << KeywordStatement("часть", "") << "SELECT * FROM T WHERE (((T.часть) LIKE '%%'));";
    }
    void templates()
    {
        QFETCH(QString, built);
        QFETCH(QString, expected);
        QCOMPARE(built, expected);
        // The template is one line, so a monitor shows it as one line and the text read back from
        // the monitor has no line breaks to differ in.
        QVERIFY(!built.contains(u'\n'));
    }

    // ADOQuery4 already has its text when the module is open. Building the same period from the
    // template and comparing the whole text makes any change of bracket, blank or date form on one
    // side show up here.
    void templateFollowsInitialStatement()
    {
        // The chart query starts with the same template text (plus its trailing blank).
        QCOMPARE(PoisoningDateRangeStatement("1/1/2003", "1/1/2004") + u' ',
                 m_fx->dm()->ADOQuery4->sqlText());
    }

    // ---- typed dates

    void dates_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date"); // invalid: refused
        // With slashes the first number is the month, so 13 is refused. It is not tried the other
        // way round as 13 January.
        QTest::newRow("month 13") << "13/01/2004" << QDate();
        QTest::newRow("30 February") << "2/30/2004" << QDate();
        QTest::newRow("29 February leap") << "2/29/2004" << QDate(2004, 2, 29);
        // 1900 can be divided by 100 but not by 400, so it was no leap year and had no 29
        // February. 2000 can be divided by 400 and had one. The two rows together pin the century
        // rule in both directions.
        QTest::newRow("29 February 1900") << "2/29/1900" << QDate();
        QTest::newRow("29 February 2000") << "2/29/2000" << QDate(2000, 2, 29);
        // The row that fixes the reading of an ambiguous date: month 1, day 12. Read day first it
        // would be 1 December, which is just as valid, so nothing but the result can show the
        // mistake.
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
        // A year takes exactly four digits. "04" is refused instead of being completed to some
        // century, and the next row shows the same for five digits.
        QTest::newRow("two-digit year") << "1/12/04" << QDate();
        QTest::newRow("five-digit year") << "1/12/20040" << QDate();
        QTest::newRow("dashes") << "1-12-2004" << QDate();
        // With dots the day comes first, so this is the same 12 January 2004 as "1/12/2004" above.
        // The separator alone decides the order.
        QTest::newRow("dots, day first") << "12.01.2004" << QDate(2004, 1, 12);
        QTest::newRow("dots, 1 December") << "01.12.2026" << QDate(2026, 12, 1);
        QTest::newRow("dots, no leading zeros") << "1.2.2026" << QDate(2026, 2, 1);
        QTest::newRow("dots, blanks around") << " 31.12.2025 " << QDate(2025, 12, 31);
        QTest::newRow("dots, 31 February") << "31.02.2026" << QDate();
        QTest::newRow("dots, 29 February 2025") << "29.02.2025" << QDate();
        QTest::newRow("dots, 29 February 2024") << "29.02.2024" << QDate(2024, 2, 29);
        QTest::newRow("dots, 31 April") << "31.04.2026" << QDate();
        // Day 12, month 13. The numbers would make a date if they were swapped, but the order set
        // by the dots is kept and the text is refused.
        QTest::newRow("dots, month 13") << "12.13.2026" << QDate();
        QTest::newRow("dots, day 0") << "0.12.2026" << QDate();
        QTest::newRow("dots, year 0") << "1.1.0000" << QDate();
        QTest::newRow("dots, two-digit year") << "01.12.26" << QDate();
        QTest::newRow("dots, trailing dot") << "01.12.2026." << QDate();
        // Both separators must be the same, because a mixed text would leave open which order
        // applies.
        QTest::newRow("slash then dot") << "12/01.2026" << QDate();
        QTest::newRow("dot then slash") << "01.12/2026" << QDate();
        QTest::newRow("time of day") << "1/12/2004 10:30" << QDate();
        QTest::newRow("three-digit day") << "1/012/2004" << QDate();
        // Blanks are dropped at the two ends of the text, not between the numbers.
        QTest::newRow("blank inside") << "1/ 12/2004" << QDate();
        QTest::newRow("letters") << "янв/12/2004" << QDate();
        // These characters are digits to Unicode, and QChar::isDigit would accept them. Only 0 to
        // 9 count in a typed date.
        QTest::newRow("other digits") << QString::fromUtf8("١/١٢/٢٠٠٤") << QDate();
        QTest::newRow("literal signs") << "#1/12/2004#" << QDate();
        QTest::newRow("injection") << "1/12/2004#)) OR ((1=1" << QDate();
    }
    void dates()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        // The same text is parsed once as the start and once as the end, so the result cannot
        // depend on which field it came from, while the message must name the right one.
        for (const QString &which : {StartDate, EndDate}) {
            try {
                const QDate got = parseTypedDate(which, typed);
                // Reached when nothing was thrown. For a row that expects a refusal this line
                // fails and shows the date that was read by mistake.
                QVERIFY2(date.isValid(),
                         qPrintable(QStringLiteral("accepted as %1").arg(got.toString(Qt::ISODate))));
                QCOMPARE(got, date);
            } catch (const InvalidDateError &e) {
                QVERIFY2(!date.isValid(), qPrintable(e.message()));
                QCOMPARE(e.which(), which);
                QCOMPARE(e.typed(), typed);
                QVERIFY(e.message().startsWith(which));
                // For an empty or blank text there is nothing worth quoting, so the message has to
                // contain the typed text in the other cases only.
                if (!typed.trimmed().isEmpty())
                    QVERIFY(e.message().contains(typed));
                // Both forms, each with the same example date.
                QVERIFY2(e.message().contains(QStringLiteral("ММ/ДД/ГГГГ (12/01/2026)")),
                         qPrintable(e.message()));
                QVERIFY2(e.message().contains(QStringLiteral("ДД.ММ.ГГГГ (01.12.2026)")),
                         qPrintable(e.message()));
            }
        }
        // The templates name the date that failed, start checked first.
        const QString good = QStringLiteral("1/1/2000");
        // The other date is a good one in both rounds, so a refusal can come from the typed text
        // alone. The first round puts it at the start of the poisoning statement, the second at
        // the end of the acts statement, which covers both templates and both positions.
        for (const bool asStart : {true, false}) {
            try {
                const QString s =
                    asStart ? PoisoningDateRangeStatement(typed, good) : ActsDateRangeStatement(good, typed);
                QVERIFY(date.isValid());
                // dateLiteral writes the date as the statement carries it, for example #1/12/2004#
                // for 12 January 2004.
                QVERIFY(s.contains(dateLiteral(date)));
            } catch (const InvalidDateError &e) {
                QVERIFY(!date.isValid());
                QCOMPARE(e.which(), asStart ? StartDate : EndDate);
            }
        }
    }

    void dateReasons_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("reason");
        // For February the reason names the year, because the number of days depends on it. The
        // April row below has no year in its reason.
        QTest::newRow("dots, 31 February") << "31.02.2026"
                                           << "в феврале 2026 года 28 дней";
        QTest::newRow("dots, 29 February 2025") << "29.02.2025"
                                                << "в феврале 2025 года 28 дней";
        QTest::newRow("dots, 31 April") << "31.04.2026"
                                        << "в апреле 30 дней";
        // The month stands second here and first in the slash row below, yet both reasons say that
        // there is no month 13. The words in brackets remind the user of the order that belongs to
        // the separator just typed.
        QTest::newRow("dots, month and day swapped")
            << "12.13.2026"
            << "месяца 13 нет (через точку сначала пишется день, потом месяц)";
        QTest::newRow("slashes, month and day swapped")
            << "13/12/2026"
            << "месяца 13 нет (через косую черту сначала пишется месяц, потом день)";
        QTest::newRow("slashes, 30 February") << "2/30/2026"
                                              << "в феврале 2026 года 28 дней";
        QTest::newRow("mixed separators") << "01.12/2026"
                                          << "ожидаются три числа через косую черту или через точку";
    }
    void dateReasons()
    {
        QFETCH(QString, typed);
        QFETCH(QString, reason);
        try {
            parseTypedDate(EndDate, typed);
            // Reached if the date was accepted. Without it such a row would pass, since all the
            // comparisons are in the catch block.
            QFAIL("the date was accepted");
        } catch (const InvalidDateError &e) {
            // The message is compared as a whole: the field's name, the typed text in quotation
            // marks, the reason, and then both accepted forms with their examples. A change to the
            // wording anywhere in it has to be made here too.
            QCOMPARE(e.message(), EndDate + QStringLiteral(" «") + typed + QStringLiteral("» не принята: ") +
                                      reason +
                                      QStringLiteral(". Дата вводится как ММ/ДД/ГГГГ (12/01/2026) или "
                                                     "ДД.ММ.ГГГГ (01.12.2026)"));
        }
    }

    // A date typed either way builds the one statement, month first.
    void bothFormsBuildOneStatement_data()
    {
        QTest::addColumn<QString>("slashStart");
        QTest::addColumn<QString>("slashEnd");
        QTest::addColumn<QString>("dotStart");
        QTest::addColumn<QString>("dotEnd");
        QTest::addColumn<QString>("literals"); // as the statement writes them
        QTest::newRow("1 December 2026") << "12/01/2026"
                                         << "12/31/2026"
                                         << "01.12.2026"
                                         << "31.12.2026"
                                         << "#12/1/2026# #12/31/2026#";
        QTest::newRow("January 2004") << "1/12/2004"
                                      << "2/1/2004"
                                      << "12.01.2004"
                                      << "1.2.2004"
                                      << "#1/12/2004# #2/1/2004#";
        // The fourth text has slashes although its column is the one for dots. Each date of a
        // period chooses its form for itself, so "12.1.1977" together with "1/12/2004" builds
        // #1/12/1977# and #1/12/2004#.
        QTest::newRow("mixed in one period") << "1/12/1977"
                                             << "1/12/2004"
                                             << "12.1.1977"
                                             << "1/12/2004"
                                             << "#1/12/1977# #1/12/2004#";
    }
    void bothFormsBuildOneStatement()
    {
        QFETCH(QString, slashStart);
        QFETCH(QString, slashEnd);
        QFETCH(QString, dotStart);
        QFETCH(QString, dotEnd);
        QFETCH(QString, literals);
        // The column holds two literals with one blank between them, so the split gives lit[0] for
        // the start and lit[1] for the end.
        const QStringList lit = literals.split(u' ');
        QCOMPARE(PoisoningDateRangeStatement(dotStart, dotEnd),
                 PoisoningDateRangeStatement(slashStart, slashEnd));
        QCOMPARE(ActsDateRangeStatement(dotStart, dotEnd), ActsDateRangeStatement(slashStart, slashEnd));
        // The comparisons above would also hold if both forms were read wrongly in the same way.
        // This one pins the text itself: "01.12.2026" must come out as #12/1/2026#.
        QCOMPARE(
            PoisoningDateRangeStatement(dotStart, dotEnd),
            QStringLiteral("SELECT * FROM T WHERE (((T.дата_отравления)>%1)) AND (((T.дата_отравления)<%2));")
                .arg(lit[0], lit[1]));

        // The windows' monitors, and what ran, agree too.
        for (const char *name : {"Form5", "Form14"}) {
            std::unique_ptr<QWidget> w = makeForm(name);
            w->show();
            auto *edit1 = w->findChild<QLineEdit *>("Edit1");
            auto *edit2 = w->findChild<QLineEdit *>("Edit2");
            auto *memo = w->findChild<QPlainTextEdit *>("Memo1");
            auto *button = w->findChild<QPushButton *>("Button1");
            QStringList monitors;
            QList<int> rows;
            // Two rounds in the same window, first with slashes and then with dots. monitors and
            // rows gather one entry per round, and the entries are compared after the loop.
            for (const auto &[start, end] : {std::pair(slashStart, slashEnd), std::pair(dotStart, dotEnd)}) {
                // The monitor gets a neutral text before each round. Otherwise the statement left
                // by the first click would be there for the second round even if that click did
                // nothing.
                memo->setPlainText(QStringLiteral("SQL монитор"));
                edit1->clear();
                typeInto(edit1, start);
                edit2->clear();
                typeInto(edit2, end);
                QTest::mouseClick(button, Qt::LeftButton);
                QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join(u'\n')));
                monitors << memo->toPlainText();
                // The statement held by the query must be the very text on display, so the monitor
                // shows what ran and not something similar to it.
                QCOMPARE(m_fx->dm()->ADOQuery1->sqlText(), monitors.last());
                rows << m_fx->dm()->ADOQuery1->recordCount();
            }
            QCOMPARE(monitors[1], monitors[0]);
            QCOMPARE(monitors[0], PoisoningDateRangeStatement(slashStart, slashEnd));
            QCOMPARE(rows[1], rows[0]);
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
        // Two bad dates give one refusal, and it names the start, because the start is checked
        // first.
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
        // Puts a known good result and monitor text in place, so that "nothing changed" can be
        // compared with something.
        RunThroughMonitor(&memo, m_fx->dm()->ADOQuery1, before);
        // A run leaves the result on its first row. Stepping forward first means that a hidden
        // second run would show in currentIndex when the result has another row to stand on.
        m_fx->dm()->ADOQuery1->next();
        const int rows = m_fx->dm()->ADOQuery1->recordCount();
        const int at = m_fx->dm()->ADOQuery1->currentIndex();
        try {
            // The statement is an argument, so it is built before RunThroughMonitor is entered.
            // The exception leaves from the template, and neither the monitor nor the query has
            // been touched by then. A caller that built the statement after changing the monitor
            // would lose this.
            RunThroughMonitor(&memo, m_fx->dm()->ADOQuery1, PoisoningDateRangeStatement(start, end));
            QFAIL("the date was accepted");
        } catch (const InvalidDateError &e) {
            QCOMPARE(e.which(), which);
        }
        QCOMPARE(memo.toPlainText(), before);
        QVERIFY(m_fx->dm()->ADOQuery1->isActive());
        QCOMPARE(m_fx->dm()->ADOQuery1->sqlText(), before);
        QCOMPARE(m_fx->dm()->ADOQuery1->recordCount(), rows);
        QCOMPARE(m_fx->dm()->ADOQuery1->currentIndex(), at);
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
        // Both bounds are strict. The row of 12 January at midnight equals the start and is left
        // out, the one at 10:30 is in. 31 January 23:59 is in, and 1 February 00:00 equals the end
        // and is out. So a typed end date does not include its own day.
        QTest::newRow("January") << "1/12/2004"
                                 << "2/1/2004"
                                 << "2004-01-12 00:00:00"
                                 << "2004-02-01 00:00:00"
                                 << QStringList{"граница-начало-утро", "граница-внутри",
                                                "граница-конец-вечер"}
                                 << QStringList{"граница-начало-полночь", "граница-конец-полночь",
                                                "граница-конец-утро", "декабрь-первое"};
        // The row of 12 January at midnight, left out above, is in once the start is a day
        // earlier. Read day first, "1/11" would be 1 November and "1/13" no date at all, and the
        // January rows could not appear.
        QTest::newRow("month first, never day first")
            << "1/11/2004"
            << "1/13/2004"
            << "2004-01-11 00:00:00"
            << "2004-01-13 00:00:00" << QStringList{"граница-начало-полночь", "граница-начало-утро"}
            << QStringList{"декабрь-первое"};
        // To take in all of 1 February the end has to be typed as 2/2. Then the rows at 00:00 and
        // 08:00 of that day are both below the bound.
        QTest::newRow("end next day keeps the morning")
            << "1/31/2004"
            << "2/2/2004"
            << "2004-01-31 00:00:00"
            << "2004-02-02 00:00:00"
            << QStringList{"граница-конец-вечер", "граница-конец-полночь", "граница-конец-утро"}
            << QStringList{};
        // Nothing is later than and earlier than the same moment, so the result is empty, even for
        // the row that lies exactly on it.
        QTest::newRow("equal bounds") << "1/12/2004"
                                      << "1/12/2004"
                                      << "2004-01-12 00:00:00"
                                      << "2004-01-12 00:00:00" << QStringList{}
                                      << QStringList{"граница-начало-полночь", "граница-начало-утро"};
        // A period typed the wrong way round is not swapped and not refused. The statement runs
        // and finds nothing.
        QTest::newRow("start after end")
            << "2/1/2004"
            << "1/12/2004"
            << "2004-02-01 00:00:00"
            << "2004-01-12 00:00:00" << QStringList{} << QStringList{"граница-внутри"};
        // The row without a diagnosis has no date either. A comparison with NULL is not true, so
        // such a row is missing from every period, however wide. The other excluded row lies 10
        // hours and 30 minutes after the end.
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
        RunThroughMonitor(&memo, m_fx->dm()->ADOQuery1, statement);
        Dataset *q = m_fx->dm()->ADOQuery1;
        QCOMPARE(memo.toPlainText(), statement);
        QCOMPARE(q->sql(), QStringList{statement});
        // The expected number comes from the stored form of the bounds, year first. It passes
        // neither the templates nor the #month/day/year# form, so a mistake in reading those
        // cannot cancel itself out.
        QCOMPARE(q->recordCount(), count(QStringLiteral("SELECT COUNT(*) FROM T WHERE дата_отравления > '%1' "
                                                        "AND дата_отравления < '%2'")
                                             .arg(from, to)));
        // An empty result has no current row, which the dataset reports as -1. Any other result
        // starts at row 0 after a run.
        QCOMPARE(q->currentIndex(), q->isEmpty() ? -1 : 0);
        // The equal counts say how many rows came, and the markers say which ones. A result that
        // dropped one boundary row and took in another would pass the count and fail here.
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
        // In the statement this becomes '%''%', a literal with one apostrophe between the percent
        // signs. Without the doubling the literal would end early.
        QTest::newRow("apostrophe alone") << "ФИО_больного"
                                          << "'" << true;
        // Each apostrophe is doubled by itself, giving four in the statement, which stand for two
        // next to each other. It must not be taken for a text that is already doubled.
        QTest::newRow("two apostrophes") << "ФИО_больного"
                                         << "''" << true;
        QTest::newRow("or injection") << "диагноз"
                                      << "' OR '1'='1" << true;
        QTest::newRow("delete injection") << "диагноз"
                                          << "'; DELETE FROM T; --" << true;
        // The backslash is an ordinary character. If a backend took it as an escape, the pattern
        // '%\%' would look for a percent sign at the end of the text instead.
        QTest::newRow("backslash") << "диагноз"
                                   << "\\" << true;
        QTest::newRow("backslash before quote") << "диагноз"
                                                << "\\'" << true;
        // The statement carries its dates between # signs, but this one stands inside a quoted
        // text. The apostrophe in front of it is there to tempt a simple search for the end of the
        // literal. The row "см. акт x'#1/12/2004#y" must still be found as written.
        QTest::newRow("date sign inside") << "диагноз"
                                          << "'#1/12/2004#" << true;
        QTest::newRow("comment start") << "диагноз"
                                       << "/*" << true;
        // The typed percent sign acts as a wildcard, so "Спирт 96 градусов" is found along with
        // "Спирт 96% технический". The rows with false skip the comparison with the plain text
        // search.
        QTest::newRow("percent") << "диагноз"
                                 << "96%" << false;
        QTest::newRow("percent alone") << "диагноз"
                                       << "%" << false;
        // The underscore stands for any one character, so both "код a_b" and "код axb" are found.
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
        // Taken before the run and compared again at the end, so a keyword holding a DELETE is
        // shown to have stayed plain text.
        const int total = count("SELECT COUNT(*) FROM T");
        QPlainTextEdit memo;
        const QString statement = KeywordStatement(field, keyword);
        RunThroughMonitor(&memo, m_fx->dm()->ADOQuery1, statement);
        Dataset *q = m_fx->dm()->ADOQuery1;
        // Read through monitorText and not toPlainText, because Qt's toPlainText gives a no-break
        // space back as an ordinary blank. The comparison would then be with a changed text.
        QCOMPARE(QueryRunner::monitorText(&memo), statement);
        QCOMPARE(q->sql(), QStringList{statement});
        QVERIFY(q->isActive());

        const int expected = likeCount(field, keyword);
        QCOMPARE(q->recordCount(), expected);
        if (literal) {
            // Two ways of counting that share no pattern must agree when the keyword has no
            // wildcard. After that the found rows themselves are checked, so the right number of
            // wrong rows would not pass.
            QCOMPARE(expected, containsCount(field, keyword));
            const int f = q->requireField(field);
            for (int i = 0; i < q->recordCount(); ++i)
                QVERIFY(q->rowValue(i, f).toString().contains(keyword, Qt::CaseInsensitive));
        }
        // COUNT of a column skips NULL. An empty keyword and a lone percent sign both mean "any
        // value", so the number of filled fields is the expected result, not the number of rows.
        if (keyword.isEmpty() || keyword == "%")
            QCOMPARE(expected, count(QStringLiteral("SELECT COUNT(%1) FROM T").arg(field)));
        QVERIFY(expected < total); // some row is always left out: at least the one without a diagnosis
        QCOMPARE(count("SELECT COUNT(*) FROM T"), total);
    }

    // Guards the test data. If the demo rows changed so that two keyword cases found the same
    // rows, those cases would go on passing without proving anything, and this test fails instead.
    void keywordCasesAreDistinct()
    {
        // The data behind the keyword cases really tells right from wrong.
        QVERIFY(likeCount("диагноз", " алкоголь") < likeCount("диагноз", "алкоголь"));
        QVERIFY(likeCount("диагноз", " алкоголь") > 0);
        QVERIFY(likeCount("диагноз", "' OR '1'='1") == 1);
        // LIKE finds "код a_b" and "код axb", the plain search just the first. The difference of
        // one row is what shows the underscore working as a wildcard.
        QVERIFY(likeCount("диагноз", "a_b") == 2 && containsCount("диагноз", "a_b") == 1);
        QVERIFY(likeCount("диагноз", "96%") > containsCount("диагноз", "96%"));
        // None of the markers holds an apostrophe, so these rows are names from the demo data.
        QVERIFY(containsCount("ФИО_больного", "'") >= 3);
    }

    void monitorShowsExactlyWhatRuns_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<bool>("runs");
        // Has to survive the way through the monitor unchanged and match as it is, although it
        // looks like a blank on the screen.
        QTest::newRow("no-break space") << QString::fromUtf8("Д'Артаньян\u00a0Пётр") << true;
        QTest::newRow("tab") << "\t" << true;
        // The monitor shows it as a line break and hands it over as one.
        QTest::newRow("line separator") << QString(QChar::LineSeparator) << false;
        QTest::newRow("carriage return") << "a\rb" << false;
        // The text is put together from parts because a C string ends at its first zero byte, and
        // "a\0b" passed as a literal would arrive as "a".
        QTest::newRow("nul") << QString("a") + QChar(0) + "b" << false;
        QTest::newRow("paragraph mark") << QString(QChar::ParagraphSeparator) << false;
    }
    void monitorShowsExactlyWhatRuns()
    {
        QFETCH(QString, keyword);
        QFETCH(bool, runs);
        QPlainTextEdit memo;
        // A text that no statement equals, so the refused rows can show that the monitor was left
        // alone.
        memo.setPlainText("SQL- монитор");
        const QString statement = KeywordStatement("ФИО_больного", keyword);
        bool failed = false;
        try {
            RunThroughMonitor(&memo, m_fx->dm()->ADOQuery1, statement);
        } catch (const TbError &) {
            failed = true;
        }
        // Whether the run failed is noted first and judged afterwards, so a row fails both when a
        // refused keyword runs and when an allowed one is refused.
        QCOMPARE(failed, !runs);
        if (runs) {
            QCOMPARE(QueryRunner::monitorText(&memo), statement);
            QCOMPARE(m_fx->dm()->ADOQuery1->sqlText(), statement);
            QCOMPARE(m_fx->dm()->ADOQuery1->recordCount(), likeCount("ФИО_больного", keyword));
        } else {
            QCOMPARE(memo.toPlainText(), QString("SQL- монитор"));
            QVERIFY(m_fx->dm()->ADOQuery1->isActive());
            // The statement the module starts with has three items, while a run leaves one. Three
            // items therefore mean that the refusal came before the query was given anything.
            QCOMPARE(m_fx->dm()->ADOQuery1->sql().size(), 3);
        }
    }

    // Every monitor breaks its lines with plain line breaks: Shift+Enter as
    // Enter does, and a pasted line separator is handed over as a line break.
    void monitorLineBreaksArePlain_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("how");
        // Six windows times three ways of entering a break make 18 rows, named like "Form3,
        // Shift+Return".
        for (const char *form : {"Form3", "Form4", "Form5", "Form6", "Form7", "Form14"})
            for (const char *how : {"Shift+Return", "Shift+Enter", "pasted"})
                QTest::addRow("%s, %s", form, how) << QString(form) << QString(how);
    }
    void monitorLineBreaksArePlain()
    {
        QFETCH(QString, form);
        QFETCH(QString, how);
        std::unique_ptr<QWidget> w = makeForm(form);
        w->show();
        // Key presses for editing and pasting need the window to be active and the monitor to have
        // the focus, and activation may take a moment, hence the wait.
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        auto *memo = w->findChild<SqlMonitor *>("Memo1");
        QVERIFY(memo);
        memo->setFocus();
        // With everything selected, the first typed character replaces the text the window starts
        // with.
        memo->selectAll();
        typeInto(memo, "SELECT adres.*");
        if (how == "pasted") {
            // The clipboard holds nothing but the separator, so the paste stands exactly where the
            // line break belongs. Ctrl+V takes the same path as a user's paste.
            QGuiApplication::clipboard()->setText(QString(QChar::LineSeparator));
            QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
        } else if (how == "Shift+Return") {
            QTest::keyClick(memo, Qt::Key_Return, Qt::ShiftModifier);
        } else {
            // Key_Enter is the key on the number pad and differs from Key_Return, so it is sent
            // with the keypad modifier and tested as a row of its own. By default a Qt text edit
            // inserts a line separator for Shift with either key.
            QTest::keyClick(memo, Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier);
        }
        typeInto(memo, "FROM adres");
        const QString statement = "SELECT adres.*\nFROM adres";
        QCOMPARE(monitorText(memo), statement);
        // A line separator would keep both lines in one block of the document. Two blocks show
        // that a real line break was made, which the text alone might hide.
        if (how != "pasted")
            QCOMPARE(memo->document()->blockCount(), 2); // a line break like Enter's
        // The extended query is the one window here that runs its monitor's own lines; the search
        // windows put their own statement in first. So the typed text is carried through to the
        // database for Form3 alone.
        if (auto *f3 = qobject_cast<TForm3 *>(w.get())) {
            QTest::mouseClick(f3->Button1, Qt::LeftButton);
            QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join(u'\n')));
            QCOMPARE(m_fx->dm()->ADOQuery1->sql(), QStringList{statement});
            QCOMPARE(f3->Edit1->text(), QString::number(count("SELECT COUNT(*) FROM adres")));
        }
    }

    void controlCharacterMessageNamesEveryRefusedCharacter()
    {
        // The characters the monitor cannot show as they are, found through
        // the monitor itself, and the NUL at which the driver cuts a text.
        QPlainTextEdit probe;
        QFont font = probe.font();
        font.setStyleStrategy(QFont::NoFontMerging); // no font hunt for 65 000 glyphs
        probe.setFont(font);
        // Puts a text into a plain text edit and reads it back the way the runner does. A
        // difference means that the monitor would show or hand over something else than was given.
        auto shownAsIs = [&probe](const QString &text) {
            probe.setPlainText(text);
            return QueryRunner::monitorText(&probe) == text;
        };
        // NUL is entered by hand and left out of the search below, since it is refused on account
        // of the driver and not of the display.
        QList<char16_t> refused{0};
        // Goes through the Basic Multilingual Plane in 256 blocks of 256 characters. A block that
        // comes back unchanged is done with one check, and only a block that differs is searched
        // character by character.
        for (char32_t base = 0; base < 0x10000; base += 256) {
            QString block;
            // The first block starts at 1 to leave out NUL. Surrogates are skipped because half a
            // pair is no character; the eight blocks from D800 to DFFF are empty for that reason
            // and pass at once.
            for (char32_t c = std::max<char32_t>(base, 1); c < base + 256; ++c)
                if (!QChar::isSurrogate(c))
                    block += QChar(char16_t(c));
            if (shownAsIs(block))
                continue;
            // The character is placed between two letters, so that it is judged inside a text and
            // not at its start or end.
            for (const QChar c : std::as_const(block))
                if (!shownAsIs(QStringLiteral("a") + c + QStringLiteral("b")))
                    refused << c.unicode();
        }
        // Overwritten by each refusal, so after the loop it holds the last one. The check inside
        // the loop asks whether a message names its own character, the check after it whether the
        // last message names them all.
        QString message;
        for (char16_t c : refused) {
            QPlainTextEdit memo;
            memo.setPlainText("SQL- монитор");
            try {
                RunThroughMonitor(&memo, m_fx->dm()->ADOQuery1, KeywordStatement("ФИО_больного", QChar(c)));
                QFAIL(qPrintable(QStringLiteral("U+%1 ran").arg(uint(c), 4, 16, QLatin1Char('0'))));
            } catch (const TbError &e) {
                message = e.message();
            }
            QCOMPARE(memo.toPlainText(), QString("SQL- монитор"));
            // Builds the usual notation with at least four digits: the carriage return, 13, gives
            // "d", then "D", then "U+000D".
            const QString name =
                QStringLiteral("U+") + QString::number(c, 16).toUpper().rightJustified(4, u'0');
            QVERIFY2(message.contains(name), qPrintable(name + QStringLiteral(" is not named: ") + message));
        }
        // And it names no character that would have been shown.
        static const QRegularExpression code(QStringLiteral("U\\+([0-9A-F]{4})"));
        int named = 0;
        for (const auto &m : code.globalMatch(message)) {
            QVERIFY2(refused.contains(char16_t(m.captured(1).toUInt(nullptr, 16))),
                     qPrintable(m.captured(0)));
            ++named;
        }
        // Each code in the last message was found to be a refused one, so equal numbers mean that
        // the list in the message is complete and has nothing extra. A character added to the
        // refusal must also be added to the text.
        QCOMPARE(named, refused.size());
    }

    // Text that is not valid Unicode must never reach the driver: the
    // PostgreSQL driver swallows the code unit after an unpaired surrogate,
    // which undoes the doubled quote behind it. The SQLite driver cuts a
    // statement at a character beyond the Basic Multilingual Plane.
    void keywordsTheDriverCannotCarry_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<bool>("refusedOnSqlite");
        QTest::addColumn<bool>("refusedOnPostgres");
        QTest::addColumn<QString>("named"); // in the refusal
        // The apostrophe directly after the lone half is the one that KeywordStatement doubles. It
        // is placed there because that is where a swallowed code unit would change the end of the
        // literal.
        QTest::newRow("unpaired surrogate undoing a quote")
            << QString(QChar(0xD800)) + "'));DELETE FROM T;--" << true << true << "U+D800";
        QTest::newRow("unpaired surrogate at the end")
            << QString("гриб") + QChar(0xDBFF) << true << true << "U+DBFF";
        QTest::newRow("low surrogate alone")
            << QString("a") + QChar(0xDC00) + "'b" << true << true << "U+DC00";
        // Both halves are present but in the wrong order, so they form no pair. The refusal names
        // the first one that stands alone, U+DE44.
        QTest::newRow("halves reversed")
            << QString(QChar(0xDE44)) + QChar(0xD83C) << true << true << "U+DE44";
        // A complete pair is valid text. It is refused for SQLite and must run on PostgreSQL, so
        // here the two columns differ, and the message names the whole character instead of its
        // halves.
        QTest::newRow("beyond the BMP") << QString::fromUtf8("\U0001F344") << true << false << "U+1F344";
        QTest::newRow("beyond the BMP before a quote")
            << QString::fromUtf8("\U0001F344'));DELETE FROM T;--") << true << false << "U+1F344";
    }
    void keywordsTheDriverCannotCarry()
    {
        QFETCH(QString, keyword);
        QFETCH(bool, refusedOnSqlite);
        QFETCH(bool, refusedOnPostgres);
        QFETCH(QString, named);
        const bool refused = onPostgres() ? refusedOnPostgres : refusedOnSqlite;
        const QStringList before = registerRows();
        TForm4 f(m_fx->dm());
        f.show();
        // Set in one step and not typed, because typeInto sends one event per code unit and would
        // tear a surrogate pair in two.
        f.Edit1->setText(keyword);
        // If the field had dropped or replaced the odd code unit, the click below would run a
        // harmless keyword and the test would prove nothing.
        QCOMPARE(f.Edit1->text(), keyword);
        const QString shown = f.Memo1->toPlainText();
        const QStringList ran = m_fx->dm()->ADOQuery1->sql();
        const int rows = m_fx->dm()->ADOQuery1->recordCount();
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        // Holds for both outcomes: the table must be the same whether the keyword was refused or
        // carried out.
        QCOMPARE(registerRows(), before);
        if (refused) {
            QCOMPARE(m_told.size(), 1);
            QVERIFY2(m_told[0].contains(named) && m_told[0].contains("Юникод"), qPrintable(m_told[0]));
            QVERIFY(m_told[0].endsWith("запрос не выполнен"));
            // Refused before anything changed.
            QCOMPARE(f.Memo1->toPlainText(), shown);
            QVERIFY(m_fx->dm()->ADOQuery1->isActive());
            QCOMPARE(m_fx->dm()->ADOQuery1->sql(), ran);
            QCOMPARE(m_fx->dm()->ADOQuery1->recordCount(), rows);
        } else {
            QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join(u'\n')));
            QCOMPARE(f.Memo1->toPlainText(), KeywordStatement("диагноз", keyword));
            QCOMPARE(m_fx->dm()->ADOQuery1->recordCount(), likeCount("диагноз", keyword));
        }
    }

    void monitorEditIsDiscarded()
    {
        QPlainTextEdit memo;
        const QString statement = KeywordStatement("диагноз", "ртуть");
        RunThroughMonitor(&memo, m_fx->dm()->ADOQuery1, statement);
        // Stands for an edit by the user between two clicks. Since the second call is given a
        // statement, that statement replaces the edit.
        memo.setPlainText("SELECT * FROM adres");
        RunThroughMonitor(&memo, m_fx->dm()->ADOQuery1, statement);
        QCOMPARE(memo.toPlainText(), statement);
        // Лечебное_учреждение is a column of adres. Its absence shows that the result is not the
        // one of the text written into the monitor by hand.
        QCOMPARE(m_fx->dm()->ADOQuery1->fieldIndex("Лечебное_учреждение"), -1);
        QCOMPARE(m_fx->dm()->ADOQuery1->recordCount(), likeCount("диагноз", "ртуть"));
    }

    void runsMonitorTextAsOneItem()
    {
        // Without a statement the monitor's own lines run, joined by line breaks.
        QPlainTextEdit memo;
        memo.setPlainText("SELECT adres.*\nFROM adres\nWHERE adres.ID > 1;");
        RunThroughMonitor(&memo, m_fx->dm()->ADOQuery1);
        // sql() has one item that contains the line breaks, not one item per line. The text is
        // neither trimmed nor joined anew.
        QCOMPARE(m_fx->dm()->ADOQuery1->sql(),
                 QStringList{"SELECT adres.*\nFROM adres\nWHERE adres.ID > 1;"});
        QCOMPARE(m_fx->dm()->ADOQuery1->recordCount(), count("SELECT COUNT(*) FROM adres WHERE ID > 1"));
        QCOMPARE(memo.toPlainText(), QString("SELECT adres.*\nFROM adres\nWHERE adres.ID > 1;"));
    }

    // ---- counting

    void countRows_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("independent");
        QTest::newRow("empty") << KeywordStatement("диагноз", "нет такого диагноза")
                               << "SELECT COUNT(*) FROM T WHERE " +
                                      like("диагноз", "'%нет такого диагноза%'");
        QTest::newRow("one row") << KeywordStatement("диагноз", "' OR '1'='1")
                                 << "SELECT COUNT(*) FROM T WHERE ФИО_больного = 'кавычки-или'";
        // Has no condition, so it also counts rows that a date or keyword search leaves out, such
        // as the one with neither date nor diagnosis.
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
        RunThroughMonitor(&memo, m_fx->dm()->ADOQuery1, statement);
        Dataset *q = m_fx->dm()->ADOQuery1;
        const int expected = count(independent);
        // CountRows gives the number as text, ready for an edit field, and gets there by walking
        // the dataset to its end. The position checks below follow from that walk.
        QCOMPARE(CountRows(q), QString::number(expected));
        QVERIFY(q->eof());
        // With 5 rows the walk ends on index 4. With none the formula gives -1, which is also what
        // an empty dataset reports.
        QCOMPARE(q->currentIndex(), expected - 1);
        // After the walk the dataset stands at the beginning just when it is empty. The "one row"
        // case shows the finer point: index 0 is current, yet bof() is false because the walk has
        // moved past it.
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
            RunThroughMonitor(&memo, m_fx->dm()->ADOQuery1, bad);
            QFAIL("the statement ran");
        } catch (const TbError &e) {
            QVERIFY(!e.message().isEmpty());
        }
        // The failure comes from running the statement, so by then it is already on display and
        // set in the query, and the earlier result is closed. A refusal of characters or dates is
        // different: it leaves all three as they were.
        QCOMPARE(memo.toPlainText(), bad);
        QVERIFY(!m_fx->dm()->ADOQuery1->isActive());
        QCOMPARE(m_fx->dm()->ADOQuery1->sql(), QStringList{bad});

        // The same query object has to work again right after a failure, without being reset by
        // the caller.
        const QString good = KeywordStatement("диагноз", "грибы");
        RunThroughMonitor(&memo, m_fx->dm()->ADOQuery1, good);
        QVERIFY(m_fx->dm()->ADOQuery1->isActive());
        QCOMPARE(memo.toPlainText(), good);
        QCOMPARE(m_fx->dm()->ADOQuery1->recordCount(), likeCount("диагноз", "грибы"));
        // Makes sure that the comparison above was not between two zeros.
        QVERIFY(m_fx->dm()->ADOQuery1->recordCount() > 0);
    }

    // ---- the windows

    void windowControls_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("texts"); // control=text
        QTest::addColumn<QStringList>("focus");
        QTest::addColumn<QStringList>("places"); // "A relation B"
        QTest::newRow("Form5") << "Form5"
                               << "Вывод по дате"
                               << QStringList{"Edit1=1/12/1977",
                                              "Label1=Начальная дата",
                                              "Memo1=SQL- монитор",
                                              "Button1=Получить ответ",
                                              "Edit2=1/12/2004",
                                              "Label2=Конечная дата",
                                              "Label3=внимание !!! ММ/День/Год"}
                               << QStringList{"DBGrid1", "Edit1", "Edit2", "Button1", "Memo1"}
                               << QStringList{"DBGrid1 full-width",    "Edit1 below DBGrid1",
                                              "Label1 right-of Edit1", "Memo1 right-of Label1",
                                              "Memo1 right-of Label2", "Button1 right-of Memo1",
                                              "Button1 row-of Edit1",  "Edit2 below Edit1",
                                              "Label2 right-of Edit2", "Label3 below Edit2"};
        QTest::newRow("Form4") << "Form4"
                               << "Поиск поключевому слову в диагнозе"
                               << QStringList{"Label1=ДИАГНОЗ", "Edit1=алкоголь", "Memo1=SQL- монитор",
                                              "Button1=Поиск"}
                               << QStringList{"DBGrid1", "Memo1", "Button1", "Edit1"}
                               << QStringList{"Label1 below DBGrid1", "Edit1 right-of Label1",
                                              "Memo1 below Edit1", "Memo1 as-wide-as DBGrid1",
                                              "Button1 below Memo1"};
        QTest::newRow("Form6") << "Form6"
                               << "Поиск по ключевому слову в ФИО больного"
                               << QStringList{"Memo1=SQL монитор", "Label1=Ключевое слово в ФИО больного",
                                              "Edit1=Тестов", "Button1=Поиск"}
                               << QStringList{"DBGrid1", "Memo1", "Edit1", "Button1"}
                               << QStringList{"Memo1 below DBGrid1", "Memo1 as-wide-as DBGrid1",
                                              "Label1 below Memo1", "Edit1 right-of Label1",
                                              "Button1 right-of Edit1"};
        QTest::newRow("Form7") << "Form7"
                               << "Поиск по ключевому слову в части/подразделении/ лечебном учреждении"
                               << QStringList{"Memo1=SQL- монитор",
                                              "Label1=Ключевое слово в названии Лечебного учреждения/ части",
                                              "Edit1=44866", "Button1=Найти"}
                               << QStringList{"DBGrid1", "Memo1", "Edit1", "Button1"}
                               << QStringList{"Memo1 below DBGrid1", "Memo1 as-wide-as DBGrid1",
                                              "Label1 below Memo1", "Edit1 right-of Label1",
                                              "Button1 right-of Edit1"};
        // The monitor starts with a whole statement, and the count field still shows its own name
        // as text, because nothing has been counted yet.
        QTest::newRow("Form3") << "Form3"
                               << "Расширенный запрос"
                               << QStringList{"Memo1=" + TForm3::InitialStatement, "Button1=Выполнить",
                                              "Label1=Всего записей по этому критерию :", "Edit1=Edit1"}
                               << QStringList{"DBGrid1", "Memo1", "Button1", "Edit1"}
                               << QStringList{"Memo1 below DBGrid1", "Memo1 as-wide-as DBGrid1",
                                              "Button1 below Memo1", "Label1 right-of Button1",
                                              "Edit1 right-of Label1"};
    }
    void windowControls()
    {
        QFETCH(QString, form);
        QFETCH(QString, caption);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, focus);
        QFETCH(QStringList, places);
        std::unique_ptr<QWidget> w = makeForm(form);
        QCOMPARE(w->objectName(), form);
        QCOMPARE(w->windowTitle(), caption);
        QVERIFY(w->isWindow());
        // With this attribute a closed window would be destroyed. The end of the test relies on it
        // being hidden only.
        QVERIFY(!w->testAttribute(Qt::WA_DeleteOnClose));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));

        auto *grid = w->findChild<DBGrid *>("DBGrid1");
        QVERIFY(grid);
        // The grids of these windows hang on the one data source, which is why a search in one
        // window appears in the others.
        QCOMPARE(grid->dataSource(), m_fx->dm()->DataSource2);
        QVERIFY(!grid->accessibleName().isEmpty());
        QVERIFY(w->findChild<QPlainTextEdit *>("Memo1"));
        QVERIFY(!w->findChild<QPlainTextEdit *>("Memo1")->accessibleName().isEmpty());

        for (const QString &pair : texts) {
            const QString name = pair.section(u'=', 0, 0);
            // Takes everything after the first equals sign. Form3's pair holds a statement, and
            // any further equals sign in it belongs to the text.
            const QString text = pair.section(u'=', 1);
            QWidget *c = w->findChild<QWidget *>(name);
            QVERIFY2(c, qPrintable(name));
            QVERIFY2(c->isVisible(), qPrintable(name));
            if (auto *b = qobject_cast<QPushButton *>(c)) {
                QCOMPARE(b->text(), text);
                QCOMPARE(b->accessibleName(), text);
            } else if (auto *e = qobject_cast<QLineEdit *>(c)) {
                QCOMPARE(e->text(), text);
                // Its label names it and leads to it.
                const QList<QLabel *> labels = w->findChildren<QLabel *>();
                // Searches for the label from the other side, because a QLineEdit does not know
                // whose buddy it is. The label's text must also be the field's accessible name, so
                // that a screen reader says the same as the window shows.
                auto it =
                    std::find_if(labels.begin(), labels.end(), [e](QLabel *l) { return l->buddy() == e; });
                QVERIFY2(it != labels.end(), qPrintable(name));
                QCOMPARE(e->accessibleName(), (*it)->text());
            } else if (auto *m = qobject_cast<QPlainTextEdit *>(c)) {
                QCOMPARE(m->toPlainText(), text);
            } else if (auto *l = qobject_cast<QLabel *>(c)) {
                QCOMPARE(l->text(), text);
                // Checked for every label, so the test fails when the warning in Form5 is not red
                // and also when any other label is.
                QCOMPARE(hasRedText(l), name == "Label3");
            } else {
                QFAIL(qPrintable(name));
            }
        }

        // Tab walks the controls in the window's order, starting at the grid.
        QWidget *at = grid;
        // The grid is the first name in the list, so the walk compares from the second one on.
        for (int i = 1; i < focus.size(); ++i) {
            at = at->nextInFocusChain();
            // The focus chain also contains labels, inner parts of scroll areas and hidden
            // widgets. Tab passes over these, and so does the loop.
            while (at->focusPolicy() == Qt::NoFocus || !at->isVisible())
                at = at->nextInFocusChain();
            QCOMPARE(at->objectName(), focus[i]);
        }
        // And so does the Tab key, out of the monitor too; after the last
        // control it comes back to the grid.
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        for (int i = 1; i < focus.size(); ++i) {
            QWidget *from = w->findChild<QWidget *>(focus[i]);
            from->setFocus(Qt::TabFocusReason);
            QTRY_COMPARE(QApplication::focusWidget(), from);
            // A plain text edit takes Tab as a character to insert unless it is told otherwise.
            // The step that starts at Memo1 therefore checks that the monitor lets the focus go
            // on.
            QTest::keyClick(from, Qt::Key_Tab);
            const QString next = i + 1 < focus.size() ? focus[i + 1] : focus[0];
            QCOMPARE(QApplication::focusWidget()->objectName(), next);
        }

        for (const QString &place : places) {
            // A place reads like "Edit1 below DBGrid1": the control, the relation, and the control
            // it is compared with. "full-width" has no third word and is dealt with before p[2] is
            // used.
            const QStringList p = place.split(u' ');
            const QRect a = rectOf(w.get(), p[0]);
            if (p[1] == "full-width") {
                // The 30 pixels leave room for the margins and frame on both sides.
                QVERIFY2(a.width() >= w->width() - 30, qPrintable(place));
                continue;
            }
            const QRect b = rectOf(w.get(), p[2]);
            bool ok = false;
            // Beside means two things: starting where the other one ends, and sharing some height
            // with it. Without the second part a control further down would count as well.
            if (p[1] == "right-of")
                ok = a.left() >= b.right() && a.top() <= b.bottom() && a.bottom() >= b.top();
            else if (p[1] == "below")
                ok = a.top() >= b.bottom();
            else if (p[1] == "row-of")
                ok = a.top() <= b.bottom() && a.bottom() >= b.top();
            else if (p[1] == "as-wide-as")
                ok = a.left() == b.left() && a.right() == b.right();
            // A relation that is misspelt in the table matches no branch, leaves ok false and
            // fails here. The message gives both rectangles as position and size.
            QVERIFY2(ok, qPrintable(place + QStringLiteral(": %1,%2 %3x%4 / %5,%6 %7x%8")
                                                .arg(a.x())
                                                .arg(a.y())
                                                .arg(a.width())
                                                .arg(a.height())
                                                .arg(b.x())
                                                .arg(b.y())
                                                .arg(b.width())
                                                .arg(b.height())));
        }

        // Closing only hides; the window and its texts stay.
        QPointer<QWidget> guard(w.get());
        w->close();
        QCoreApplication::processEvents();
        QVERIFY(guard);
        QVERIFY(!w->isVisible());
    }

    void searchWindowsRunTheirStatement_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("keyword");
        QTest::newRow("Form4") << "Form4"
                               << "диагноз"
                               << "алкоголь";
        QTest::newRow("Form4 leading blank") << "Form4"
                                             << "диагноз"
                                             << " алкоголь";
        QTest::newRow("Form4 empty") << "Form4"
                                     << "диагноз"
                                     << "";
        QTest::newRow("Form6") << "Form6"
                               << "ФИО_больного"
                               << "Тестов";
        QTest::newRow("Form6 apostrophe") << "Form6"
                                          << "ФИО_больного"
                                          << "О'Нил";
        QTest::newRow("Form6 injection") << "Form6"
                                         << "ФИО_больного"
                                         << "' OR '1'='1";
        QTest::newRow("Form7") << "Form7"
                               << "часть"
                               << "44866";
        QTest::newRow("Form7 delete injection") << "Form7"
                                                << "часть"
                                                << "'; DELETE FROM T; --";
        // An empty field marks the date window. It is run with the dates it starts with, 1/12/1977
        // and 1/12/2004.
        QTest::newRow("Form5") << "Form5"
                               << ""
                               << "";
    }
    void searchWindowsRunTheirStatement()
    {
        QFETCH(QString, form);
        QFETCH(QString, field);
        QFETCH(QString, keyword);
        const int total = count("SELECT COUNT(*) FROM T");
        std::unique_ptr<QWidget> w = makeForm(form);
        w->show();
        auto *edit = w->findChild<QLineEdit *>("Edit1");
        int expected = 0;
        if (field.isEmpty()) {
            expected = count("SELECT COUNT(*) FROM T WHERE дата_отравления > '1977-01-12 00:00:00' "
                             "AND дата_отравления < '2004-01-12 00:00:00'");
        } else {
            edit->clear();
            typeInto(edit, keyword);
            QCOMPARE(edit->text(), keyword);
            expected = likeCount(field, keyword);
        }
        // Something left in the monitor by hand is replaced by the run.
        auto *memo = w->findChild<QPlainTextEdit *>("Memo1");
        memo->setPlainText("SELECT * FROM adres");
        QTest::mouseClick(w->findChild<QPushButton *>("Button1"), Qt::LeftButton);
        QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join(u'\n')));
        const QString statement = field.isEmpty() ? PoisoningDateRangeStatement("1/12/1977", "1/12/2004")
                                                  : KeywordStatement(field, keyword);
        QCOMPARE(memo->toPlainText(), statement);
        QCOMPARE(m_fx->dm()->ADOQuery1->sql(), QStringList{statement});
        auto *grid = w->findChild<DBGrid *>("DBGrid1");
        // The model must have all rows at once. Nothing here waits for a rest to be read later, as
        // the first result in sharedResultAcrossWindows does.
        QCOMPARE(grid->model()->rowCount(), expected);
        QCOMPARE(grid->model()->columnCount(), count(columnCount("T")));
        // The search leaves the result on its first row and does not walk it to the end, unlike
        // the count in Form3.
        QCOMPARE(m_fx->dm()->ADOQuery1->currentIndex(), expected ? 0 : -1);
        QVERIFY(w->isVisible());
        QCOMPARE(count("SELECT COUNT(*) FROM T"), total);
    }

    // The count label of a search window: found by its accessible name.
    static QLabel *foundLabel(QWidget *w)
    {
        // Goes through all labels instead of stopping at the first match, because two labels with
        // this name would make it unclear which one is tested. Without a match the result is
        // nullptr, which callers must check.
        QLabel *found = nullptr;
        for (QLabel *l : w->findChildren<QLabel *>())
            if (l->accessibleName() == QStringLiteral("Число найденных записей")) {
                if (found)
                    qFatal("two count labels");
                found = l;
            }
        return found;
    }
    // Whether the whole column is inside the grid's viewport.
    static bool columnInView(DBGrid *grid, int column)
    {
        // The position is counted from the viewport's left edge and is negative for a column
        // scrolled off to the left. Both edges must lie inside, so a column 100 wide at 500 is not
        // in view in a viewport of 560.
        const int x = grid->columnViewportPosition(column);
        return grid->isColumnHidden(column) == false && x >= 0 &&
               x + grid->columnWidth(column) <= grid->viewport()->width();
    }

    void searchesTellWhatTheyFound_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("field");       // searched; empty: the window has no grid
        QTest::addColumn<QString>("first");       // Edit1
        QTest::addColumn<QString>("second");      // Edit2 of a date window
        QTest::addColumn<QString>("independent"); // counts the same rows
        // %1 and %2 take the days in stored form, and midnight is added to both, which is the
        // moment a typed date stands for.
        const QString dates = QStringLiteral("SELECT COUNT(*) FROM T WHERE дата_отравления > '%1 00:00:00' "
                                             "AND дата_отравления < '%2 00:00:00'");
        QTest::newRow("Form4") << "Form4"
                               << "диагноз"
                               << "алкоголь"
                               << ""
                               << "";
        QTest::newRow("Form4 nothing found") << "Form4"
                                             << "диагноз"
                                             << "нет-такого-диагноза"
                                             << ""
                                             << "";
        QTest::newRow("Form6") << "Form6"
                               << "ФИО_больного"
                               << "граница"
                               << ""
                               << "";
        QTest::newRow("Form6 nothing found") << "Form6"
                                             << "ФИО_больного"
                                             << "нет-такого"
                                             << ""
                                             << "";
        QTest::newRow("Form7") << "Form7"
                               << "часть"
                               << "44866"
                               << ""
                               << "";
        // An empty keyword counts the rows with a filled часть. The marked row without a diagnosis
        // has none and is not among them.
        QTest::newRow("Form7 everything") << "Form7"
                                          << "часть"
                                          << ""
                                          << ""
                                          << "";
        QTest::newRow("Form5") << "Form5"
                               << "дата_отравления"
                               << "1/12/1977"
                               << "1/12/2004" << dates.arg("1977-01-12", "2004-01-12");
        QTest::newRow("Form5 dots") << "Form5"
                                    << "дата_отравления"
                                    << "12.01.2004"
                                    << "01.02.2004" << dates.arg("2004-01-12", "2004-02-01");
        // Finding nothing is a result and not a failure, so the label has to say 0 and must not
        // stay empty.
        QTest::newRow("Form5 nothing found") << "Form5"
                                             << "дата_отравления"
                                             << "1/12/2004"
                                             << "1/12/1977" << dates.arg("2004-01-12", "1977-01-12");
        // This window shows its count without a grid. The empty field switches off the checks for
        // columns and scrolling.
        QTest::newRow("Form14") << "Form14"
                                << ""
                                << "1/12/1977"
                                << "1/12/2004" << dates.arg("1977-01-12", "2004-01-12");
        QTest::newRow("Form14 dots") << "Form14"
                                     << ""
                                     << "01.12.2004"
                                     << "31.12.2004" << dates.arg("2004-12-01", "2004-12-31");
    }
    void searchesTellWhatTheyFound()
    {
        QFETCH(QString, form);
        QFETCH(QString, field);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, independent);
        std::unique_ptr<QWidget> w = makeForm(form);
        // Narrow, so that the grid's columns do not all fit side by side.
        w->resize(qMax(w->minimumSizeHint().width(), 560), w->height());
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QLabel *found = foundLabel(w.get());
        QVERIFY(found);
        QVERIFY(found->isVisible());
        QCOMPARE(found->text(), QString()); // no search yet
        auto *edit1 = w->findChild<QLineEdit *>("Edit1");
        edit1->clear();
        typeInto(edit1, first);
        // Present in the date windows only. A keyword window has no second field, and its row
        // leaves that column empty.
        if (auto *edit2 = w->findChild<QLineEdit *>("Edit2")) {
            edit2->clear();
            typeInto(edit2, second);
        }
        const int expected = independent.isEmpty() ? likeCount(field, first) : count(independent);

        auto *grid = w->findChild<DBGrid *>("DBGrid1");
        int column = -1;
        if (grid) {
            // The grid is scrolled away from the field's column beforehand.
            column = m_fx->dm()->ADOQuery1->requireField(field);
            grid->updateNow();
            QScrollBar *bar = grid->horizontalScrollBar();
            // Scrolled to the right end first. If the column is visible there, the left end is
            // tried. The check after it insists that one of the two hid the column, because
            // otherwise the search would have nothing to scroll back.
            bar->setValue(bar->maximum());
            if (columnInView(grid, column))
                bar->setValue(bar->minimum());
            QVERIFY2(!columnInView(grid, column), "the column is in view before the search");
        }

        QTest::mouseClick(w->findChild<QPushButton *>("Button1"), Qt::LeftButton);
        QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join(u'\n')));
        QCOMPARE(m_fx->dm()->ADOQuery1->recordCount(), expected);
        QCOMPARE(found->text(), QStringLiteral("Найдено записей: %1").arg(expected));
        QVERIFY(found->isVisible());
        // Compares the width the label got with the width its text needs. Laid out while it was
        // still empty, a label could stay too narrow for the text set later.
        QVERIFY2(found->width() >= found->sizeHint().width(), "the count is cut");
        if (grid) {
            QCOMPARE(grid->model()->rowCount(), expected);
            QCoreApplication::processEvents(); // nothing left over scrolls it back
            QVERIFY2(columnInView(grid, column), qPrintable(QStringLiteral("%1 at %2, %3 wide, in %4")
                                                                .arg(field)
                                                                .arg(grid->columnViewportPosition(column))
                                                                .arg(grid->columnWidth(column))
                                                                .arg(grid->viewport()->width())));
            // The grid still stands on the result's first row.
            QCOMPARE(m_fx->dm()->ADOQuery1->currentIndex(), expected ? 0 : -1);
            // The current cell is in the first row and in the searched field's column, so going on
            // with the keyboard does not jump to another part of the grid. An empty result has no
            // cell to stand on.
            if (expected)
                QCOMPARE(grid->currentIndex(), grid->model()->index(0, column));
        }

        // A run that fails leaves no count of the earlier one.
        {
            // Renaming the table makes the same, correctly built statement fail in the database.
            // The connection lives in a block of its own, so it is closed before the button is
            // pressed.
            TestConnection c(m_fx->db());
            QSqlQuery q(c.db());
            QVERIFY(q.exec(QStringLiteral("ALTER TABLE T RENAME TO T_прежняя")));
        }
        QTest::mouseClick(w->findChild<QPushButton *>("Button1"), Qt::LeftButton);
        QCOMPARE(m_told.size(), 1);
        QCOMPARE(found->text(), QString());
        {
            TestConnection c(m_fx->db());
            QSqlQuery q(c.db());
            QVERIFY(q.exec(QStringLiteral("ALTER TABLE T_прежняя RENAME TO T")));
        }
        QTest::mouseClick(w->findChild<QPushButton *>("Button1"), Qt::LeftButton);
        // Still the one message of the failed run. The third click added none, and the count is
        // back.
        QCOMPARE(m_told.size(), 1);
        QCOMPARE(found->text(), QStringLiteral("Найдено записей: %1").arg(expected));
    }

    void form5RefusesABadDate_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("which");
        QTest::newRow("day and month swapped") << "1/12/1977"
                                               << "13/12/2004" << QueryRunner::EndDate;
        QTest::newRow("30 February") << "2/30/2004"
                                     << "1/12/2004" << QueryRunner::StartDate;
        QTest::newRow("29 February 1900") << "2/29/1900"
                                          << "1/12/2004" << QueryRunner::StartDate;
        QTest::newRow("dots, 31 February") << "1/12/1977"
                                           << "31.02.2026" << QueryRunner::EndDate;
        QTest::newRow("dots, 29 February 2025") << "29.02.2025"
                                                << "1/12/2004" << QueryRunner::StartDate;
    }
    void form5RefusesABadDate()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, which);
        TForm5 f(m_fx->dm());
        f.show();
        // Runs the dates the window starts with, so there is a good result, a statement in the
        // monitor and a count to be kept.
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        const QString ran = f.Memo1->toPlainText();
        m_fx->dm()->ADOQuery1->next();
        const int rows = f.DBGrid1->model()->rowCount();
        const int at = m_fx->dm()->ADOQuery1->currentIndex();
        f.Edit1->setText(start);
        f.Edit2->setText(end);
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        QCOMPARE(m_told.size(), 1);
        QVERIFY(m_told[0].startsWith(which));
        // Each row has one bad date. The message must quote the text from the field that it names
        // and not the good one.
        QVERIFY(m_told[0].contains(which == QueryRunner::StartDate ? start : end));
        QVERIFY(m_told[0].contains("ММ/ДД/ГГГГ (12/01/2026) или ДД.ММ.ГГГГ (01.12.2026)"));
        QCOMPARE(f.Memo1->toPlainText(), ran);
        // The count of the search that did run stays with its result.
        QCOMPARE(m_fx->dm()->ADOQuery1->sqlText(), ran);
        // Number of rows, position, statement and count all still belong to the first search. The
        // refusal comes before the query is touched, so they cannot come apart.
        QCOMPARE(f.DBGrid1->model()->rowCount(), rows);
        QCOMPARE(m_fx->dm()->ADOQuery1->currentIndex(), at);
        QCOMPARE(f.Edit1->text(), start); // the typed text stays for correction
        QLabel *found = foundLabel(&f);
        QVERIFY(found);
        QCOMPARE(found->text(), QStringLiteral("Найдено записей: %1").arg(rows));
    }

    // The window does not treat this as an error: no message, an open result without rows, and the
    // bounds in the statement in the order they were typed.
    void form5StartAfterEndShowsNothing()
    {
        TForm5 f(m_fx->dm());
        f.show();
        f.Edit1->setText("1/12/2004");
        f.Edit2->setText("1/12/1977");
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        QVERIFY(m_told.isEmpty());
        QCOMPARE(f.Memo1->toPlainText(), PoisoningDateRangeStatement("1/12/2004", "1/12/1977"));
        QVERIFY(m_fx->dm()->ADOQuery1->isActive());
        QCOMPARE(f.DBGrid1->model()->rowCount(), 0);
    }

    void sharedResultAcrossWindows()
    {
        std::vector<std::unique_ptr<QWidget>> forms;
        // The positions are used below: 0 is Form3, 1 Form4, 2 Form5, 3 Form6 and 4 Form7. The
        // casts to the window classes rely on this order.
        for (const char *name : {"Form3", "Form4", "Form5", "Form6", "Form7"})
            forms.push_back(makeForm(name));
        auto grid = [&](int i) { return forms[i]->findChild<DBGrid *>("DBGrid1"); };
        auto memo = [&](int i) { return forms[i]->findChild<QPlainTextEdit *>("Memo1"); };
        // At start every grid shows the initial result: every case with a
        // date, all of it once the rest is read while idle.
        for (int i = 0; i < 5; ++i)
            QTRY_COMPARE(grid(i)->model()->rowCount(),
                         count("SELECT COUNT(*) FROM T WHERE дата_отравления IS NOT NULL"));

        auto *f4 = static_cast<TForm4 *>(forms[1].get());
        f4->show();
        // Runs the window's own starting keyword, "алкоголь", since nothing is typed.
        QTest::mouseClick(f4->Button1, Qt::LeftButton);
        // Closing the window that made the search must not take the result away from the others.
        // The check after it also covers windows that have not been shown at all.
        f4->close();
        auto *f6 = static_cast<TForm6 *>(forms[3].get());
        f6->show();
        QVERIFY(QTest::qWaitForWindowExposed(f6));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(grid(i)->model()->rowCount(), likeCount("диагноз", "алкоголь"));
        QCOMPARE(memo(3)->toPlainText(), QString("SQL монитор")); // its own monitor is untouched

        // Another table through the extended query: every grid takes its columns.
        auto *f3 = static_cast<TForm3 *>(forms[0].get());
        f3->Memo1->setPlainText("SELECT adres.* FROM adres");
        QTest::mouseClick(f3->Button1, Qt::LeftButton);
        QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join(u'\n')));
        for (int i = 0; i < 5; ++i) {
            // Both numbers change with the new table, so a grid that kept the old columns or the
            // old rows would be noticed.
            QCOMPARE(grid(i)->model()->rowCount(), count("SELECT COUNT(*) FROM adres"));
            QCOMPARE(grid(i)->model()->columnCount(), count(columnCount("adres")));
        }
        QCOMPARE(f3->Edit1->text(), QString::number(count("SELECT COUNT(*) FROM adres")));
        // Form4's monitor still shows its own last search although the grids hold something else
        // by now. A monitor tells what its own window ran, not what the shared query holds.
        QCOMPARE(memo(1)->toPlainText(), KeywordStatement("диагноз", "алкоголь"));
    }

    void monitorKeptWhileHidden()
    {
        TForm6 f6(m_fx->dm());
        TForm7 f7(m_fx->dm());
        f6.show();
        f6.Edit1->setText("О'Нил");
        QTest::mouseClick(f6.Button1, Qt::LeftButton);
        const QString ran = f6.Memo1->toPlainText();
        QCOMPARE(ran, KeywordStatement("ФИО_больного", "О'Нил"));
        f6.close();
        QVERIFY(!f6.isVisible());

        f7.show();
        // Runs with Form7's starting keyword, "44866", and replaces the shared result while Form6
        // is hidden.
        QTest::mouseClick(f7.Button1, Qt::LeftButton);
        f7.close();

        f6.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f6));
        QCOMPARE(f6.Memo1->toPlainText(), ran);
        QCOMPARE(f6.Edit1->text(), QString("О'Нил"));
        // The grid shows what ran last, from the other window.
        QCOMPARE(f6.DBGrid1->model()->rowCount(), likeCount("часть", "44866"));
        QCOMPARE(f7.Memo1->toPlainText(), KeywordStatement("часть", "44866"));
    }

    void form3RunsTheInitialStatement()
    {
        TForm3 f(m_fx->dm());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join(u'\n')));
        const int expected = count("SELECT COUNT(*) FROM T WHERE дата_отравления > '1977-01-12 00:00:00' "
                                   "AND дата_отравления < '2004-01-12 00:00:00'");
        // Keeps the checks below meaningful. With no rows the field would show 0 and the last row
        // would be -1.
        QVERIFY(expected > 0);
        QCOMPARE(f.Edit1->text(), QString::number(expected));
        QCOMPARE(m_fx->dm()->ADOQuery1->sql(), QStringList{TForm3::InitialStatement});
        // The starting statement selects a single column, so a grid that still had the columns of
        // the module's first result would fail here.
        QCOMPARE(f.DBGrid1->model()->columnCount(), 1);
        QCOMPARE(f.DBGrid1->model()->rowCount(), expected);
        // The count walked to the end: the grid stands on the last row.
        QCOMPARE(m_fx->dm()->ADOQuery1->currentIndex(), expected - 1);
        // Waits, because the grid catches up with the dataset's position through the event loop,
        // after the walk is over.
        QTRY_COMPARE(f.DBGrid1->currentIndex().row(), expected - 1);
        QCOMPARE(f.Memo1->toPlainText(), TForm3::InitialStatement);
    }

    void form3RunsWhatIsTyped_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("independent");
        // The statement ends with a line break, which must stay: sql() is compared with the typed
        // text character by character.
        QTest::newRow("several lines")
            << "SELECT T.ФИО_больного\nFROM T\nWHERE T.ФИО_больного LIKE '%Тестов%'\n"
            << "SELECT COUNT(*) FROM T WHERE " + contains("ФИО_больного", "'Тестов'");
        // A condition that is not true for any row. The count field must show 0 and not keep the
        // text it had.
        QTest::newRow("empty result") << "SELECT * FROM T WHERE 1 = 0"
                                      << "SELECT COUNT(*) FROM T WHERE 1 = 0";
        QTest::newRow("another table") << "select * from акты"
                                       << "SELECT COUNT(*) FROM акты";
        QTest::newRow("no-break space kept")
            << QString::fromUtf8("SELECT * FROM T WHERE ФИО_больного = 'a\u00a0b'")
            << "SELECT COUNT(*) FROM T WHERE ФИО_больного = 'a b'";
    }
    void form3RunsWhatIsTyped()
    {
        QFETCH(QString, statement);
        QFETCH(QString, independent);
        TForm3 f(m_fx->dm());
        f.show();
        f.Memo1->setPlainText(statement);
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join(u'\n')));
        QCOMPARE(m_fx->dm()->ADOQuery1->sql(), QStringList{statement});
        QCOMPARE(f.Edit1->text(), QString::number(count(independent)));
        QCOMPARE(f.DBGrid1->model()->rowCount(), count(independent));
        // Again: the same statement runs and counts again.
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        QCOMPARE(f.Edit1->text(), QString::number(count(independent)));
    }

    void form3FailureAndRecovery_data()
    {
        QTest::addColumn<QString>("bad");
        QTest::newRow("syntax") << "SELEKT * FROM T";
        QTest::newRow("no such table") << "SELECT * FROM нет_такой";
        QTest::newRow("no such field") << "SELECT T.нет_поля FROM T";
        QTest::newRow("empty monitor") << "";
    }
    void form3FailureAndRecovery()
    {
        QFETCH(QString, bad);
        TForm3 f(m_fx->dm());
        TForm4 f4(m_fx->dm());
        f.show();
        // A good run first, so that the field has a count that the failing run could wrongly clear
        // or replace.
        f.Memo1->setPlainText("SELECT * FROM adres");
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        const QString counted = f.Edit1->text();
        QCOMPARE(counted, QString::number(count("SELECT COUNT(*) FROM adres")));

        f.Memo1->setPlainText(bad);
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        QCOMPARE(m_told.size(), 1);
        QVERIFY(!m_told[0].isEmpty());
        QCOMPARE(f.Memo1->toPlainText(), bad);
        QVERIFY(!m_fx->dm()->ADOQuery1->isActive());
        QCOMPARE(m_fx->dm()->ADOQuery1->sql(), QStringList{bad});
        // A failed run closes the shared query, so the grid of Form4 is emptied too, although that
        // window did nothing.
        QCOMPARE(f.DBGrid1->model()->rowCount(), 0);
        QCOMPARE(f4.DBGrid1->model()->rowCount(), 0);
        // The field keeps the last count that was really made. This differs from the count labels
        // of the search windows, which are cleared by a failed run.
        QCOMPARE(f.Edit1->text(), counted);
        QVERIFY(f.isVisible() && f.Button1->isEnabled());

        // A search window's good run brings everything back.
        f4.show();
        QTest::mouseClick(f4.Button1, Qt::LeftButton);
        QCOMPARE(m_told.size(), 1);
        QVERIFY(m_fx->dm()->ADOQuery1->isActive());
        // Form3's grid shows the rows found by Form4, while its monitor still holds the failed
        // statement.
        QCOMPARE(f.DBGrid1->model()->rowCount(), likeCount("диагноз", "алкоголь"));
        QCOMPARE(f.Memo1->toPlainText(), bad); // each monitor keeps its own last statement
        // And so does the extended query's own.
        f.Memo1->setPlainText("SELECT * FROM акты");
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        QCOMPARE(m_told.size(), 1);
        QCOMPARE(f.Edit1->text(), QString::number(count("SELECT COUNT(*) FROM акты")));
    }

    void form3DataChangingStatement_data()
    {
        QTest::addColumn<QString>("change");
        // For the update the number goes up from 0 with the changed row, for the delete it falls
        // to 0. The test asks just that it differs, so one comparison serves all three rows.
        QTest::addColumn<QString>("check");      // counts the rows the change made
        QTest::addColumn<QString>("afterwards"); // a select that shows the change
        QTest::newRow("update") << "UPDATE T SET часть = 'изменено' WHERE ФИО_больного = 'кавычки-или'"
                                << "SELECT COUNT(*) FROM T WHERE часть = 'изменено'"
                                << "SELECT * FROM T WHERE часть = 'изменено'";
        QTest::newRow("insert") << "INSERT INTO adres (Лечебное_учреждение) VALUES ('Новая больница')"
                                << "SELECT COUNT(*) FROM adres WHERE Лечебное_учреждение = 'Новая больница'"
                                << "SELECT * FROM adres";
        QTest::newRow("delete on two lines")
            << "DELETE FROM T\nWHERE ФИО_больного LIKE 'граница%'"
            << "SELECT COUNT(*) FROM T WHERE " + like("ФИО_больного", "'граница%'") << "SELECT * FROM T";
    }
    void form3DataChangingStatement()
    {
        QFETCH(QString, change);
        QFETCH(QString, check);
        QFETCH(QString, afterwards);
        const int before = count(check);
        TForm3 f(m_fx->dm());
        f.show();
        f.Edit1->setText("было");
        f.Memo1->setPlainText(change);
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        // The statement is carried out by the database first, and the complaint is about the
        // missing result. So the message does not mean that nothing happened, and running it again
        // would change the data again.
        QCOMPARE(m_told, QStringList{"ADOQuery1: CommandText does not return a result set"});
        QVERIFY(count(check) != before); // the change stays
        QCOMPARE(f.Edit1->text(), QString("было"));
        QVERIFY(!m_fx->dm()->ADOQuery1->isActive());
        QCOMPARE(f.DBGrid1->model()->rowCount(), 0);
        QCOMPARE(f.Memo1->toPlainText(), change);

        f.Memo1->setPlainText(afterwards);
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        QCOMPARE(m_told.size(), 1);
        // The part after " FROM " is reused for the expected count. "SELECT * FROM T WHERE часть =
        // 'изменено'" gives "T WHERE часть = 'изменено'", which is put behind SELECT COUNT(*)
        // FROM.
        QCOMPARE(f.Edit1->text(),
                 QString::number(count("SELECT COUNT(*) FROM " + afterwards.section(" FROM ", 1))));
    }

    // A changing statement that returns a row the reader finishes value by
    // value (a text longer than any bound buffer) still runs once.
    void form3ChangingStatementWithAResultRunsOnce()
    {
        const QString check = "SELECT COUNT(*) FROM adres WHERE Лечебное_учреждение = 'Разовая'";
        QCOMPARE(count(check), 0);
        TForm3 f(m_fx->dm());
        f.show();
        // SQLite has no repeat(). zeroblob(5000) written in hex is 10000 zeros, that is 5000 times
        // '00', and each pair is replaced by one letter. Both backends so return a text of 5000
        // characters.
        f.Memo1->setPlainText("INSERT INTO adres (Лечебное_учреждение) VALUES ('Разовая')\nRETURNING ID, " +
                              QString(m_fx->db().isPostgres() ? "repeat('Ж', 5000)"
                                                              : "replace(hex(zeroblob(5000)), '00', 'Ж')") +
                              " AS длинный");
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        // Checked before the backends part ways. A reader that ran the statement again to fetch
        // the long value would leave two rows here.
        QCOMPARE(count(check), 1);
        if (!m_fx->db().isPostgres()) {
            // The SQLite ODBC driver hands back no rows for RETURNING.
            QCOMPARE(m_told, QStringList{"ADOQuery1: CommandText does not return a result set"});
            return;
        }
        QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join(u'\n')));
        QCOMPARE(f.Edit1->text(), QString("1"));
        QCOMPARE(f.DBGrid1->model()->rowCount(), 1);
        QCOMPARE(m_fx->dm()->ADOQuery1->value("длинный").toString(), QString(5000, QChar(u'Ж')));
    }

    // The extended query runs the user's own statement, but only as shown:
    // text the driver would change on the way is refused before anything
    // changes.
    void form3RefusesWhatTheDriverCannotCarry_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("refusedOnSqlite");
        QTest::addColumn<bool>("refusedOnPostgres");
        QTest::newRow("unpaired surrogate undoing a quote")
            << QString("SELECT * FROM T WHERE ФИО_больного = '") + QChar(0xD800) + "'';DELETE FROM T;--'"
            << true << true;
        // Cut at the NUL, the text would be a plain select that runs without complaint, and nobody
        // would learn that the rest was dropped. So the whole text has to be refused.
        QTest::newRow("NUL") << QString("SELECT * FROM T") + QChar(0) + "; DELETE FROM T" << true << true;
        // From the mushroom on, the driver would be given another statement.
        QTest::newRow("beyond the BMP in a comment")
            << QString::fromUtf8("DELETE FROM T -- \U0001F344\nWHERE Код_записи = -1") << true << false;
    }
    void form3RefusesWhatTheDriverCannotCarry()
    {
        QFETCH(QString, statement);
        QFETCH(bool, refusedOnSqlite);
        QFETCH(bool, refusedOnPostgres);
        const bool refused = onPostgres() ? refusedOnPostgres : refusedOnSqlite;
        const QStringList before = registerRows();
        TForm3 f(m_fx->dm());
        f.show();
        f.Memo1->setPlainText("SELECT * FROM adres");
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        const QString counted = f.Edit1->text();
        f.Memo1->setPlainText(statement);
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        // Also true where the statement does run: no record has the key -1, so the DELETE removes
        // nothing as long as its second line reaches the database.
        QCOMPARE(registerRows(), before);
        // One message in either case, but not the same one. A refusal says that the query was not
        // carried out; PostgreSQL runs the DELETE, and the message is about the missing result.
        QCOMPARE(m_told.size(), 1);
        QCOMPARE(f.Memo1->toPlainText(), statement);
        QCOMPARE(f.Edit1->text(), counted);
        if (refused) {
            QVERIFY2(m_told[0].endsWith("запрос не выполнен"), qPrintable(m_told[0]));
            QVERIFY(m_fx->dm()->ADOQuery1->isActive());
            QCOMPARE(m_fx->dm()->ADOQuery1->sql(), QStringList{"SELECT * FROM adres"});
            QCOMPARE(f.DBGrid1->model()->rowCount(), count("SELECT COUNT(*) FROM adres"));
        } else {
            QCOMPARE(m_told[0], QString("ADOQuery1: CommandText does not return a result set"));
        }
    }

    void countOverALargeRegister()
    {
        // The demo database from init is given up first, so the two fixtures do not exist side by
        // side.
        m_fx.reset();
        m_fx = std::make_unique<DataModuleFixture>(TestDb::Fill::Cases, 50000);
        makeModule();
        // Asked from the database instead of being taken as 50000, since the fill may hold more
        // rows than the number it was given.
        const int rows = count("SELECT COUNT(*) FROM T");
        TForm3 f(m_fx->dm());
        TForm4 f4(m_fx->dm());
        f.show();
        f4.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f) && QTest::qWaitForWindowExposed(&f4));
        // Handles paint events still waiting from the windows being shown, before the counters are
        // attached. Otherwise these would be counted as paints of the walk.
        QCoreApplication::processEvents();
        PaintCounter paints(f.DBGrid1->viewport()), paints4(f4.DBGrid1->viewport());
        f.Memo1->setPlainText("SELECT * FROM T");
        // click() runs the whole search and count before it returns, and the counts are read right
        // after it, before the event loop gets a chance to paint.
        f.Button1->click();
        QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join(u'\n')));
        QCOMPARE(f.Edit1->text(), QString::number(rows));
        // No grid painted while the walk went on; each paints once it is over.
        QCOMPARE(paints.count, 0);
        QCOMPARE(paints4.count, 0);
        QTRY_COMPARE(f.DBGrid1->currentIndex().row(), rows - 1);
        QTRY_COMPARE(f4.DBGrid1->currentIndex().row(), rows - 1);
        QTRY_VERIFY(paints.count >= 1 && paints4.count >= 1);
        // A few repaints are allowed, since the new rows, the new position and the scrolling can
        // each ask for one. A number that grows with the rows is what this rules out.
        QVERIFY2(paints.count <= 3 && paints4.count <= 3, qPrintable(QString::number(paints.count)));

        // Walking again from the last row: the bound grids follow without
        // slowing the walk down (a repaint per row would take many seconds).
        paints.count = paints4.count = 0;
        QElapsedTimer timer;
        timer.start();
        // Called directly, without a button or a new run, so the time measured is that of the walk
        // over a loaded result with two visible grids bound to it.
        QCOMPARE(CountRows(m_fx->dm()->ADOQuery1), QString::number(rows));
        const qint64 ms = timer.elapsed();
        QCOMPARE(paints.count + paints4.count, 0);
        QVERIFY2(ms < 2000, qPrintable(QStringLiteral("%1 ms").arg(ms)));
    }
};

// Makes a main with a QApplication, which the widgets need. The class with Q_OBJECT is declared in
// a .cpp file, so the code that moc writes for it has to be included here, after the class.
QTEST_MAIN(TestRegister)
#include "test_register.moc"
