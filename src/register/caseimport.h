#pragma once

#include "rowcodec.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

class Connection;
struct DuplicateCase;

// A CSV file of cases read into the register (table T): as our own grids
// save it («Сохранить как CSV») and as spreadsheets write it. No widgets:
// the window «Импорт случаев» shows what this finds.
namespace caseimport
{
// A file's text split into records. Line numbers count the file's lines from
// 1 (the header is line 1), so that a record whose quoted field holds line
// breaks is told by the line it starts on.
struct CsvTable {
    QChar separator = u';';
    QString encoding; // "UTF-8" or "Windows-1251"
    QStringList header;
    std::vector<QStringList> records;
    std::vector<int> lines; // the line each record starts on
};

// The text of a file: UTF-8 when it is valid UTF-8 (a byte order mark is
// dropped), else Windows-1251, as Russian spreadsheets save "CSV".
QString decode(const QByteArray &bytes, QString *encoding = nullptr);

// Splits a text into records: the separator is ';' or ',', whichever the
// header line holds more of outside quotes; fields may be quoted, quotes
// doubled inside, separators and line breaks inside quotes kept. Empty
// lines are passed over. A quoted field that our own export guarded against
// spreadsheets (' put before a formula's first sign) gets its text back.
CsvTable parse(const QString &text);

// A cell the check refused.
struct Refusal {
    int line = 0;   // the record's line in the file
    int column = 0; // from 1
    QString header; // the column's header
    QString text;   // the cell as the file has it
    QString reason; // in Russian, for the desk
};

// The fields of T a column may go into, in the order of the table; the key
// (Код_записи) is not among them: the database gives new cases their keys.
struct Field {
    QString name;
    FieldKind kind;
    int maxLength; // 0: no limit
};
const QList<Field> &fields();
// The field a header names (letters of any case, blanks taken for '_'), -1
// when none. The header "Название" stands for the diagnosis.
int fieldForHeader(const QString &header);

// A parsed file, its columns' fields and the outcome of the check.
class Import
{
  public:
    // Throws TbError when the file cannot be read.
    void readFile(const QString &path);
    void setText(const QString &text);
    void setBytes(const QByteArray &bytes);

    const CsvTable &table() const { return m_table; }
    int columnCount() const { return int(m_table.header.size()); }
    int recordCount() const { return int(m_table.records.size()); }

    // The field (index into fields()) each column goes into, -1 for none;
    // taken from the headers when the file is read. A field chosen for one
    // column is taken away from any other.
    int fieldOf(int column) const { return m_mapping.value(column, -1); }
    void setField(int column, int field);
    // Whether any column goes into a field.
    bool loadsAnyField() const { return !storedFields().isEmpty(); }
    // Whether a column goes into Код_болезни, by which the main window lists cases.
    bool loadsDiagnosis() const;

    // Checks every cell of every record against the field its column goes
    // into; the diagnosis by key or name, from diagnoz. Throws DatabaseError.
    void check(Connection *connection);
    bool checked() const { return m_checked; }
    const QList<Refusal> &refusals() const { return m_refusals; }
    // Whether record `index` is stored: a record with a refused cell is not.
    bool accepted(int index) const
    {
        return index < int(m_accepted.size()) && m_accepted[std::size_t(index)];
    }
    int acceptedCount() const { return m_acceptedCount; }
    // The value record `index` gives field `field`, as checked.
    QVariant value(int index, int field) const;

    // The stored case that accepted record `index` may repeat (DuplicateCase's
    // rule), for the records shown in a preview. Throws DatabaseError.
    std::optional<DuplicateCase> duplicateOf(Connection *connection, int index) const;

    // Stores every accepted record in one transaction on the connection.
    // keepGoing is asked now and then with the number stored so far; false
    // rolls back, stores nothing and returns false. A failing statement rolls
    // back and throws DatabaseError. Returns true when all went in.
    bool store(Connection *connection, const std::function<bool(int stored)> &keepGoing) const;

  private:
    void checkRecord(int index, const QHash<qlonglong, bool> &keys, const QHash<QString, qlonglong> &names);
    QList<int> storedFields() const;

    CsvTable m_table;
    QList<int> m_mapping;
    bool m_checked = false;
    QList<Refusal> m_refusals;
    std::vector<bool> m_accepted;
    int m_acceptedCount = 0;
    // Per record, the checked value of each field of fields() (invalid: none).
    std::vector<std::vector<QVariant>> m_values;
};

// A date typed in any of the forms the desk uses: 31.12.2004, 12/31/2004
// (month first, as the program's date literals), 2004-12-31, each with a
// time (H:mm or H:mm:ss) or without, and the locale's own forms.
std::optional<QVariant> parseDate(const QString &text, FieldKind kind);
} // namespace caseimport
