#include "queryrunner.h"

#include "connection.h"
#include "datasource.h" // dataset.h needs DataSource complete

#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextDocument>

namespace
{

// "в феврале", for "в феврале 2004 года 29 дней".
const QString MonthsIn[12] = {
    QStringLiteral("январе"),  QStringLiteral("феврале"), QStringLiteral("марте"),
    QStringLiteral("апреле"),  QStringLiteral("мае"),     QStringLiteral("июне"),
    QStringLiteral("июле"),    QStringLiteral("августе"), QStringLiteral("сентябре"),
    QStringLiteral("октябре"), QStringLiteral("ноябре"),  QStringLiteral("декабре")};

QString daysWord(int n)
{
    return n == 31 ? QStringLiteral("день") : QStringLiteral("дней");
}

QString dateRangeStatement(const QString &table, const QString &field, const QString &start,
                           const QString &end)
{
    // Both dates first: a refused one must leave nothing half built.
    const QDate from = QueryRunner::parseTypedDate(QueryRunner::StartDate, start);
    const QDate to = QueryRunner::parseTypedDate(QueryRunner::EndDate, end);
    const QString column = table + u'.' + field;
    return QStringLiteral("SELECT * FROM %1 WHERE (((%2)>%3)) AND (((%2)<%4));")
        .arg(table, column, QueryRunner::dateLiteral(from), QueryRunner::dateLiteral(to));
}

// A monitor's text as a statement: every line break a plain one. The document
// ends its paragraphs with U+2029 and keeps a pasted line separator (U+2028)
// as it is; neither is a blank to a database.
QString statementText(const QTextDocument &doc)
{
    // toPlainText() would also turn no-break spaces into blanks; the
    // statement must be read back exactly as it was shown.
    QString text = doc.toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

// Whether the monitor, once given `statement`, reads it back unchanged and the
// driver takes all of it. A carriage return, a paragraph mark or a line
// separator comes back as a line break, U+FDD0 and U+FDD1 (the document's
// frame marks) are dropped; the driver cuts the text at a NUL.
bool monitorShowsExactly(const QString &statement)
{
    if (statement.contains(QChar(0)))
        return false;
    QTextDocument probe;
    probe.setPlainText(statement);
    return statementText(probe) == statement;
}

} // namespace

InvalidDateError::InvalidDateError(const QString &which, const QString &typed, const QString &reason)
    : TbError(which + (typed.isEmpty() ? QString() : QStringLiteral(" «") + typed + QStringLiteral("»")) +
              QStringLiteral(" не принята: ") + reason + QStringLiteral(". ") + QueryRunner::DateFormsHint),
      m_which(which), m_typed(typed)
{
}

namespace QueryRunner
{

QDate parseTypedDate(const QString &which, const QString &typed)
{
    // [0-9], not \d: other scripts' digits are no date here. The separator
    // tells the order: slashes month first, dots day first, never mixed.
    static const QRegularExpression form(
        QStringLiteral("^\\s*([0-9]{1,2})([/.])([0-9]{1,2})\\2([0-9]{4})\\s*$"));
    if (typed.trimmed().isEmpty())
        throw InvalidDateError(which, typed, QStringLiteral("поле пустое"));
    const auto m = form.match(typed);
    if (!m.hasMatch())
        throw InvalidDateError(which, typed,
                               QStringLiteral("ожидаются три числа через косую черту или через точку"));
    const bool dayFirst = m.captured(2) == QLatin1String(".");
    const int month = m.captured(dayFirst ? 3 : 1).toInt();
    const int day = m.captured(dayFirst ? 1 : 3).toInt();
    const int year = m.captured(4).toInt();
    if (year == 0)
        throw InvalidDateError(which, typed, QStringLiteral("года 0 не бывает"));
    if (month < 1 || month > 12) {
        QString reason = QStringLiteral("месяца %1 нет").arg(month);
        if (month > 12 && day >= 1 && day <= 12)
            reason += dayFirst ? QStringLiteral(" (через точку сначала пишется день, потом месяц)")
                               : QStringLiteral(" (через косую черту сначала пишется месяц, потом день)");
        throw InvalidDateError(which, typed, reason);
    }
    const int length = QDate(year, month, 1).daysInMonth();
    if (day < 1 || day > length) {
        QString reason = QStringLiteral("в %1 ").arg(MonthsIn[month - 1]);
        if (month == 2)
            reason += QStringLiteral("%1 года ").arg(year);
        reason += QStringLiteral("%1 %2").arg(length).arg(daysWord(length));
        throw InvalidDateError(which, typed, reason);
    }
    return QDate(year, month, day);
}

QString typedDate(const QDate &date)
{
    return QStringLiteral("%1/%2/%3")
        .arg(date.month())
        .arg(date.day())
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

QString dateLiteral(const QDate &date)
{
    return u'#' + typedDate(date) + u'#';
}

QString PoisoningDateRangeStatement(const QString &start, const QString &end)
{
    return dateRangeStatement(QStringLiteral("T"), QStringLiteral("дата_отравления"), start, end);
}

QString ActsDateRangeStatement(const QString &start, const QString &end)
{
    return dateRangeStatement(QStringLiteral("акты"), QStringLiteral("дата"), start, end);
}

QString KeywordStatement(const QString &field, const QString &keyword)
{
    QString quoted = keyword;
    quoted.replace(u'\'', QLatin1String("''"));
    return QStringLiteral("SELECT * FROM T WHERE (((T.") + field + QStringLiteral(") LIKE '%") + quoted +
           QStringLiteral("%'));");
}

QString monitorText(const QPlainTextEdit *memo)
{
    return statementText(*memo->document());
}

void RunThroughMonitor(QPlainTextEdit *memo, Dataset *target, const std::optional<QString> &statement)
{
    const QString text = statement ? *statement : monitorText(memo);
    if (statement && !monitorShowsExactly(text))
        throw TbError(QStringLiteral("В тексте запроса есть управляющий символ (возврат каретки U+000D, "
                                     "нулевой символ U+0000, знак абзаца U+2029, разделитель строк U+2028 "
                                     "или служебный знак U+FDD0 или U+FDD1), который SQL-монитор не может "
                                     "показать как есть; запрос не выполнен"));
    // Also the user's own statement: what reaches the driver must be what
    // the monitor shows, and the driver's conversion can undo our quoting.
    const QString fault = target->connection()->dialect().statementTextFault(text);
    if (!fault.isEmpty())
        throw TbError(fault + QStringLiteral("; запрос не выполнен"));
    if (statement)
        memo->setPlainText(text);
    target->close();
    target->clearSql();
    const QString sql = monitorText(memo);
    target->addSql(sql);
    // Kept with the caption of the window it ran from, so that the desk can
    // tell its searches apart later.
    StatementHistory *history = target->connection()->history();
    const QString window = memo->window()->windowTitle();
    try {
        target->open();
    } catch (const TbError &e) {
        history->recordFailure(window, sql, e.message());
        throw;
    }
    history->recordRows(window, sql, target->recordCount());
}

QString CountRows(Dataset *dataset)
{
    int count = 0;
    dataset->first();
    while (!dataset->eof()) {
        ++count;
        dataset->next();
    }
    return QString::number(count);
}

} // namespace QueryRunner
