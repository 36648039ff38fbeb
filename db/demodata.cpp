// The demo data a new installation starts with, always the same: the register
// of cases, institutions, acts, the air laboratory's records and the
// warehouse.

#include "registergen.h"

#include <vector>

namespace dbsetup
{

using namespace loading;

namespace
{

// ---------------------------------------------------------------- demo parts

void demoCases(QSqlDatabase &db, Flavour flavour, Rng &rng, const DiagnosisPicker &picker)
{
    // makeCase() returns its values in the order of kCaseFields, so passing that same list here is
    // what puts each value into its own column.
    Inserter ins(db, flavour, QStringLiteral("T"), kCaseFields);
    // Names that searches and quoting must cope with, mixed into the register.
    const QStringList special = {
        QStringLiteral("Д'Артаньян Пётр Ильич"),    QStringLiteral("О'Нил Мария Сергеевна"),
        QStringLiteral("Тестов Иван Петрович"),     QStringLiteral("Тестова Анна Ивановна"),
        QStringLiteral("О'Коннор Дмитрий Юрьевич"), QStringLiteral("Тестов Иван Петрович"),
        QStringLiteral("Тестовский Олег Борисович")};
    // The pointer from byName() is dereferenced at once, so this name has to match an entry of
    // kDiagnoses letter for letter. Renaming the entry there means changing it here too.
    const DiagnosisRow &alcohol = *picker.byName(QStringLiteral("Алкоголь этиловый"));
    const int total = 300;
    for (int i = 0; i < total; ++i) {
        // The person is drawn even for rows that then take a special name. The number of draws per
        // row therefore doesn't depend on the list, and editing the special names leaves the other
        // rows as they were.
        QString patient = randomPerson(rng).name;
        // Rows 7, 47, 87 and so on up to 247 take special names 0 to 6. Row 287 also matches the
        // remainder but gives index 7, one past the end of the seven names, and the size test
        // keeps it out.
        if (i % 40 == 7 && i / 40 < special.size())
            patient = special[i / 40];
        // The first two cases guarantee both spellings of the alcohol class.
        if (i < 2)
            ins.insert(makeCase(rng, alcohol, i + 1, patient, i));
        else
            ins.insert(makeCase(rng, picker.pick(rng), i + 1, patient));
    }
}

// Acts and air records store both the key and the text of an institution, so the two are kept
// together from the moment the row is inserted.
struct Institution {
    qint64 id;
    QString name;
};

// Fills the table of institutions and returns the keys it got, in insertion order. demoActs() and
// demoAirLab() pick from the result by random index, so it must not be empty.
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
    // The key column is named as the last argument because the result of insert() is used as the
    // row's id. Inserters in these functions whose result is ignored leave it out.
    Inserter ins(db, flavour, QStringLiteral("adres"), {QStringLiteral("Лечебное_учреждение")},
                 QStringLiteral("ID"));
    std::vector<Institution> rows;
    for (const char *n : names) {
        const QString name = QString::fromUtf8(n);
        rows.push_back({ins.insert({name}), name});
    }
    return rows;
}

// Inserts the kinds of document first and then 60 acts that refer to them by key. The text of an
// act is put together from random phrases, while its institution, date and kind are also stored in
// columns of their own, taken from the same variables so that text and columns agree.
void demoActs(QSqlDatabase &db, Flavour flavour, Rng &rng, const std::vector<Institution> &places)
{
    static const std::array<const char *, 5> kinds = {"Акт проверки", "Предписание", "Протокол", "Справка",
                                                      "Заключение"};
    Inserter kindIns(db, flavour, QStringLiteral("название_документа"),
                     {QStringLiteral("Название_документа")}, QStringLiteral("ID"));
    // Runs parallel to kinds: kindIds[2] is the key of "Протокол", which is kinds[2]. One random
    // index later gives both the title in the text and the stored key, so the order must not be
    // changed in between.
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
    // The phrases complete the sentence "В ходе проверки установлено: ...", so they start in lower
    // case. The last one means that nothing was found and is recognised below by its first word;
    // rewording it means changing that test.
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

    // The values passed to insert() below follow this column order, with the key of the
    // institution first and the key of the document kind last.
    Inserter ins(db, flavour, QStringLiteral("акты"),
                 {QStringLiteral("Код_части"), QStringLiteral("содержание_акта"), QStringLiteral("часть"),
                  QStringLiteral("примечание"), QStringLiteral("дата"), QStringLiteral("Код_документа")});
    for (int i = 0; i < 60; ++i) {
        const Institution &place = places[std::size_t(rng.below(int(places.size())))];
        const int kind = rng.below(int(kinds.size()));
        const QDate date = randomDate(rng, QDate(1998, 1, 1), QDate(2008, 12, 28));
        const QString finding = QString::fromUtf8(rng.pick(findings));
        // The act becomes one multi-line text of five lines, or six when there is something to put
        // right. The lines are collected first so that the optional one leaves no blank line
        // behind.
        QStringList lines;
        lines << QStringLiteral("%1 от %2 г.")
                     .arg(QString::fromUtf8(kinds[std::size_t(kind)]),
                          date.toString(QStringLiteral("dd.MM.yyyy")));
        lines << QStringLiteral("Проведена проверка санитарного состояния: %1.").arg(place.name);
        lines << QStringLiteral("Проверены: %1.").arg(QString::fromUtf8(rng.pick(checked)));
        lines << QStringLiteral("В ходе проверки установлено: %1.").arg(finding);
        // An act without findings gets no proposal. No draw is made for it either, so changing
        // this condition shifts the random values of the acts that follow.
        if (!finding.startsWith(QStringLiteral("замечаний")))
            lines << QString::fromUtf8(rng.pick(proposals));
        lines << QStringLiteral("Проверку провёл: %1").arg(shortName(rng));
        // Elements of a braced list are evaluated left to right, which fixes the order of the
        // draws inside it. About 40% of the acts get a note; the others store nullText() instead
        // of a phrase.
        ins.insert({place.id, lines.join(QLatin1Char('\n')), place.name,
                    rng.percent(40) ? QVariant(QString::fromUtf8(rng.pick(notes))) : nullText(),
                    dateOnly(date), kindIds[std::size_t(kind)]});
    }
}

// Writes six air inspection records. For each one the sample counts per substance are drawn first,
// because the totals and the wording of the conclusion are both derived from them.
void demoAirLab(QSqlDatabase &db, Flavour flavour, Rng &rng, const std::vector<Institution> &places)
{
    static const std::array<const char *, 3> purposes = {
        "Плановый лабораторный контроль воздуха рабочей зоны", "По заявке учреждения после ремонта помещений",
        "Контроль по жалобам персонала на запах"};
    static const std::array<const char *, 4> sources = {
        "Лакокрасочные материалы, мебель из ДСП", "Автотранспорт, котельная на твёрдом топливе",
        "Лабораторные реактивы, сушильный шкаф", "Аккумуляторная, зарядная станция"};
    // These 13 columns come first and the 14 substance columns are appended after them. The row
    // built in the loop has the same two parts, so a column added here needs a value at the same
    // place there.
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
    // Each pair names the column for samples taken and the column for samples over the limit. The
    // strings go into the column list as they stand, so the uneven endings and spellings have to
    // stay as the table has them.
    static const std::array<std::pair<const char *, const char *>, 7> substances = {{
        {"проб_хлор", "проб_хлор_отриц"},
        {"проб_формальдегит", "проб_формальдегит_отр"},
        {"проб_фенол", "проб_фенол_отр"},
        {"проб_уксусная", "проб_уксусная_отр"},
        {"проб_тоулол", "проб_тоулол_отр"},
        {"проб_свинец", "проб_свинец_отр"},
        {"проб_азотная", "проб_азотная_отр"},
    }};
    // Must keep the order of substances, as both are read with the same index. The names are in
    // the genitive to fit the phrase "превышение ПДК: ...".
    static const std::array<const char *, 7> substanceNames = {
        "хлора", "формальдегида", "фенола", "уксусной кислоты", "толуола", "свинца", "азотной кислоты"};
    for (const auto &s : substances)
        fields << QString::fromUtf8(s.first) << QString::fromUtf8(s.second);
    Inserter ins(db, flavour, QStringLiteral("PDK"), fields);

    for (int i = 0; i < 6; ++i) {
        const Institution &place = places[std::size_t(rng.below(int(places.size())))];
        const QDate date = randomDate(rng, QDate(2003, 1, 1), QDate(2008, 11, 30));
        QVariantList probes;
        // Both are sums over the seven substances and go into the two summary columns. With 5
        // samples for chlorine of which 1 is bad, and 3 good ones for phenol, total is 8, bad is 1
        // and exceeded holds just "хлора".
        int total = 0, bad = 0;
        QStringList exceeded;
        for (std::size_t s = 0; s < substances.size(); ++s) {
            const int n = rng.percent(70) ? rng.between(1, 8) : 0;
            // The bad samples can't outnumber those taken: for n = 1 the upper bound is 1, for n =
            // 5 it is 2. When n is 0 the first test fails and no bad samples are drawn.
            const int b = (n > 0 && rng.percent(20)) ? rng.between(1, qMin(n, 2)) : 0;
            probes << n << b;
            total += n;
            bad += b;
            if (b > 0)
                exceeded << QString::fromUtf8(substanceNames[s]);
        }
        const int meteo = rng.between(4, 16);
        // At most 2 bad readings against at least 4 taken, so this pair of numbers stays
        // consistent without a further check.
        const int meteoBad = rng.percent(30) ? rng.between(1, 2) : 0;
        const QString conclusion =
            exceeded.isEmpty()
                ? QStringLiteral("Концентрации вредных веществ в воздухе рабочей зоны не превышают ПДК. "
                                 "Микроклимат соответствует нормам.")
                : QStringLiteral("Выявлено превышение ПДК: %1. Рекомендовано усилить вентиляцию и "
                                 "провести повторный контроль.")
                      .arg(exceeded.join(QStringLiteral(", ")));
        // The earlier inspection is counted back from this one, 200 to 500 days, so it can't fall
        // after the date of the record.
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
        // Appending a list to a QVariantList adds its elements one by one and doesn't nest it. The
        // counts thus land in the substance columns, in the taken and bad order in which the loop
        // collected them.
        row << probes;
        ins.insert(row);
    }
}

// One line of the stock list. Besides the size of a delivery, batch also sets the highest and
// lowest normal stock of the item.
struct Item {
    const char *name;
    const char *unit;
    double price;
    int batch; // typical size of one delivery
};

// Works item by item: plans the movements in memory, inserts the item with the stock they lead to,
// then inserts the movements with the item's new key. The item has to go first because the key
// doesn't exist before that.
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

    // The column МинимальныйМаксимальный_нормт_запас receives the minimum; the maximum goes into
    // the column before it. The values below depend on that order.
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

    // Runs on across all items, so no two movements share a document number. As items are written
    // one after another, the numbers don't follow the dates.
    int documentNumber = 1;
    for (std::size_t n = 0; n < items.size(); ++n) {
        const Item &item = items[n];
        // Movements are planned first so the stock total stored with the item
        // is exactly what they add up to; whole quantities keep the sums exact.
        struct Move {
            QDate date;
            // One of the two is 0 in each planned move, so in + out is the quantity moved and a
            // value above 0 tells the direction.
            int in, out;
        };
        // A batch of 200 gives a maximum of 600 and a minimum of 50. The division drops the
        // remainder, and qMax keeps the minimum at 1 or more for batches under 4.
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
            // The first move is sure to be an arrival: the stock is 0 and a delivery is smaller
            // than one and a half batches. With a batch of 20, deliveries run from 10 to 29 and
            // the maximum is 60. Later moves are arrivals when less than half a batch is left, and
            // otherwise in about 35% of cases if the delivery fits. The random test comes last and
            // is skipped when the others decide, so reordering the condition changes the data.
            const bool arrival =
                stock + delivery <= maxStock && (m == 0 || stock < item.batch / 2 || rng.percent(35));
            if (arrival) {
                moves.push_back({date, delivery, 0});
                stock += delivery;
            } else {
                // This branch is reached with at least half a batch in stock, and an issue takes
                // at most two thirds of it: from 30 pieces between 1 and 20. The stock therefore
                // can't go negative, or even reach 0.
                const int issue = 1 + rng.below(qMax(1, stock * 2 / 3));
                moves.push_back({date, 0, issue});
                stock -= issue;
            }
            date = date.addDays(rng.between(20, 160));
            // Nine moves up to 160 days apart can run into 2009. Dates past the limit are pulled
            // back to it, so the last moves of an item may share one day, but the dates still
            // don't go backwards.
            if (date > QDate(2008, 12, 20))
                date = QDate(2008, 12, 20);
        }
        // Makes sure that each item has an issue as well as an arrival. The extra one goes at the
        // end, with the date already advanced, and takes a quarter of the stock: 22 out of 90,
        // leaving 68. It must come before the item is inserted, or the stored total would be
        // wrong.
        if (std::none_of(moves.begin(), moves.end(), [](const Move &mv) { return mv.out > 0; })) {
            const int qty = qMax(1, stock / 4);
            moves.push_back({date, 0, qty});
            stock -= qty;
        }

        const QString name = QString::fromUtf8(item.name);
        const QString unit = QString::fromUtf8(item.unit);
        // The number is padded to four digits, so the first item gets "МИ-0001" and the last
        // "МИ-0030". The movements of an item repeat its code.
        const QString code = QStringLiteral("МИ-%1").arg(int(n + 1), 4, 10, QLatin1Char('0'));
        // The stock is final here, as no move is added later. The note about low stock compares
        // the same two numbers that are stored in the row, so it can't contradict them.
        const qint64 id = itemIns.insert(
            {name, double(stock), item.price, unit, double(maxStock), double(minStock),
             stock < minStock ? QVariant(QStringLiteral("Запас ниже минимального")) : nullText()});

        for (const Move &mv : moves) {
            const int qty = mv.in + mv.out;
            // Part of some larger issues is booked as second category. The test qty > 3 keeps qty
            // / 3 at 1 or more, so the range is valid: an issue of 10 may have up to 3 in the
            // second category and the rest in the first.
            const int second = (mv.out > 0 && qty > 3 && rng.percent(30)) ? rng.between(1, qty / 3) : 0;
            // The paper is dated up to five days before the entry in the warehouse book, and not
            // after it.
            const QDate documentDate = mv.date.addDays(-rng.between(0, 5));
            const QString document = mv.in > 0         ? QStringLiteral("Накладная")
                                     : rng.percent(20) ? QStringLiteral("Акт списания")
                                                       : QStringLiteral("Требование-накладная");
            // The two category amounts add up to qty, and the unit and price are copied from the
            // item. The note about expiry is chosen by comparing the document's title, so that
            // title is spelled the same here and above.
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

// The order of the calls matters: cases need the diagnoses with their keys, and acts and air
// records need the institutions. The inserts share one transaction, and commit() is reached after
// the last part has returned.
void loadDemo(QSqlDatabase &db)
{
    const Flavour flavour = flavourOf(db);
    // The fixed seed makes the demo data repeatable. The parts draw from this one generator in
    // turn, so adding or removing a draw in one of them changes the rows of those that come after
    // it.
    Rng rng(20080101);
    Transaction t(db);
    const DiagnosisPicker picker(insertDiagnoses(db, flavour));
    demoCases(db, flavour, rng, picker);
    const std::vector<Institution> places = demoInstitutions(db, flavour);
    demoActs(db, flavour, rng, places);
    demoAirLab(db, flavour, rng, places);
    demoWarehouse(db, flavour, rng);
    t.commit();
    writePlannerStatistics(db);
}

} // namespace dbsetup
