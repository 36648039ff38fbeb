#pragma once

#include "errors.h"
#include "rowcodec.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <memory>

class QSqlDatabase;
class QSqlQuery;

// What differs between the databases behind the data source. The program's
// statements are written in one dialect (date literals #m/d/yyyy#, bare
// Cyrillic names, LIKE with %); a dialect turns them into its database's form.
class SqlDialect
{
  public:
    virtual ~SqlDialect() = default;

    static std::unique_ptr<SqlDialect> forDbms(const QString &dbmsName);

    virtual QString name() const = 0;

    // Rewrites #m/d/yyyy# (optionally with h:mm[:ss]) outside quoted texts,
    // identifiers and comments; everything else stays as written.
    QString rewrite(const QString &sql) const;

    // The canonical stored form of a date and time: text comparison is
    // chronological, and a midnight value equals the literal of its day.
    static QString canonical(const QDateTime &dt);
    static QString canonical(const QDate &d) { return canonical(QDateTime(d, QTime(0, 0))); }

    // Parses the inside of a #…# literal; an invalid text gives an invalid QDateTime.
    static QDateTime parseLiteral(QStringView text);

    // A value as it is bound into a statement of ours.
    virtual QVariant toStorage(const QVariant &value) const;

    // A condition that holds while `column` still has the value `read` as we
    // read it, a field of `kind`; what it binds is appended to `binds`. A date
    // is the moment it stands for, whatever form another program stored it
    // in: the driver hands it over cut to whole milliseconds.
    QString unchangedCondition(const QString &column, FieldKind kind, const QVariant &read,
                               QVariantList &binds) const;

    // Where `text` holds a code unit no driver may be given, -1 if none: a
    // NUL (the drivers cut the text there) or a surrogate without its other
    // half (the PostgreSQL driver then swallows the next code unit, which can
    // undo a doubled quote).
    static qsizetype firstUncarriableUnit(QStringView text);
    // Whether a statement only asks for rows: one statement beginning with
    // SELECT, WITH, VALUES or TABLE (after blanks, comments and parentheses).
    // Only such a statement is read on a reader. Anything else would run there
    // as well as on the main connection; a SET would then stay on the server's
    // reader, which every window of the desk reads through. Whatever this cannot
    // tell goes to the main connection, where it runs once as it always did.
    static bool asksOnlyForRows(const QString &sql);
    // That code unit for a message: "нулевой символ (U+0000)", ...
    static QString describeUncarriable(QChar unit);

    // Why the driver would not take `sql` exactly as written, as the start
    // of a message ("В тексте запроса есть …"); empty when it would.
    QString statementTextFault(QStringView sql) const;

    // Set when the database compares texts without the case of every
    // script (the SQLite extension is missing): `why` finishes a sentence
    // "В запросе есть LIKE, …", and statementTextFault() refuses every
    // statement that compares or folds text rather than let it find too
    // little. Empty: such statements run.
    void setTextFoldingFault(QString why) { m_textFoldingFault = std::move(why); }

    // A condition that holds while the stored date in `column` lies at or
    // after the first bound moment and before the second, whatever form
    // another program stored it in.
    virtual QString withinPeriod(const QString &column) const = 0;

    virtual QString dateLiteral(const QDateTime &dt) const = 0;

    // The calendar day of the stored date in `column` (or of a bound
    // canonical date, `?`), comparable with another such day; empty (NULL)
    // when the stored text is no date.
    virtual QString dayOf(const QString &column) const = 0;
    // How many days the day `later` lies after the day `earlier`, both
    // expressions of dayOf().
    virtual QString daysBetween(const QString &earlier, const QString &later) const = 0;

    // The stored date in `column` as a statement of ours selects it to read
    // through Qt's value path: as the text stored on SQLite, whose driver,
    // asked for a timestamp, reads a date written without seconds
    // ("2005-06-30 10:30") past the end of its buffer; as it is elsewhere.
    // storedDate() makes the value read a date and time.
    virtual QString readableDate(const QString &column) const { return column; }
    // A date read from a column selected by readableDate(): a QDateTime in
    // local time, empty when there is none or the text is no date in one of
    // the forms we and other programs write (yyyy-MM-dd, with HH:mm, :ss and
    // a fraction of a second cut to milliseconds, a 'T' for the blank).
    static QVariant storedDate(const QVariant &read);
    // Column names as the server reports them, quoted. Table names are the
    // program's own and stay bare, so the server folds them as in statements.
    virtual QString quoteIdentifier(const QString &name) const;

    // A name as the server keeps it (PostgreSQL cuts names to 63 bytes), so a
    // field can be found by the full name the statements give it.
    virtual QString storedName(const QString &name) const { return name; }

    // Settings a new connection needs: waits for another program's lock
    // bounded to `lockWaitMs`, and the like.
    virtual QStringList sessionSetup(int lockWaitMs) const = 0;
    // A connection of its own that results are read from a part at a time:
    // what its data source string adds, and the statements that make it read
    // only (a statement that would write fails there and runs on the main
    // connection instead). Whether several results read at once on one such
    // connection each keep the snapshot of their own statement.
    virtual QString readerOptions() const = 0;
    virtual QStringList readerSetup() const = 0;
    virtual bool readersShareConnection() const = 0;
    // Which of the common failures the database's message tells of
    // (another desk's lock, a database that takes no writes, ...).
    virtual DbFailure classify(const QString &message) const = 0;

    // INSERT statement for the given columns; a dialect that can hand the
    // generated key back in the same statement does so.
    virtual QString insertStatement(const QString &table, const QStringList &columns,
                                    const QString &key) const;
    // The key generated by the INSERT just run on the same connection.
    virtual QVariant generatedKey(QSqlDatabase &db, QSqlQuery &insert, const QString &key) const = 0;

  protected:
    // The stored date in `column` lies within the millisecond that starts at
    // the first bound moment; the second is the next millisecond.
    virtual QString withinMillisecond(const QString &column) const = 0;
    // The stored date in `column` is no moment at all.
    virtual QString noMoment(const QString &column) const { return column + QStringLiteral(" IS NULL"); }

    // Whether characters beyond the Basic Multilingual Plane reach the
    // database intact in the text of a statement.
    virtual bool carriesSupplementaryInStatements() const { return true; }
    // A hook for dialects that must also change words outside literals.
    virtual QString rewriteWord(QStringView word) const { return word.toString(); }
    // The quoted pattern right after LIKE (with no ESCAPE clause), quotes included.
    virtual QString rewriteLikePattern(QStringView literal) const { return literal.toString(); }

  private:
    QString m_textFoldingFault;
};

class SqliteDialect : public SqlDialect
{
  public:
    QString name() const override { return QStringLiteral("SQLite"); }
    QString withinPeriod(const QString &column) const override;
    QString dateLiteral(const QDateTime &dt) const override;
    QString dayOf(const QString &column) const override;
    QString daysBetween(const QString &earlier, const QString &later) const override;
    QString readableDate(const QString &column) const override;
    QVariant generatedKey(QSqlDatabase &db, QSqlQuery &insert, const QString &key) const override;
    QStringList sessionSetup(int lockWaitMs) const override;
    QString readerOptions() const override;
    QStringList readerSetup() const override;
    bool readersShareConnection() const override;
    DbFailure classify(const QString &message) const override;

  protected:
    QString withinMillisecond(const QString &column) const override;
    QString noMoment(const QString &column) const override;

    // Its driver has no wide-character entry points: the driver manager
    // converts the statement, and cuts it short at such a character.
    // Bound values are not converted there and keep them.
    bool carriesSupplementaryInStatements() const override { return false; }
};

// PostgreSQL through its Unicode ODBC driver. LIKE becomes ILIKE so that
// Cyrillic matches without regard to case, as on the embedded database.
class PostgresDialect : public SqlDialect
{
  public:
    QString name() const override { return QStringLiteral("PostgreSQL"); }
    QString withinPeriod(const QString &column) const override;
    QString dateLiteral(const QDateTime &dt) const override;
    QString dayOf(const QString &column) const override;
    QString daysBetween(const QString &earlier, const QString &later) const override;
    QString insertStatement(const QString &table, const QStringList &columns,
                            const QString &key) const override;
    QVariant generatedKey(QSqlDatabase &db, QSqlQuery &insert, const QString &key) const override;
    QStringList sessionSetup(int lockWaitMs) const override;
    QString readerOptions() const override;
    QStringList readerSetup() const override;
    bool readersShareConnection() const override;
    DbFailure classify(const QString &message) const override;
    QString storedName(const QString &name) const override;

  protected:
    QString withinMillisecond(const QString &column) const override;
    QString rewriteWord(QStringView word) const override;
    QString rewriteLikePattern(QStringView literal) const override;
};
