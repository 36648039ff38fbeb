// Generated registers: the reference lists the made-up rows are drawn from,
// people and cases of T, and loadCases(), which fills T for benchmarks.

#include "registergen.h"

namespace dbsetup
{

namespace loading
{

namespace
{

// ---------------------------------------------------------------- reference lists

struct Diagnosis {
    // Also serves as a lookup key: readDiagnoses() compares it with the names in the database, and
    // demoCases() asks for one entry by name.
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

// Masculine forms whose feminine is made by adding "а", which is what randomPerson() does. A
// surname such as one ending in "ский" doesn't fit here.
const std::array<const char *, 40> kSurnames = {
    "Иванов", "Петров", "Сидоров", "Смирнов", "Кузнецов", "Попов", "Васильев", "Соколов",
    "Михайлов", "Новиков", "Фёдоров", "Морозов", "Волков", "Алексеев", "Лебедев", "Семёнов",
    "Егоров", "Павлов", "Козлов", "Степанов", "Николаев", "Орлов", "Андреев", "Макаров",
    "Никитин", "Захаров", "Зайцев", "Соловьёв", "Борисов", "Яковлев", "Григорьев", "Романов",
    "Воробьёв", "Сергеев", "Кузьмин", "Фролов", "Королёв", "Гусев", "Киселёв", "Ильин"};
// Surnames that are the same for men and women and are used without an ending.
const std::array<const char *, 4> kSameSurnames = {"Шевченко", "Бондаренко", "Ткаченко", "Дурново"};
const std::array<const char *, 20> kMaleNames = {
    "Александр", "Сергей", "Андрей", "Дмитрий", "Алексей", "Иван", "Михаил", "Николай", "Владимир", "Евгений",
    "Игорь", "Олег", "Павел", "Виктор", "Юрий", "Роман", "Артём", "Денис", "Максим", "Константин"};
const std::array<const char *, 15> kFemaleNames = {
    "Елена", "Ольга", "Наталья", "Татьяна", "Ирина", "Светлана", "Мария", "Анна",
    "Галина", "Людмила", "Марина", "Юлия", "Екатерина", "Надежда", "Валентина"};
// Masculine form first, feminine second. Both are written out because the second can't be derived
// by one rule, as "Ильич" and "Ильинична" show.
const std::array<std::pair<const char *, const char *>, 16> kPatronymics = {{
    {"Александрович", "Александровна"}, {"Сергеевич", "Сергеевна"}, {"Иванович", "Ивановна"},
    {"Петрович", "Петровна"}, {"Николаевич", "Николаевна"}, {"Владимирович", "Владимировна"},
    {"Михайлович", "Михайловна"}, {"Викторович", "Викторовна"}, {"Юрьевич", "Юрьевна"},
    {"Андреевич", "Андреевна"}, {"Васильевич", "Васильевна"}, {"Алексеевич", "Алексеевна"},
    {"Дмитриевич", "Дмитриевна"}, {"Анатольевич", "Анатольевна"}, {"Ильич", "Ильинична"},
    {"Борисович", "Борисовна"}}};

// Name and address sit in one entry so that a single draw gives a case a matching pair. makeCase()
// stores both as text, without a key.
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

// The diagnosis text is written by hand in the register: sometimes the class
// comes first and capitalised, sometimes after "Отравление:" in lower case.
QString diagnosisText(const QString &name, int style, const char *severity)
{
    const QString sev = QString::fromUtf8(severity);
    // For "Хлор" and "лёгкой степени" the results are "Отравление: хлор, лёгкой степени" for style
    // 0, "Хлор. Острое отравление лёгкой степени" for style 1 and "Острое отравление лёгкой
    // степени. Причина: хлор" for other values. Style 1 alone keeps the capital letter, since
    // there the name opens the text.
    switch (style) {
    case 0:
        return QStringLiteral("Отравление: %1, %2").arg(name.toLower(), sev);
    case 1:
        return QStringLiteral("%1. Острое отравление %2").arg(name, sev);
    default:
        return QStringLiteral("Острое отравление %1. Причина: %2").arg(sev, name.toLower());
    }
}

// Returns the diagnoses already in the database with their keys, or an empty list when there are
// none; loadCases() takes that as the sign to insert the built-in ones.
std::vector<DiagnosisRow> readDiagnoses(QSqlDatabase &db)
{
    // Without ORDER BY the database may return the rows in a different order from one run to the
    // next, and the same draw could then land on another diagnosis.
    const QString sql = QStringLiteral("SELECT ID, Название FROM diagnoz ORDER BY ID");
    QSqlQuery q(db);
    // The rows are read once from first to last, so the query needn't keep earlier ones for going
    // back. Qt wants this set before exec().
    q.setForwardOnly(true);
    if (!q.exec(sql))
        fail(q.lastError(), sql);
    std::vector<DiagnosisRow> rows;
    while (q.next()) {
        DiagnosisRow r{q.value(0).toLongLong(), q.value(1).toString(), 1, {}};
        // Neutral phrases for diagnoses that kDiagnoses doesn't know, so that makeCase() has two
        // texts to choose from in either case. The loop below replaces them when the name matches
        // exactly, including upper and lower case.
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

} // namespace

// The name is three words parted by single spaces: surname, first name, patronymic. shortName()
// splits it at those spaces, so an entry with a space inside would break it. About a quarter of
// the people are women.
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
    // The pair is drawn before the sex is looked at, and the matching half is taken below.
    // Choosing between the halves costs no further draw.
    const auto &patronymic = rng.pick(kPatronymics);
    const QString first = QString::fromUtf8(female ? rng.pick(kFemaleNames) : rng.pick(kMaleNames));
    return {surname + QLatin1Char(' ') + first + QLatin1Char(' ') +
                QString::fromUtf8(female ? patronymic.second : patronymic.first),
            female};
}

// Shortens a newly drawn person to surname and initials: "Петрова Анна Ильинична" becomes "Петрова
// А. И.".
QString shortName(Rng &rng)
{
    const QStringList parts = randomPerson(rng).name.split(QLatin1Char(' '));
    return parts[0] + QLatin1Char(' ') + parts[1].left(1) + QStringLiteral(". ") + parts[2].left(1) +
           QLatin1Char('.');
}

// makeCase() returns its twelve values in exactly this order, and the inserters for T are given
// this list. A column added, removed or moved here needs the same change there.
const QStringList kCaseFields = {
    QStringLiteral("Код_болезни"),     QStringLiteral("№_извещения"),
    QStringLiteral("часть"),           QStringLiteral("дата_документа"),
    QStringLiteral("дата_отравления"), QStringLiteral("дата_поступления"),
    QStringLiteral("диагноз"),         QStringLiteral("обстоятельства_отравления"),
    QStringLiteral("вх_номер"),        QStringLiteral("ФИО_больного"),
    QStringLiteral("адрес_части"),     QStringLiteral("исх_номер")};

QVariantList makeCase(Rng &rng, const DiagnosisRow &d, int number, const QString &patient, int style)
{
    const Unit &unit = rng.pick(kUnits);
    // The dates are chained so that poisoning, document and receipt follow one another. Receipt is
    // at most 3 + 10 days after the poisoning, so even a case of 15 December 2008 is received by
    // 28 December and stays within that year.
    QDate poisoned = randomDate(rng, QDate(1995, 1, 1), QDate(2008, 12, 15));
    // Midnight stands for a case without a known hour. About 6% get a time of day, with the
    // minutes in steps of five from 0 to 55.
    QTime time(0, 0);
    if (rng.percent(6))
        time = QTime(rng.between(0, 23), rng.below(12) * 5);
    // About 5% of cases store no date of poisoning. The other two dates are still counted from the
    // one drawn, so they remain in order.
    const bool unknownDate = rng.percent(5);
    const QDate document = poisoned.addDays(rng.between(0, 3));
    const QDate received = document.addDays(rng.between(1, 10));
    // A negative style asks for a random one of the three. demoCases() passes 0 and 1 itself to
    // get particular spellings.
    if (style < 0)
        style = rng.below(3);
    // Two digits for the notice number. In 2005 this is 5, padded to "05" below, so case 17 gets
    // "17/05". The year is that of the document, which may be later than that of the poisoning.
    const int year = document.year() % 100;

    // The list is evaluated from left to right, so moving an element also moves its draw and
    // changes the generated values.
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

// Inserts the whole of kDiagnoses, including the entry with weight 0, and returns the rows with
// the keys given by insert(), ready for a DiagnosisPicker.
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

} // namespace loading

using namespace loading;

// Adds n cases to T. Diagnoses already in the database are reused, and the built-in list goes in
// only if there are none. With n of 0 or less no case is added, but the diagnoses, commit and
// statistics are still handled.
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
    // The weights have to be levelled before this point, because the list is moved into the picker
    // and must not be used afterwards.
    const DiagnosisPicker picker(std::move(diagnoses));
    BulkInserter ins(db, flavour, QStringLiteral("T"), kCaseFields);
    for (int i = 0; i < n; ++i)
        ins.add(makeCase(rng, picker.pick(rng), i + 1, randomPerson(rng).name));
    // Has to follow the last add() and come before commit(), so that whatever it still writes
    // belongs to the same transaction.
    ins.finish();
    t.commit();
    // Runs after the commit, when the new rows are in place for the statistics to reflect.
    writePlannerStatistics(db);
}

} // namespace dbsetup
