#pragma once

#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

class Connection;

// What the ledger says about the stock, read straight from the database: an
// item's movements with the balance they add up to, and the items whose
// stored total disagrees with their movements or lies below their minimum.
// Amounts and totals without a value count as 0.
namespace StockBook
{

struct CardLine {
    QVariant date; // Дата_записи
    QString document;
    QString number;
    QString party;
    QVariant arrived;
    QVariant left;
    double balance = 0; // arrivals less departures up to and including this line
};

struct Card {
    QVariant key;
    QString name;
    QString unit;
    QVariant storedTotal; // Всего_имеется
    QVariant minimum;     // МинимальныйМаксимальный_нормт_запас
    double computedTotal = 0;
    // Dated movements by date, then undated ones; each group in entry order.
    std::vector<CardLine> lines;
};

struct CheckRow {
    QVariant key;
    QString name;
    QVariant storedTotal;
    QVariant minimum;
    double computedTotal = 0;
};

struct Check {
    // Stored total not what the movements add up to, by name.
    std::vector<CheckRow> mismatched;
    // Stored total below the item's minimum, by name.
    std::vector<CheckRow> belowMinimum;
};

// The card of the item whose Код is `key`; throws DatabaseError, and
// DatasetError when there is no such item.
Card readCard(Connection *c, const QVariant &key);
// Every item checked; throws DatabaseError.
Check readCheck(Connection *c);

// An amount or total as the ledger counts it: 0 without a value.
double quantity(const QVariant &v);

// Whether a stored total is the one the movements add up to. Totals raised
// entry by entry and a sum taken at once may part in the last digits.
bool totalsAgree(const QVariant &stored, double computed);
// How far the stored total lies below the minimum; none when it does not,
// or when the item has no minimum.
std::optional<double> shortfall(const QVariant &stored, const QVariant &minimum);

} // namespace StockBook
