/*
 * Loads cases from a CSV file into the table T. Bytes are decoded and split into a header and
 * records, headers are matched to fields, check() converts the records and lists what it refuses,
 * and store() inserts the accepted ones in one transaction. Import keeps the state between these
 * steps: a new text resets the mapping and the results, a changed mapping calls for another
 * check(), and store() writes what the last check() accepted. Places in fields() tie it together,
 * since the mapping, the converted values and the inserted columns are all numbered by them.
 */
#include "caseimport.h"

#include "connection.h"
#include "dataset.h"
#include "duplicatecase.h"
#include "errors.h"
#include "gridexport.h"
#include "textfold.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>
#include <algorithm>

namespace caseimport
{
namespace
{
const QString DiagnosisField = QStringLiteral("Код_болезни");

// Folded for comparing headers and diagnosis names: case of any script,
// blanks run together.
QString comparable(const QString &text)
{
    // simplified() also drops blanks at both ends, so " Код  болезни " compares equal to "код
    // болезни".
    return textfold::folded(text.simplified());
}

// Reads at most `most` digits and moves `at` past them; -1 means there was none, which keeps a
// missing number apart from 0. The test against 128 shuts out other scripts' digits, which
// isDigit() accepts. "123" with `most` 2 gives 12 and leaves `at` on the 3, where the caller's
// next test fails.
int digitsAt(QStringView s, qsizetype &at, int most)
{
    int value = 0, n = 0;
    while (at < s.size() && n < most && s[at].isDigit() && s[at].unicode() < 128) {
        value = value * 10 + (s[at].unicode() - u'0');
        ++at;
        ++n;
    }
    return n ? value : -1;
}

// The desk's own forms read by hand: QLocale's parser takes tens of
// microseconds a value, which a file of a hundred thousand cases with three
// dates each would feel.
std::optional<QDateTime> quickDate(QStringView s)
{
    // An empty result does not mean a bad date, only that the text has none of these forms;
    // parseDate() then tries the slower parser.
    qsizetype at = 0;
    int day, month, year;
    const int first = digitsAt(s, at, 4);
    if (first < 0 || at >= s.size())
        return std::nullopt;
    const QChar sep = s[at];
    // `at` started from 0, so it is now the length of the first number. Together with the
    // separator it decides the order of the parts.
    const qsizetype firstDigits = at;
    ++at;
    const int second = digitsAt(s, at, 2);
    if (second < 0 || at >= s.size() || s[at] != sep)
        return std::nullopt;
    ++at;
    // "2004-01-12", "12.01.2004" and "1/12/2004" all give 12 January 2004: year first with dashes,
    // day first with dots, month first with slashes.
    if (sep == u'-' && firstDigits == 4) {
        year = first;
        month = second;
        day = digitsAt(s, at, 2);
    } else if ((sep == u'.' || sep == u'/') && firstDigits <= 2) {
        const qsizetype yearFrom = at;
        year = digitsAt(s, at, 4);
        // Exactly four digits: "12.01.04" must not pass as the year 4.
        if (at - yearFrom != 4)
            return std::nullopt;
        day = sep == u'.' ? first : second;
        month = sep == u'.' ? second : first;
    } else {
        return std::nullopt;
    }
    // Also catches a missing day, which digitsAt() returned as -1, and days the month lacks, such
    // as 30 February.
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    if (at == s.size())
        return QDateTime(date, QTime(0, 0));
    if (s[at] != u' ' && s[at] != u'T')
        return std::nullopt;
    ++at;
    const int hour = digitsAt(s, at, 2);
    if (hour < 0 || at >= s.size() || s[at] != u':')
        return std::nullopt;
    ++at;
    const qsizetype minuteFrom = at;
    // The hour may have one digit, minutes and seconds need two: "9:05" passes, "9:5" does not.
    const int minute = digitsAt(s, at, 2);
    if (at - minuteFrom != 2)
        return std::nullopt;
    // Seconds may be left out, but after the minutes nothing else may follow, and after the
    // seconds nothing at all.
    int second_ = 0;
    if (at < s.size()) {
        if (s[at] != u':')
            return std::nullopt;
        ++at;
        const qsizetype secondFrom = at;
        second_ = digitsAt(s, at, 2);
        if (at - secondFrom != 2 || at != s.size())
            return std::nullopt;
    }
    const QTime time(hour, minute, second_);
    if (!time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

// How many statements a batch of rows goes in: the SQLite driver compiles a
// statement again at every execution, so one row a statement would spend
// its time in the parser.
constexpr int RowsPerStatement = 50;
} // namespace

// UTF-8 goes first because it can be disproved, while Windows-1251 gives a character to nearly any
// byte. "Да" in Windows-1251 is C4 E0, and E0 cannot follow C4 in UTF-8, so the text falls through
// to the second decoder. `encoding` may be null.
QString decode(const QByteArray &bytes, QString *encoding)
{
    // Stateless makes a character cut off at the end of the bytes an error instead of something to
    // be continued by a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError()) {
        // A byte order mark left in place would become part of the first header and keep it from
        // matching its field.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        if (encoding)
            *encoding = QStringLiteral("UTF-8");
        return text;
    }
    QStringDecoder cp1251("windows-1251");
    // Not every Qt build knows this encoding by name.
    if (!cp1251.isValid())
        throw TbError(QStringLiteral("Файл не в кодировке UTF-8, а кодировка Windows-1251 недоступна"));
    if (encoding)
        *encoding = QStringLiteral("Windows-1251");
    return cp1251(bytes);
}

// Nothing is refused here: a quote that is never closed simply runs to the end of the text. The
// result keeps `records` and `lines` in step, one line number for each record.
CsvTable parse(const QString &text)
{
    CsvTable table;
    // The separator: whichever of ';' and ',' the header line has more of.
    {
        // Quoted parts are passed over, so the header "a;b",c,d counts two commas and no
        // semicolon. A tie, none of either included, goes to the semicolon.
        int semicolons = 0, commas = 0;
        bool quoted = false;
        for (const QChar c : text) {
            if (c == u'"')
                quoted = !quoted;
            else if (!quoted && (c == u'\n' || c == u'\r'))
                break;
            else if (!quoted && c == u';')
                ++semicolons;
            else if (!quoted && c == u',')
                ++commas;
        }
        table.separator = commas > semicolons ? u',' : u';';
    }
    const char16_t sep = table.separator.unicode();
    const qsizetype n = text.size();
    const QChar *p = text.constData();
    qsizetype i = 0;
    int line = 1;
    bool headerDone = false;
    while (i < n) {
        // A quoted field may span several lines; the record is reported by the line it begins on.
        const int startLine = line;
        QStringList record;
        bool lineEnded = false;
        // One record: fields until an unquoted line end.
        while (!lineEnded) {
            QString field;
            bool wasQuoted = false;
            if (i < n && p[i] == u'"') {
                wasQuoted = true;
                ++i;
                for (;;) {
                    if (i >= n)
                        break;
                    const QChar c = p[i];
                    if (c == u'"') {
                        // A doubled quote stands for one and does not close the field: "a""b"
                        // reads as a"b.
                        if (i + 1 < n && p[i + 1] == u'"') {
                            field += u'"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    // CR LF counts as one line: a CR is counted only when no LF follows it.
                    if (c == u'\n')
                        ++line;
                    else if (c == u'\r' && !(i + 1 < n && p[i + 1] == u'\n'))
                        ++line;
                    field += c;
                    ++i;
                }
                // Whatever follows the closing quote up to the separator
                // belongs to the field, as spreadsheets read it.
                const qsizetype from = i;
                while (i < n && p[i] != sep && p[i] != u'\n' && p[i] != u'\r')
                    ++i;
                if (i > from)
                    field += QStringView(p + from, i - from);
            } else {
                const qsizetype from = i;
                while (i < n && p[i] != sep && p[i] != u'\n' && p[i] != u'\r')
                    ++i;
                field = QString(p + from, i - from);
            }
            // Our export put ' before a text a spreadsheet would run, and
            // quoted it: the text is what follows.
            if (wasQuoted && field.size() > 1 && field.front() == u'\'' &&
                GridExport::looksLikeFormula(QStringView(field).sliced(1)))
                field.remove(0, 1);
            record << field;
            if (i >= n) {
                lineEnded = true;
            } else if (p[i] == sep) {
                // A separator promises another field, so a text ending in "a;" gives "a" and an
                // empty field.
                ++i;
            } else {
                if (p[i] == u'\r' && i + 1 < n && p[i + 1] == u'\n')
                    ++i;
                ++i;
                ++line;
                lineEnded = true;
            }
        }
        // Blank lines are skipped but were counted, so later line numbers stay right. A line of
        // bare separators has several fields and stays a record.
        const bool empty = record.size() == 1 && record.first().isEmpty();
        if (empty)
            continue;
        if (!headerDone) {
            table.header = record;
            headerDone = true;
            continue;
        }
        table.records.push_back(std::move(record));
        table.lines.push_back(startLine);
    }
    return table;
}

// The order is part of the contract: mappings and converted values are indexed by it,
// fieldForHeader() returns 0 for the diagnosis, and duplicateOf() names three places by number. A
// length of 0 sets no limit.
const QList<Field> &fields()
{
    static const QList<Field> list = {
        {DiagnosisField, FieldKind::Integer, 0},
        {QStringLiteral("№_извещения"), FieldKind::Text, 255},
        {QStringLiteral("часть"), FieldKind::Text, 255},
        {QStringLiteral("дата_документа"), FieldKind::DateTime, 0},
        {QStringLiteral("дата_отравления"), FieldKind::DateTime, 0},
        {QStringLiteral("дата_поступления"), FieldKind::DateTime, 0},
        {QStringLiteral("диагноз"), FieldKind::Text, 255},
        {QStringLiteral("обстоятельства_отравления"), FieldKind::Text, 0},
        {QStringLiteral("вх_номер"), FieldKind::Text, 255},
        {QStringLiteral("ФИО_больного"), FieldKind::Text, 255},
        {QStringLiteral("адрес_части"), FieldKind::Text, 255},
        {QStringLiteral("исх_номер"), FieldKind::Text, 255},
    };
    return list;
}

int fieldForHeader(const QString &header)
{
    // Blanks turn into underscores, so "Дата документа" finds дата_документа. "Название" leads to
    // the diagnosis as well, since checkRecord() takes a name there as readily as a key.
    QString h = comparable(header);
    h.replace(u' ', u'_');
    if (h == comparable(QStringLiteral("Название")))
        return 0;
    const QList<Field> &all = fields();
    for (int f = 0; f < all.size(); ++f)
        if (comparable(all[f].name) == h)
            return f;
    return -1;
}

// Three outcomes: no result for a text that is not a date, an invalid QVariant for an empty one,
// otherwise the value. Callers must test the optional before the variant.
std::optional<QVariant> parseDate(const QString &text, FieldKind kind)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QVariant();
    std::optional<QDateTime> dt = quickDate(t);
    if (!dt)
        return Dataset::parseText(t, kind);
    if (kind == FieldKind::Date)
        return QVariant(dt->date());
    return QVariant(*dt);
}

void Import::readFile(const QString &path)
{
    QFile file(path);
    // Thrown before anything is replaced, so a file that cannot be read leaves the earlier table
    // in place.
    if (!file.open(QIODevice::ReadOnly))
        throw TbError(QStringLiteral("Не удалось прочитать файл «%1»: %2").arg(path, file.errorString()));
    setBytes(file.readAll());
}

void Import::setBytes(const QByteArray &bytes)
{
    QString encoding;
    const QString text = decode(bytes, &encoding);
    setText(text);
    // Must follow setText(), which sets the encoding to UTF-8 for text that did not come from
    // bytes.
    m_table.encoding = encoding;
}

void Import::setText(const QString &text)
{
    m_table = parse(text);
    m_table.encoding = QStringLiteral("UTF-8");
    m_mapping.clear();
    for (int c = 0; c < columnCount(); ++c) {
        const int f = fieldForHeader(m_table.header[c]);
        // The first column to claim a field keeps it. With both "Код_болезни" and "Название" in
        // the header, the later one stays unmapped.
        m_mapping << (m_mapping.contains(f) ? -1 : f);
    }
    // Results are indexed by record, so those of the earlier text cannot outlive it.
    m_checked = false;
    m_refusals.clear();
    m_accepted.clear();
    m_acceptedCount = 0;
    m_values.clear();
}

void Import::setField(int column, int field)
{
    if (column < 0 || column >= m_mapping.size())
        return;
    // The field is taken away from whichever column had it, so that two columns never fill the
    // same one. A negative `field` just unmaps the column.
    if (field >= 0)
        for (int &f : m_mapping)
            if (f == field)
                f = -1;
    m_mapping[column] = field;
    m_checked = false;
}

void Import::check(Connection *connection)
{
    connection->ensureOpen();
    // The diagnoses are read once, and the records are then compared in memory instead of with a
    // query each.
    QHash<qlonglong, bool> keys;
    QHash<QString, qlonglong> names;
    QSqlQuery q = connection->select(QStringLiteral("SELECT ID, Название FROM diagnoz ORDER BY ID"));
    while (q.next()) {
        const qlonglong id = q.value(0).toLongLong();
        keys.insert(id, true);
        // Rows come by ascending ID and the first of equal names stays, so a repeated name means
        // the lowest ID.
        const QString name = comparable(q.value(1).toString());
        if (!name.isEmpty() && !names.contains(name))
            names.insert(name, id);
    }
    m_refusals.clear();
    // Sized to the records up front, because checkRecord() writes by record index.
    m_accepted.assign(m_table.records.size(), false);
    m_values.assign(m_table.records.size(), {});
    m_acceptedCount = 0;
    for (int r = 0; r < recordCount(); ++r)
        checkRecord(r, keys, names);
    m_checked = true;
}

void Import::checkRecord(int index, const QHash<qlonglong, bool> &keys,
                         const QHash<QString, qlonglong> &names)
{
    const QStringList &record = m_table.records[std::size_t(index)];
    const int line = m_table.lines[std::size_t(index)];
    const QList<Field> &all = fields();
    // Begins with invalid values: a field without a column, or one a short record does not reach,
    // stays so and is stored as null.
    std::vector<QVariant> values(std::size_t(all.size()));
    bool ok = true;
    // A refusal does not end the check, so one pass reports the faults of all the record's fields.
    // Columns are numbered from 1 for the reader, and one beyond the header gets an empty title.
    const auto refuse = [&](int column, const QString &text, const QString &reason) {
        m_refusals << Refusal{line, column + 1, m_table.header.value(column), text, reason};
        ok = false;
    };
    for (int c = 0; c < columnCount() && c < record.size(); ++c) {
        const int f = fieldOf(c);
        if (f < 0)
            continue;
        const Field &field = all[f];
        const QString &text = record[c];
        QVariant v;
        if (const qsizetype bad = SqlDialect::firstUncarriableUnit(text); bad >= 0) {
            refuse(c, text,
                   QStringLiteral("в тексте есть %1").arg(SqlDialect::describeUncarriable(text[bad])));
            continue;
        }
        // Within the cases `break` goes on to keep v, while `continue` moves to the next column
        // after a refusal.
        switch (field.kind) {
        case FieldKind::Integer: {
            // The diagnosis: its key in diagnoz, or its name there.
            const QString t = text.trimmed();
            if (t.isEmpty())
                break;
            // A key as the grids show it ("1 234" in a Russian locale) or plain.
            const std::optional<QVariant> number = Dataset::parseText(t, FieldKind::Integer);
            // A number is tried first: "12" is looked up as key 12 only, even if some diagnosis
            // were named "12".
            if (number) {
                const qlonglong key = number->toLongLong();
                if (!keys.contains(key)) {
                    refuse(c, text, QStringLiteral("нет диагноза с кодом %1").arg(key));
                    continue;
                }
                v = key;
            } else {
                const auto found = names.constFind(comparable(t));
                if (found == names.constEnd()) {
                    refuse(c, text, QStringLiteral("нет диагноза «%1» в справочнике").arg(t));
                    continue;
                }
                v = found.value();
            }
            break;
        }
        case FieldKind::DateTime:
        case FieldKind::Date: {
            const std::optional<QVariant> d = parseDate(text, field.kind);
            if (!d) {
                refuse(c, text,
                       QStringLiteral("не дата: введите дату в форме ДД.ММ.ГГГГ, ММ/ДД/ГГГГ или ГГГГ-ММ-ДД"));
                continue;
            }
            v = *d;
            break;
        }
        default:
            // Text is kept as it stands, outer blanks included, and its length is counted in
            // UTF-16 units. An empty one leaves v invalid.
            if (field.maxLength > 0 && text.size() > field.maxLength) {
                refuse(c, text,
                       QStringLiteral("текст длиннее %1 знаков (%2)").arg(field.maxLength).arg(text.size()));
                continue;
            }
            if (!text.isEmpty())
                v = text;
        }
        values[std::size_t(f)] = v;
    }
    // Extra separators at the end of a line do no harm, but text beyond the last header has
    // nowhere to go and would be lost silently.
    for (int c = columnCount(); c < record.size(); ++c)
        if (!record[c].isEmpty())
            refuse(c, record[c], QStringLiteral("лишнее поле: у столбца нет заголовка"));
    // Values are kept for whole records only; a refused one keeps an empty row, for which value()
    // returns an invalid QVariant.
    if (ok) {
        m_accepted[std::size_t(index)] = true;
        ++m_acceptedCount;
        m_values[std::size_t(index)] = std::move(values);
    }
}

QVariant Import::value(int index, int field) const
{
    if (index < 0 || index >= int(m_values.size()))
        return {};
    const std::vector<QVariant> &row = m_values[std::size_t(index)];
    return field >= 0 && field < int(row.size()) ? row[std::size_t(field)] : QVariant();
}

std::optional<DuplicateCase> Import::duplicateOf(Connection *connection, int index) const
{
    if (!accepted(index))
        return std::nullopt;
    // These stand for Код_болезни, дата_отравления and ФИО_больного; reordering fields() means
    // changing them too.
    const int diagnosis = 0, poisoned = 4, patient = 9; // places in fields()
    // No stored key is negative: every stored case is a candidate.
    return DuplicateCase::find(connection, QVariant(qlonglong(-1)), value(index, patient).toString(),
                               value(index, diagnosis), value(index, poisoned));
}

QList<int> Import::storedFields() const
{
    QList<int> list;
    for (int f : m_mapping)
        if (f >= 0)
            list << f;
    // Sorting puts the columns in the order of fields(), whatever the file's order: a mapping of
    // 9, -1, 0, 4 gives 0, 4, 9.
    std::sort(list.begin(), list.end());
    return list;
}

bool Import::loadsDiagnosis() const
{
    for (int f : m_mapping)
        if (f >= 0 && fields()[f].name == DiagnosisField)
            return true;
    return false;
}

// Returns true once everything is committed and false when keepGoing declines; a database error
// throws. In the last two cases nothing stays stored.
bool Import::store(Connection *connection, const std::function<bool(int stored)> &keepGoing) const
{
    const QList<int> stored = storedFields();
    // With nothing to insert the callback is still asked once, and no transaction is opened.
    if (stored.isEmpty() || m_acceptedCount == 0)
        return keepGoing(0);
    connection->ensureOpen();
    const SqlDialect &d = connection->dialect();
    QStringList names, marks;
    for (int f : stored) {
        names << d.quoteIdentifier(fields()[f].name);
        marks << QStringLiteral("?");
    }
    const QString tuple = u'(' + marks.join(u',') + u')';
    // For two rows of three fields the values part is (?,?,?),(?,?,?).
    const auto statement = [&](int rows) {
        QStringList tuples;
        for (int i = 0; i < rows; ++i)
            tuples << tuple;
        return QStringLiteral("INSERT INTO T (%1) VALUES %2").arg(names.join(u','), tuples.join(u','));
    };
    QSqlDatabase db = connection->database();
    const QString batchSql = statement(RowsPerStatement);
    if (!db.transaction())
        throw connection->failure(databaseMessage(db.lastError()), QStringLiteral("BEGIN"));
    bool done = false;
    // Whatever stops the loading takes back what it stored.
    struct Rollback {
        QSqlDatabase &db;
        bool &done;
        // Runs on an early return and on an exception alike. The queries are declared after this
        // guard, so they are destroyed before it rolls back.
        ~Rollback()
        {
            if (!done)
                db.rollback();
        }
    } rollback{db, done};

    QSqlQuery batch(db);
    batch.setForwardOnly(true);
    // Prepared once and bound anew for each full batch.
    if (!batch.prepare(batchSql))
        throw connection->failure(databaseMessage(batch.lastError()), batchSql);
    // Empty values keep their kind, so that the drivers bind them as such.
    std::vector<QVariant> empties;
    for (int f : stored) {
        const FieldKind k = fields()[f].kind;
        empties.push_back(k == FieldKind::Integer ? QVariant(QMetaType::fromType<qlonglong>())
                                                  : QVariant(QMetaType::fromType<QString>()));
    }
    // `at` runs on from row to row within a statement: with three fields the second row's values
    // begin at position 3.
    const auto bindRow = [&](QSqlQuery &q, int &at, int record) {
        for (std::size_t i = 0; i < std::size_t(stored.size()); ++i) {
            const QVariant &v = m_values[std::size_t(record)][std::size_t(stored[qsizetype(i)])];
            q.bindValue(at++, v.isValid() ? d.toStorage(v) : empties[i]);
        }
    };
    const auto run = [&](QSqlQuery &q, const QString &sql) {
        if (!q.exec())
            throw connection->failure(databaseMessage(q.lastError()), sql);
    };

    QElapsedTimer sinceAsked;
    sinceAsked.start();
    // Asked before the first row as well, so a caller can stop at once.
    if (!keepGoing(0))
        return false;
    int storedCount = 0;
    std::vector<int> pending;
    pending.reserve(RowsPerStatement);
    for (int r = 0; r < recordCount(); ++r) {
        if (!m_accepted[std::size_t(r)])
            continue;
        pending.push_back(r);
        if (int(pending.size()) < RowsPerStatement)
            continue;
        int at = 0;
        for (int rec : pending)
            bindRow(batch, at, rec);
        run(batch, batchSql);
        storedCount += int(pending.size());
        pending.clear();
        // The callback is asked only after a full batch and no more often than every 100 ms, so
        // that a large file does not spend its time on progress.
        if (sinceAsked.elapsed() >= 100) {
            sinceAsked.start();
            if (!keepGoing(storedCount))
                return false;
        }
    }
    // What is left needs a statement with fewer placeholders: 120 accepted records go in as 50, 50
    // and 20.
    if (!pending.empty()) {
        const QString restSql = statement(int(pending.size()));
        QSqlQuery rest(db);
        if (!rest.prepare(restSql))
            throw connection->failure(databaseMessage(rest.lastError()), restSql);
        int at = 0;
        for (int rec : pending)
            bindRow(rest, at, rec);
        run(rest, restSql);
        storedCount += int(pending.size());
    }
    // The last chance to stop; after the commit there is nothing to take back.
    if (!keepGoing(storedCount))
        return false;
    // Releases the statement first, since SQLite can refuse to commit while one is still active.
    batch.finish();
    if (!db.commit())
        throw connection->failure(databaseMessage(db.lastError()), QStringLiteral("COMMIT"));
    // Set only after the commit succeeded, so a failed commit is rolled back too.
    done = true;
    return true;
}

} // namespace caseimport
