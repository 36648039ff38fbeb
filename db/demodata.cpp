#include "dbsetup.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <array>
#include <stdexcept>
#include <vector>

namespace dbsetup
{

namespace
{

[[noreturn]] void fail(const QSqlError &error, const QString &sql)
{
    QString message = error.text().trimmed();
    if (!sql.isEmpty())
        message += QStringLiteral("\nSQL: ") + sql.simplified();
    throw std::runtime_error(message.toStdString());
}

QVariant nullText()
{
    return QVariant(QMetaType::fromType<QString>());
}

// A typed empty date: the driver binds it as a timestamp, not as text.
QVariant nullDate()
{
    return QVariant(QMetaType::fromType<QDateTime>());
}

// Rolls back unless committed, so a failed load leaves the database as it was.
class Transaction
{
  public:
    explicit Transaction(QSqlDatabase &db) : db_(db)
    {
        if (!db_.transaction())
            fail(db_.lastError(), QStringLiteral("BEGIN"));
    }
    ~Transaction()
    {
        if (!done_)
            db_.rollback();
    }
    void commit()
    {
        if (!db_.commit())
            fail(db_.lastError(), QStringLiteral("COMMIT"));
        done_ = true;
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

  private:
    QSqlDatabase &db_;
    bool done_ = false;
};

// The canonical text written digit by digit: going through QDateTime would
// consult the local time zone (a stat() of /etc/localtime) for every value,
// which dominated bulk loading.
QString stamp(const QDate &d, const QTime &t = QTime(0, 0))
{
    char buf[20];
    const auto put = [&buf](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            buf[at + i] = char('0' + value % 10);
    };
    put(0, d.year(), 4);
    buf[4] = '-';
    put(5, d.month(), 2);
    buf[7] = '-';
    put(8, d.day(), 2);
    buf[10] = ' ';
    put(11, t.hour(), 2);
    buf[13] = ':';
    put(14, t.minute(), 2);
    buf[16] = ':';
    put(17, t.second(), 2);
    return QString::fromLatin1(buf, 19);
}

// A date (and time) value for the loaders; Inserter turns it into what the
// connection's server stores. UTC keeps the time zone out of it for the same
// reason as above.
QVariant dateValue(const QDate &d, const QTime &t = QTime(0, 0))
{
    return QDateTime(d, t, Qt::UTC);
}

QVariant dateOnly(const QDate &d)
{
    return dateValue(d);
}

void execute(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        fail(q.lastError(), sql);
}

// One prepared INSERT reused for every row; values are always bound, never
// spliced into the text. With rows > 1 one statement carries several rows.
class Inserter
{
  public:
    Inserter(QSqlDatabase &db, Flavour flavour, const QString &table, const QStringList &fields,
             const QString &key = QString(), int rows = 1)
        : q_(db), flavour_(flavour), db_(db), count_(int(fields.size()) * rows), wantKey_(!key.isEmpty())
    {
        Q_ASSERT(rows == 1 || key.isEmpty());
        QStringList marks;
        for (qsizetype i = 0; i < fields.size(); ++i)
            marks << QStringLiteral("?");
        const QString tuple = QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
        QStringList tuples;
        for (int i = 0; i < rows; ++i)
            tuples << tuple;
        sql_ = QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                   .arg(table, fields.join(QStringLiteral(", ")), tuples.join(QStringLiteral(", ")));
        if (wantKey_ && flavour_ == Flavour::PostgreSQL)
            sql_ += QStringLiteral(" RETURNING ") + key;
        q_.setForwardOnly(true);
        if (!q_.prepare(sql_))
            fail(q_.lastError(), sql_);
    }

    // Takes values for all the rows of one statement. Returns the generated
    // key when the inserter was made with a key name.
    qint64 insert(const QVariantList &values)
    {
        Q_ASSERT(values.size() == count_);
        for (int i = 0; i < count_; ++i)
            q_.bindValue(i, storage(values.at(i)));
        if (!q_.exec())
            fail(q_.lastError(), sql_);
        if (!wantKey_)
            return 0;
        if (flavour_ == Flavour::PostgreSQL) {
            if (!q_.next())
                fail(q_.lastError(), sql_);
            return q_.value(0).toLongLong();
        }
        // Qt's ODBC driver has no lastInsertId() for SQLite; the same
        // connection knows the rowid it just made.
        QSqlQuery k(db_);
        if (!k.exec(QStringLiteral("SELECT last_insert_rowid()")) || !k.next())
            fail(k.lastError(), QStringLiteral("SELECT last_insert_rowid()"));
        return k.value(0).toLongLong();
    }

  private:
    // SQLite gets dates as the canonical text; PostgreSQL gets them bound as
    // timestamps, which its timestamp columns take without a cast.
    QVariant storage(const QVariant &v) const
    {
        if (flavour_ != Flavour::SQLite || v.metaType().id() != QMetaType::QDateTime)
            return v;
        if (v.isNull())
            return nullText();
        const QDateTime dt = v.toDateTime();
        return stamp(dt.date(), dt.time());
    }

    QSqlQuery q_;
    Flavour flavour_;
    QSqlDatabase &db_;
    QString sql_;
    int count_;
    bool wantKey_;
};

// Bulk rows go in batches: the SQLite ODBC driver compiles the statement
// again on every execution, so one statement per row spends most of its time
// in SQLite's parser.
class BatchInserter
{
  public:
    BatchInserter(QSqlDatabase &db, Flavour flavour, const QString &table, const QStringList &fields,
                  int rows)
        : db_(db), flavour_(flavour), table_(table), fields_(fields), rows_(rows),
          batch_(db, flavour, table, fields, QString(), rows)
    {
        pending_.reserve(fields.size() * rows);
    }
    void add(const QVariantList &row)
    {
        pending_ += row;
        if (pending_.size() == fields_.size() * rows_) {
            batch_.insert(pending_);
            pending_.clear();
        }
    }
    void finish()
    {
        if (pending_.isEmpty())
            return;
        Inserter single(db_, flavour_, table_, fields_);
        for (qsizetype at = 0; at < pending_.size(); at += fields_.size())
            single.insert(pending_.mid(at, fields_.size()));
        pending_.clear();
    }

  private:
    QSqlDatabase &db_;
    Flavour flavour_;
    QString table_;
    QStringList fields_;
    int rows_;
    Inserter batch_;
    QVariantList pending_;
};

// Enlarges SQLite's page cache for the lifetime of the object and restores
// the connection's previous setting afterwards.
class PageCache
{
  public:
    PageCache(QSqlDatabase &db, Flavour flavour, int kib) : db_(db)
    {
        if (flavour != Flavour::SQLite)
            return;
        QSqlQuery q(db_);
        if (q.exec(QStringLiteral("PRAGMA cache_size")) && q.next())
            previous_ = q.value(0).toString();
        q.finish();
        if (!previous_.isEmpty())
            execute(db_, QStringLiteral("PRAGMA cache_size = -%1").arg(kib));
    }
    ~PageCache()
    {
        if (!previous_.isEmpty()) {
            QSqlQuery q(db_);
            q.exec(QStringLiteral("PRAGMA cache_size = ") + previous_);
        }
    }
    PageCache(const PageCache &) = delete;
    PageCache &operator=(const PageCache &) = delete;

  private:
    QSqlDatabase &db_;
    QString previous_;
};

// splitmix64: tiny, fast and the same on every platform, so the demo data and
// benchmark cases are reproducible.
class Rng
{
  public:
    explicit Rng(quint64 seed) : state_(seed) {}
    quint32 next()
    {
        quint64 z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return quint32((z ^ (z >> 31)) >> 32);
    }
    // 0 .. n-1
    int below(int n) { return int((quint64(next()) * quint64(n)) >> 32); }
    // lo .. hi inclusive
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool percent(int p) { return below(100) < p; }
    template <typename T, std::size_t N> const T &pick(const std::array<T, N> &a)
    {
        return a[std::size_t(below(int(N)))];
    }

  private:
    quint64 state_;
};

QDate randomDate(Rng &rng, const QDate &from, const QDate &to)
{
    return from.addDays(rng.below(int(from.daysTo(to)) + 1));
}

// ---------------------------------------------------------------- reference lists

struct Diagnosis {
    const char *name;
    int weight; // relative share of demo cases; 0 = none at all
    const char *circumstances[2];
};

// clang-format off
const std::array<Diagnosis, 20> kDiagnoses = {{
    {"Алкоголь этиловый", 20, {"Употребил спиртные напитки во время увольнения", "Распитие спиртных напитков в казарме после отбоя"}},
    {"Окись углерода (угарный газ)", 10, {"Ночевал в автомобиле с работающим двигателем", "Топка печи с закрытой заслонкой в караульном помещении"}},
    {"Грибы ядовитые", 6, {"Собрал в лесу и употребил в пищу грибы", "Употребил грибы домашнего консервирования"}},
    {"Лекарственные средства", 10, {"Приём таблеток без назначения врача", "Случайный приём препаратов из домашней аптечки"}},
    {"Пестициды", 3, {"Обработка приусадебного участка без средств защиты", "Хранение ядохимикатов в пищевой таре"}},
    {"Кислоты", 3, {"Ошибочно выпил электролит из бутылки без маркировки", "Нарушение техники безопасности при зарядке аккумуляторов"}},
    {"Щёлочи", 2, {"Случайное попадание раствора каустической соды", "Мытьё оборудования без перчаток"}},
    {"Метанол", 3, {"Употребил технический спирт, полученный от неизвестного лица", "Выпил жидкость из канистры на складе ГСМ"}},
    {"Этиленгликоль", 3, {"Употребил антифриз вместо спиртного", "Выпил тормозную жидкость"}},
    {"Наркотические вещества", 5, {"Употребление наркотических веществ в компании", "Передозировка при немедицинском употреблении"}},
    {"Ртуть", 2, {"Разбил ртутный термометр и собирал ртуть руками", "Вскрытие ртутных ламп при ремонте"}},
    {"Свинец", 1, {"Плавка свинца для рыболовных грузил в помещении", "Зачистка старой краски без респиратора"}},
    {"Бытовая химия", 4, {"Смешивание чистящих средств при уборке", "Ребёнок выпил средство для мытья посуды"}},
    {"Растворители", 3, {"Покраска помещения без вентиляции", "Вдыхание паров растворителя при обезжиривании деталей"}},
    {"Фосфорорганические соединения", 2, {"Работа с инсектицидами без противогаза", "Дезинсекция помещения с нарушением инструкции"}},
    {"Нефтепродукты", 4, {"Засасывание бензина через шланг", "Работа в ёмкости из-под топлива без изолирующего противогаза"}},
    {"Хлор", 2, {"Приготовление дезинфицирующего раствора в закрытом помещении", "Утечка хлора на водоочистной станции"}},
    {"Змеиный яд", 0, {"Укус гадюки на полевом выходе", "Укус змеи при сборе ягод"}},
    {"Пищевое отравление", 8, {"Употребление недоброкачественных продуктов в столовой", "Употребление просроченных консервов"}},
    {"Суррогаты алкоголя", 6, {"Употребил спиртосодержащую жидкость неизвестного происхождения", "Выпил лосьон на спиртовой основе"}},
}};

const std::array<const char *, 40> kSurnames = {
    "Иванов", "Петров", "Сидоров", "Смирнов", "Кузнецов", "Попов", "Васильев", "Соколов",
    "Михайлов", "Новиков", "Фёдоров", "Морозов", "Волков", "Алексеев", "Лебедев", "Семёнов",
    "Егоров", "Павлов", "Козлов", "Степанов", "Николаев", "Орлов", "Андреев", "Макаров",
    "Никитин", "Захаров", "Зайцев", "Соловьёв", "Борисов", "Яковлев", "Григорьев", "Романов",
    "Воробьёв", "Сергеев", "Кузьмин", "Фролов", "Королёв", "Гусев", "Киселёв", "Ильин"};
const std::array<const char *, 4> kSameSurnames = {"Шевченко", "Бондаренко", "Ткаченко", "Дурново"};
const std::array<const char *, 20> kMaleNames = {
    "Александр", "Сергей", "Андрей", "Дмитрий", "Алексей", "Иван", "Михаил", "Николай", "Владимир", "Евгений",
    "Игорь", "Олег", "Павел", "Виктор", "Юрий", "Роман", "Артём", "Денис", "Максим", "Константин"};
const std::array<const char *, 15> kFemaleNames = {
    "Елена", "Ольга", "Наталья", "Татьяна", "Ирина", "Светлана", "Мария", "Анна",
    "Галина", "Людмила", "Марина", "Юлия", "Екатерина", "Надежда", "Валентина"};
const std::array<std::pair<const char *, const char *>, 16> kPatronymics = {{
    {"Александрович", "Александровна"}, {"Сергеевич", "Сергеевна"}, {"Иванович", "Ивановна"},
    {"Петрович", "Петровна"}, {"Николаевич", "Николаевна"}, {"Владимирович", "Владимировна"},
    {"Михайлович", "Михайловна"}, {"Викторович", "Викторовна"}, {"Юрьевич", "Юрьевна"},
    {"Андреевич", "Андреевна"}, {"Васильевич", "Васильевна"}, {"Алексеевич", "Алексеевна"},
    {"Дмитриевич", "Дмитриевна"}, {"Анатольевич", "Анатольевна"}, {"Ильич", "Ильинична"},
    {"Борисович", "Борисовна"}}};

struct Unit {
    const char *name;
    const char *address;
};
const std::array<Unit, 14> kUnits = {{
    {"в/ч 44866", "г. Курск, ул. Магистральная, 15"},
    {"в/ч 21005", "г. Курск, Хуторская ул., 3"},
    {"в/ч 73612", "Курская обл., п. Халино"},
    {"в/ч 03145", "г. Железногорск, ул. Мира, 40"},
    {"в/ч 52630", "г. Курчатов, Промзона, 2"},
    {"в/ч 18470", "Курская обл., Обоянский р-н, с. Рыбинские Буды"},
    {"в/ч 61899", "г. Льгов, ул. Гагарина, 27"},
    {"ЦРБ г. Льгова", "г. Льгов, ул. Красная, 8"},
    {"ЦРБ г. Обояни", "г. Обоянь, ул. Ленина, 112"},
    {"ЦРБ г. Курчатова", "г. Курчатов, ул. Садовая, 1"},
    {"ЦРБ г. Щигры", "г. Щигры, ул. Октябрьская, 46"},
    {"Городская больница №2", "г. Курск, ул. Пирогова, 20"},
    {"Областная клиническая больница", "г. Курск, ул. Сумская, 45а"},
    {"Гарнизонный военный госпиталь", "г. Курск, ул. Дзержинского, 70"},
}};

const std::array<const char *, 3> kSeverity = {"лёгкой степени", "средней тяжести", "тяжёлой степени"};

// clang-format on

struct Person {
    QString name;
    bool female;
};

Person randomPerson(Rng &rng)
{
    const bool female = rng.percent(25);
    QString surname;
    if (rng.percent(5)) {
        surname = QString::fromUtf8(rng.pick(kSameSurnames));
    } else {
        surname = QString::fromUtf8(rng.pick(kSurnames));
        if (female)
            surname += QStringLiteral("а");
    }
    const auto &patronymic = rng.pick(kPatronymics);
    const QString first = QString::fromUtf8(female ? rng.pick(kFemaleNames) : rng.pick(kMaleNames));
    return {surname + QLatin1Char(' ') + first + QLatin1Char(' ') +
                QString::fromUtf8(female ? patronymic.second : patronymic.first),
            female};
}

// "Иванов П. С." as signatures are written in acts and lab records.
QString shortName(Rng &rng)
{
    const QStringList parts = randomPerson(rng).name.split(QLatin1Char(' '));
    return parts[0] + QLatin1Char(' ') + parts[1].left(1) + QStringLiteral(". ") + parts[2].left(1) +
           QLatin1Char('.');
}

struct DiagnosisRow {
    qint64 id;
    QString name;
    int weight;
    QString circumstances[2];
};

// Picks a diagnosis in proportion to the weights.
class DiagnosisPicker
{
  public:
    explicit DiagnosisPicker(std::vector<DiagnosisRow> rows) : rows_(std::move(rows))
    {
        for (const DiagnosisRow &r : rows_)
            total_ += r.weight;
    }
    const DiagnosisRow &pick(Rng &rng) const
    {
        int x = rng.below(total_);
        for (const DiagnosisRow &r : rows_) {
            if (x < r.weight)
                return r;
            x -= r.weight;
        }
        return rows_.back();
    }
    const DiagnosisRow *byName(const QString &name) const
    {
        for (const DiagnosisRow &r : rows_)
            if (r.name == name)
                return &r;
        return nullptr;
    }
    bool empty() const { return total_ <= 0; }

  private:
    std::vector<DiagnosisRow> rows_;
    int total_ = 0;
};

const QStringList kCaseFields = {
    QStringLiteral("Код_болезни"),     QStringLiteral("№_извещения"),
    QStringLiteral("часть"),           QStringLiteral("дата_документа"),
    QStringLiteral("дата_отравления"), QStringLiteral("дата_поступления"),
    QStringLiteral("диагноз"),         QStringLiteral("обстоятельства_отравления"),
    QStringLiteral("вх_номер"),        QStringLiteral("ФИО_больного"),
    QStringLiteral("адрес_части"),     QStringLiteral("исх_номер")};

// The diagnosis text is written by hand in the register: sometimes the class
// comes first and capitalised, sometimes after "Отравление:" in lower case.
QString diagnosisText(const QString &name, int style, const char *severity)
{
    const QString sev = QString::fromUtf8(severity);
    switch (style) {
    case 0:
        return QStringLiteral("Отравление: %1, %2").arg(name.toLower(), sev);
    case 1:
        return QStringLiteral("%1. Острое отравление %2").arg(name, sev);
    default:
        return QStringLiteral("Острое отравление %1. Причина: %2").arg(sev, name.toLower());
    }
}

// One row of T; style < 0 lets the generator choose how the diagnosis is written.
QVariantList makeCase(Rng &rng, const DiagnosisRow &d, int number, const QString &patient, int style = -1)
{
    const Unit &unit = rng.pick(kUnits);
    QDate poisoned = randomDate(rng, QDate(1995, 1, 1), QDate(2008, 12, 15));
    QTime time(0, 0);
    if (rng.percent(6))
        time = QTime(rng.between(0, 23), rng.below(12) * 5);
    const bool unknownDate = rng.percent(5);
    const QDate document = poisoned.addDays(rng.between(0, 3));
    const QDate received = document.addDays(rng.between(1, 10));
    if (style < 0)
        style = rng.below(3);
    const int year = document.year() % 100;

    return {d.id,
            QStringLiteral("%1/%2").arg(number).arg(year, 2, 10, QLatin1Char('0')),
            QString::fromUtf8(unit.name),
            dateOnly(document),
            unknownDate ? nullDate() : dateValue(poisoned, time),
            dateOnly(received),
            diagnosisText(d.name, style, rng.pick(kSeverity)),
            d.circumstances[rng.below(2)],
            QStringLiteral("вх. %1").arg(rng.between(100, 4999)),
            patient,
            QString::fromUtf8(unit.address),
            rng.percent(85)
                ? QVariant(QStringLiteral("исх. %1/%2").arg(rng.between(1, 9)).arg(rng.between(10, 999)))
                : nullText()};
}

std::vector<DiagnosisRow> readDiagnoses(QSqlDatabase &db)
{
    const QString sql = QStringLiteral("SELECT ID, Название FROM diagnoz ORDER BY ID");
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        fail(q.lastError(), sql);
    std::vector<DiagnosisRow> rows;
    while (q.next()) {
        DiagnosisRow r{q.value(0).toLongLong(), q.value(1).toString(), 1, {}};
        r.circumstances[0] = QStringLiteral("Обстоятельства уточняются");
        r.circumstances[1] = QStringLiteral("Со слов пострадавшего");
        for (const Diagnosis &known : kDiagnoses) {
            if (r.name == QString::fromUtf8(known.name)) {
                r.circumstances[0] = QString::fromUtf8(known.circumstances[0]);
                r.circumstances[1] = QString::fromUtf8(known.circumstances[1]);
            }
        }
        rows.push_back(r);
    }
    return rows;
}

std::vector<DiagnosisRow> insertDiagnoses(QSqlDatabase &db, Flavour flavour)
{
    Inserter ins(db, flavour, QStringLiteral("diagnoz"), {QStringLiteral("Название")}, QStringLiteral("ID"));
    std::vector<DiagnosisRow> rows;
    for (const Diagnosis &d : kDiagnoses) {
        const QString name = QString::fromUtf8(d.name);
        rows.push_back({ins.insert({name}),
                        name,
                        d.weight,
                        {QString::fromUtf8(d.circumstances[0]), QString::fromUtf8(d.circumstances[1])}});
    }
    return rows;
}

// ---------------------------------------------------------------- demo parts

void demoCases(QSqlDatabase &db, Flavour flavour, Rng &rng, const DiagnosisPicker &picker)
{
    Inserter ins(db, flavour, QStringLiteral("T"), kCaseFields);
    // Names that searches and quoting must cope with, mixed into the register.
    const QStringList special = {
        QStringLiteral("Д'Артаньян Пётр Ильич"),    QStringLiteral("О'Нил Мария Сергеевна"),
        QStringLiteral("Тестов Иван Петрович"),     QStringLiteral("Тестова Анна Ивановна"),
        QStringLiteral("О'Коннор Дмитрий Юрьевич"), QStringLiteral("Тестов Иван Петрович"),
        QStringLiteral("Тестовский Олег Борисович")};
    const DiagnosisRow &alcohol = *picker.byName(QStringLiteral("Алкоголь этиловый"));
    const int total = 300;
    for (int i = 0; i < total; ++i) {
        QString patient = randomPerson(rng).name;
        if (i % 40 == 7 && i / 40 < special.size())
            patient = special[i / 40];
        // The first two cases guarantee both spellings of the alcohol class.
        if (i < 2)
            ins.insert(makeCase(rng, alcohol, i + 1, patient, i));
        else
            ins.insert(makeCase(rng, picker.pick(rng), i + 1, patient));
    }
}

struct Institution {
    qint64 id;
    QString name;
};

std::vector<Institution> demoInstitutions(QSqlDatabase &db, Flavour flavour)
{
    static const std::array<const char *, 15> names = {"ЦРБ Курского района",
                                                       "ЦРБ Обоянского района",
                                                       "ЦРБ г. Льгова",
                                                       "Городская больница №2",
                                                       "Городская больница №4",
                                                       "Областная клиническая больница",
                                                       "Детская городская больница",
                                                       "Поликлиника №3",
                                                       "Гарнизонный военный госпиталь",
                                                       "в/ч 44866",
                                                       "в/ч 21005",
                                                       "в/ч 73612",
                                                       "Медицинский пункт в/ч 52630",
                                                       "Санаторий «Сосновый бор»",
                                                       "Станция скорой медицинской помощи"};
    Inserter ins(db, flavour, QStringLiteral("adres"), {QStringLiteral("Лечебное_учреждение")},
                 QStringLiteral("ID"));
    std::vector<Institution> rows;
    for (const char *n : names) {
        const QString name = QString::fromUtf8(n);
        rows.push_back({ins.insert({name}), name});
    }
    return rows;
}

void demoActs(QSqlDatabase &db, Flavour flavour, Rng &rng, const std::vector<Institution> &places)
{
    static const std::array<const char *, 5> kinds = {"Акт проверки", "Предписание", "Протокол", "Справка",
                                                      "Заключение"};
    Inserter kindIns(db, flavour, QStringLiteral("название_документа"),
                     {QStringLiteral("Название_документа")}, QStringLiteral("ID"));
    std::vector<qint64> kindIds;
    for (const char *k : kinds)
        kindIds.push_back(kindIns.insert({QString::fromUtf8(k)}));

    static const std::array<const char *, 8> checked = {"пищеблок и склад продовольствия",
                                                        "аптека и склад медицинского имущества",
                                                        "лаборатория и место хранения реактивов",
                                                        "котельная и караульное помещение",
                                                        "склад ГСМ",
                                                        "медицинский пункт",
                                                        "казарма и умывальные комнаты",
                                                        "прачечная и дезкамера"};
    static const std::array<const char *, 8> findings = {
        "нарушены условия хранения лекарственных средств",
        "не ведётся журнал учёта ядовитых и сильнодействующих веществ",
        "хранятся дезинфицирующие средства с истёкшим сроком годности",
        "неисправна вытяжная вентиляция в помещении лаборатории",
        "технические жидкости хранятся в таре без маркировки",
        "отсутствуют средства индивидуальной защиты",
        "не проведён инструктаж по мерам профилактики отравлений",
        "замечаний не выявлено"};
    static const std::array<const char *, 5> proposals = {
        "Устранить выявленные недостатки в срок до 10 суток.",
        "Назначить ответственного за хранение ядовитых веществ.",
        "Провести занятия с личным составом по профилактике отравлений.",
        "Изъять и уничтожить просроченные средства по акту.",
        "Представить доклад об устранении недостатков до конца месяца."};
    static const std::array<const char *, 4> notes = {"Повторная проверка", "Недостатки устранены",
                                                      "Копия направлена командиру части",
                                                      "Срок исполнения продлён"};

    Inserter ins(db, flavour, QStringLiteral("акты"),
                 {QStringLiteral("Код_части"), QStringLiteral("содержание_акта"), QStringLiteral("часть"),
                  QStringLiteral("примечание"), QStringLiteral("дата"), QStringLiteral("Код_документа")});
    for (int i = 0; i < 60; ++i) {
        const Institution &place = places[std::size_t(rng.below(int(places.size())))];
        const int kind = rng.below(int(kinds.size()));
        const QDate date = randomDate(rng, QDate(1998, 1, 1), QDate(2008, 12, 28));
        const QString finding = QString::fromUtf8(rng.pick(findings));
        QStringList lines;
        lines << QStringLiteral("%1 от %2 г.")
                     .arg(QString::fromUtf8(kinds[std::size_t(kind)]),
                          date.toString(QStringLiteral("dd.MM.yyyy")));
        lines << QStringLiteral("Проведена проверка санитарного состояния: %1.").arg(place.name);
        lines << QStringLiteral("Проверены: %1.").arg(QString::fromUtf8(rng.pick(checked)));
        lines << QStringLiteral("В ходе проверки установлено: %1.").arg(finding);
        if (!finding.startsWith(QStringLiteral("замечаний")))
            lines << QString::fromUtf8(rng.pick(proposals));
        lines << QStringLiteral("Проверку провёл: %1").arg(shortName(rng));
        ins.insert({place.id, lines.join(QLatin1Char('\n')), place.name,
                    rng.percent(40) ? QVariant(QString::fromUtf8(rng.pick(notes))) : nullText(),
                    dateOnly(date), kindIds[std::size_t(kind)]});
    }
}

void demoAirLab(QSqlDatabase &db, Flavour flavour, Rng &rng, const std::vector<Institution> &places)
{
    static const std::array<const char *, 3> purposes = {
        "Плановый лабораторный контроль воздуха рабочей зоны", "По заявке учреждения после ремонта помещений",
        "Контроль по жалобам персонала на запах"};
    static const std::array<const char *, 4> sources = {
        "Лакокрасочные материалы, мебель из ДСП", "Автотранспорт, котельная на твёрдом топливе",
        "Лабораторные реактивы, сушильный шкаф", "Аккумуляторная, зарядная станция"};
    QStringList fields = {QStringLiteral("Код"),
                          QStringLiteral("Заключение"),
                          QStringLiteral("Лечебное_учреждение"),
                          QStringLiteral("Дата"),
                          QStringLiteral("Цель_отбора_проб"),
                          QStringLiteral("Сведения_госпроверки"),
                          QStringLiteral("Источники_загрязнений"),
                          QStringLiteral("ФИО_присутствующего"),
                          QStringLiteral("ФИО_проводившего"),
                          QStringLiteral("Количество_иссл_метеоролог"),
                          QStringLiteral("Неудолетворительных_метео"),
                          QStringLiteral("Количество_ПДК"),
                          QStringLiteral("Неудолетворительных_ПДК")};
    static const std::array<std::pair<const char *, const char *>, 7> substances = {{
        {"проб_хлор", "проб_хлор_отриц"},
        {"проб_формальдегит", "проб_формальдегит_отр"},
        {"проб_фенол", "проб_фенол_отр"},
        {"проб_уксусная", "проб_уксусная_отр"},
        {"проб_тоулол", "проб_тоулол_отр"},
        {"проб_свинец", "проб_свинец_отр"},
        {"проб_азотная", "проб_азотная_отр"},
    }};
    static const std::array<const char *, 7> substanceNames = {
        "хлора", "формальдегида", "фенола", "уксусной кислоты", "толуола", "свинца", "азотной кислоты"};
    for (const auto &s : substances)
        fields << QString::fromUtf8(s.first) << QString::fromUtf8(s.second);
    Inserter ins(db, flavour, QStringLiteral("PDK"), fields);

    for (int i = 0; i < 6; ++i) {
        const Institution &place = places[std::size_t(rng.below(int(places.size())))];
        const QDate date = randomDate(rng, QDate(2003, 1, 1), QDate(2008, 11, 30));
        QVariantList probes;
        int total = 0, bad = 0;
        QStringList exceeded;
        for (std::size_t s = 0; s < substances.size(); ++s) {
            const int n = rng.percent(70) ? rng.between(1, 8) : 0;
            const int b = (n > 0 && rng.percent(20)) ? rng.between(1, qMin(n, 2)) : 0;
            probes << n << b;
            total += n;
            bad += b;
            if (b > 0)
                exceeded << QString::fromUtf8(substanceNames[s]);
        }
        const int meteo = rng.between(4, 16);
        const int meteoBad = rng.percent(30) ? rng.between(1, 2) : 0;
        const QString conclusion =
            exceeded.isEmpty()
                ? QStringLiteral("Концентрации вредных веществ в воздухе рабочей зоны не превышают ПДК. "
                                 "Микроклимат соответствует нормам.")
                : QStringLiteral("Выявлено превышение ПДК: %1. Рекомендовано усилить вентиляцию и "
                                 "провести повторный контроль.")
                      .arg(exceeded.join(QStringLiteral(", ")));
        const QDate previous = date.addDays(-rng.between(200, 500));
        QVariantList row = {place.id,
                            conclusion,
                            place.name,
                            dateOnly(date),
                            QString::fromUtf8(rng.pick(purposes)),
                            QStringLiteral("Предыдущая проверка %1, %2")
                                .arg(previous.toString(QStringLiteral("dd.MM.yyyy")),
                                     rng.percent(50) ? QStringLiteral("нарушений не выявлено")
                                                     : QStringLiteral("выданы рекомендации")),
                            QString::fromUtf8(rng.pick(sources)),
                            shortName(rng),
                            shortName(rng),
                            meteo,
                            meteoBad,
                            total,
                            bad};
        row << probes;
        ins.insert(row);
    }
}

struct Item {
    const char *name;
    const char *unit;
    double price;
    int batch; // typical size of one delivery
};

void demoWarehouse(QSqlDatabase &db, Flavour flavour, Rng &rng)
{
    // clang-format off
    static const std::array<Item, 30> items = {{
        {"Бинт стерильный 7×14", "шт.", 14.50, 200},
        {"Бинт нестерильный 5×10", "шт.", 6.20, 300},
        {"Вата медицинская гигроскопическая 100 г", "уп.", 21.00, 100},
        {"Шприц 2 мл", "шт.", 2.10, 500},
        {"Шприц 5 мл", "шт.", 2.60, 500},
        {"Шприц 10 мл", "шт.", 3.40, 300},
        {"Перчатки смотровые латексные", "уп.", 185.00, 20},
        {"Лейкопластырь 2×500", "шт.", 17.80, 100},
        {"Спирт этиловый 70% 100 мл", "фл.", 32.00, 60},
        {"Раствор йода 5% 10 мл", "фл.", 9.50, 100},
        {"Перекись водорода 3% 100 мл", "фл.", 8.70, 100},
        {"Натрия хлорид 0,9% 200 мл", "фл.", 27.30, 80},
        {"Глюкоза 5% 400 мл", "фл.", 41.60, 60},
        {"Уголь активированный 0,25 г №10", "уп.", 5.90, 200},
        {"Атропина сульфат 0,1% 1 мл №10", "уп.", 64.00, 20},
        {"Унитиол 5% 5 мл №10", "уп.", 210.00, 10},
        {"Натрия тиосульфат 30% 10 мл №10", "уп.", 96.50, 10},
        {"Налоксон 0,04% 1 мл №10", "уп.", 340.00, 10},
        {"Зонд желудочный", "шт.", 48.00, 30},
        {"Система для инфузий", "шт.", 19.90, 100},
        {"Катетер внутривенный 18G", "шт.", 23.40, 100},
        {"Маска кислородная", "шт.", 56.00, 20},
        {"Противогаз ГП-7", "шт.", 1250.00, 10},
        {"Индикаторные трубки на окись углерода", "уп.", 780.00, 5},
        {"Пробирки стеклянные 16×150", "уп.", 120.00, 10},
        {"Реактив Несслера 100 мл", "фл.", 265.00, 5},
        {"Марля медицинская", "м", 11.00, 100},
        {"Термометр медицинский", "шт.", 38.00, 30},
        {"Хлорамин Б 1 кг", "уп.", 310.00, 10},
        {"Салфетки спиртовые", "уп.", 44.00, 40},
    }};
    // clang-format on
    static const std::array<const char *, 3> suppliers = {"Аптечный склад округа", "ОАО «Фармация»",
                                                          "Медицинский склад №1032"};
    static const std::array<const char *, 5> receivers = {
        "Медицинский пункт в/ч 44866", "Лаборатория токсикологии", "Медицинский пункт в/ч 21005",
        "Процедурный кабинет", "Гарнизонный военный госпиталь"};

    Inserter itemIns(db, flavour, QStringLiteral("матсредства"),
                     {QStringLiteral("Наименование_мат_средств"), QStringLiteral("Всего_имеется"),
                      QStringLiteral("Цена_единицы"), QStringLiteral("Ед_измерения"),
                      QStringLiteral("Максимальный_нормт_запас"),
                      QStringLiteral("МинимальныйМаксимальный_нормт_запас"), QStringLiteral("Примечание")},
                     QStringLiteral("Код"));
    Inserter moveIns(db, flavour, QStringLiteral("склад"),
                     {QStringLiteral("Код_наименования_матсредств"), QStringLiteral("Дата_записи"),
                      QStringLiteral("Наименование_документа"), QStringLiteral("Номер_документа"),
                      QStringLiteral("Дата_документа"), QStringLiteral("Поставщик_или_получатель"),
                      QStringLiteral("Прибыло"), QStringLiteral("Убыло"),
                      QStringLiteral("из_них_1_категория"), QStringLiteral("из_них_2_категория"),
                      QStringLiteral("из_них_3_категория"), QStringLiteral("из_них_4_категория"),
                      QStringLiteral("из_них_5_категория"), QStringLiteral("Единица_измерения"),
                      QStringLiteral("Цена_за_единицу"), QStringLiteral("Код_номенкулатуры"),
                      QStringLiteral("Примечание")});

    int documentNumber = 1;
    for (std::size_t n = 0; n < items.size(); ++n) {
        const Item &item = items[n];
        // Movements are planned first so the stock total stored with the item
        // is exactly what they add up to; whole quantities keep the sums exact.
        struct Move {
            QDate date;
            int in, out;
        };
        const int maxStock = item.batch * 3;
        const int minStock = qMax(1, item.batch / 4);
        std::vector<Move> moves;
        const int count = rng.between(3, 9);
        QDate date = randomDate(rng, QDate(2005, 1, 10), QDate(2005, 6, 30));
        int stock = 0;
        for (int m = 0; m < count; ++m) {
            // Deliveries keep the stock under its maximum; issues take from
            // what is there.
            const int delivery = item.batch / 2 + rng.below(item.batch);
            const bool arrival =
                stock + delivery <= maxStock && (m == 0 || stock < item.batch / 2 || rng.percent(35));
            if (arrival) {
                moves.push_back({date, delivery, 0});
                stock += delivery;
            } else {
                const int issue = 1 + rng.below(qMax(1, stock * 2 / 3));
                moves.push_back({date, 0, issue});
                stock -= issue;
            }
            date = date.addDays(rng.between(20, 160));
            if (date > QDate(2008, 12, 20))
                date = QDate(2008, 12, 20);
        }
        if (std::none_of(moves.begin(), moves.end(), [](const Move &mv) { return mv.out > 0; })) {
            const int qty = qMax(1, stock / 4);
            moves.push_back({date, 0, qty});
            stock -= qty;
        }

        const QString name = QString::fromUtf8(item.name);
        const QString unit = QString::fromUtf8(item.unit);
        const QString code = QStringLiteral("МИ-%1").arg(int(n + 1), 4, 10, QLatin1Char('0'));
        const qint64 id = itemIns.insert(
            {name, double(stock), item.price, unit, double(maxStock), double(minStock),
             stock < minStock ? QVariant(QStringLiteral("Запас ниже минимального")) : nullText()});

        for (const Move &mv : moves) {
            const int qty = mv.in + mv.out;
            const int second = (mv.out > 0 && qty > 3 && rng.percent(30)) ? rng.between(1, qty / 3) : 0;
            const QDate documentDate = mv.date.addDays(-rng.between(0, 5));
            const QString document = mv.in > 0         ? QStringLiteral("Накладная")
                                     : rng.percent(20) ? QStringLiteral("Акт списания")
                                                       : QStringLiteral("Требование-накладная");
            moveIns.insert(
                {id, dateOnly(mv.date), document, QString::number(documentNumber++), dateOnly(documentDate),
                 QString::fromUtf8(mv.in > 0 ? rng.pick(suppliers) : rng.pick(receivers)), double(mv.in),
                 double(mv.out), double(qty - second), double(second), 0.0, 0.0, 0.0, unit, item.price, code,
                 document == QStringLiteral("Акт списания")
                     ? QVariant(QStringLiteral("Списано по истечении срока годности"))
                     : nullText()});
        }
    }
}

} // namespace

Flavour flavourOf(const QSqlDatabase &db)
{
    const QSqlDriver *driver = db.driver();
    if (driver && driver->dbmsType() == QSqlDriver::PostgreSQL)
        return Flavour::PostgreSQL;
    if (db.driverName() == QStringLiteral("QPSQL"))
        return Flavour::PostgreSQL;
    return Flavour::SQLite;
}

QString renderSchema(QString sql, Flavour flavour)
{
    if (flavour == Flavour::SQLite)
        return sql;
    const auto word = [](const char *w) {
        return QRegularExpression(QStringLiteral("(?<![\\w])%1(?![\\w])").arg(QLatin1String(w)),
                                  QRegularExpression::UseUnicodePropertiesOption);
    };
    sql.replace(QRegularExpression(QStringLiteral("\\bINTEGER\\s+PRIMARY\\s+KEY\\s+AUTOINCREMENT\\b")),
                QStringLiteral("integer generated by default as identity primary key"));
    // No length limit on the server that would enforce one.
    sql.replace(QRegularExpression(QStringLiteral("\\bVARCHAR\\s*\\(\\s*\\d+\\s*\\)")),
                QStringLiteral("text"));
    sql.replace(word("DATETIME"), QStringLiteral("timestamp"));
    sql.replace(word("DOUBLE"), QStringLiteral("double precision"));
    return sql;
}

QStringList splitStatements(const QString &sql)
{
    QStringList statements;
    QString current;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote inside is an escaped one; the loop sees it as
            // the end and the start of two adjacent quoted runs, which is
            // the same text.
            const qsizetype end = sql.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? n : end + 1;
            current += QStringView(sql).mid(i, stop - i);
            i = stop - 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            current += QLatin1Char(' ');
            i = end < 0 ? n : end;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            current += QLatin1Char(' ');
            i = end < 0 ? n : end + 1;
        } else if (c == QLatin1Char(';')) {
            if (!current.trimmed().isEmpty())
                statements << current.trimmed();
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

QString canonicalDateTime(const QDateTime &dt)
{
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void applySchema(QSqlDatabase &db, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Не удалось открыть файл схемы %1: %2")
                                     .arg(path, file.errorString())
                                     .toStdString());
    const QString sql = renderSchema(QString::fromUtf8(file.readAll()), flavourOf(db));
    Transaction t(db);
    for (const QString &statement : splitStatements(sql))
        execute(db, statement);
    t.commit();
}

QStringList tableNames()
{
    return {QStringLiteral("diagnoz"),
            QStringLiteral("T"),
            QStringLiteral("adres"),
            QStringLiteral("акты"),
            QStringLiteral("название_документа"),
            QStringLiteral("PDK"),
            QStringLiteral("матсредства"),
            QStringLiteral("склад")};
}

QString quoteName(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

void grantDeskRights(QSqlDatabase &db, const QString &role)
{
    if (flavourOf(db) != Flavour::PostgreSQL)
        throw std::runtime_error("Права ролей выдаются только на сервере PostgreSQL");
    const auto one = [&db](const QString &sql) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(sql) || !q.next())
            fail(q.lastError(), sql);
        return q.value(0).toString();
    };
    const QString who = quoteName(role);
    const QString database = quoteName(one(QStringLiteral("SELECT current_database()")));
    const QString schema = quoteName(one(QStringLiteral("SELECT current_schema()")));
    // Table names stay bare so that the server folds them as in the
    // program's statements.
    const QString tables = tableNames().join(QStringLiteral(", "));
    QStringList sequences;
    for (const QString &table : tableNames()) {
        const QString sql =
            QStringLiteral("SELECT pg_get_serial_sequence(a.attrelid::regclass::text, a.attname) "
                           "FROM pg_attribute a WHERE a.attrelid = '%1'::regclass "
                           "AND a.attidentity <> ''")
                .arg(table);
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(sql))
            fail(q.lastError(), sql);
        while (q.next())
            sequences << q.value(0).toString();
    }
    Transaction t(db);
    // What every role gets by default would let any account of the server in.
    execute(db, QStringLiteral("REVOKE ALL ON DATABASE %1 FROM PUBLIC").arg(database));
    execute(db, QStringLiteral("REVOKE ALL ON SCHEMA %1 FROM PUBLIC").arg(schema));
    execute(db, QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(database, who));
    execute(db, QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(schema, who));
    execute(db, QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO %2").arg(tables, who));
    if (!sequences.isEmpty())
        execute(db, QStringLiteral("GRANT USAGE ON SEQUENCE %1 TO %2")
                        .arg(sequences.join(QStringLiteral(", ")), who));
    t.commit();
}

void loadDemo(QSqlDatabase &db)
{
    const Flavour flavour = flavourOf(db);
    Rng rng(20080101);
    Transaction t(db);
    const DiagnosisPicker picker(insertDiagnoses(db, flavour));
    demoCases(db, flavour, rng, picker);
    const std::vector<Institution> places = demoInstitutions(db, flavour);
    demoActs(db, flavour, rng, places);
    demoAirLab(db, flavour, rng, places);
    demoWarehouse(db, flavour, rng);
    t.commit();
}

void loadCases(QSqlDatabase &db, int n, quint32 seed)
{
    const Flavour flavour = flavourOf(db);
    Rng rng(seed);
    // A million rows with two indexes overflow SQLite's default 2 MB page
    // cache; a larger one for the load spares most of the re-reads.
    const PageCache cache(db, flavour, 65536);
    Transaction t(db);
    std::vector<DiagnosisRow> diagnoses = readDiagnoses(db);
    if (diagnoses.empty())
        diagnoses = insertDiagnoses(db, flavour);
    // Benchmarks want every diagnosis represented, not the demo's skew.
    for (DiagnosisRow &d : diagnoses)
        d.weight = 1;
    const DiagnosisPicker picker(std::move(diagnoses));
    // 50 rows a statement measured best: fewer leaves the parser dominant,
    // more gains nothing.
    BatchInserter ins(db, flavour, QStringLiteral("T"), kCaseFields, 50);
    for (int i = 0; i < n; ++i)
        ins.add(makeCase(rng, picker.pick(rng), i + 1, randomPerson(rng).name));
    ins.finish();
    t.commit();
}

} // namespace dbsetup
