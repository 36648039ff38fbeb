#include "stockledger.h"

#include "connection.h"
#include "errors.h"

#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>

namespace
{
const QString Arrived = QStringLiteral("Прибыло");
const QString Left = QStringLiteral("Убыло");
const QString ItemLink = QStringLiteral("Код_наименования_матсредств");
const QString ItemKey = QStringLiteral("Код");
const QString Total = QStringLiteral("Всего_имеется");

// A total this far from 0 still takes any change a movement makes and stays
// finite; one beyond it (or one that is not a number) is no stock at all.
constexpr double TotalLimit = 1e300;

double amountOf(const QVariant &v)
{
    return v.isNull() ? 0.0 : v.toDouble();
}

QString shown(double v)
{
    return QLocale().toString(v, 'g', 15);
}

// Refuses an amount no stock can hold, before it is counted.
void checkAmount(const Dataset &movements, const QVariant &v, const QString &field)
{
    const double x = amountOf(v);
    if (std::isfinite(x) && std::abs(x) <= StockLedger::AmountLimit)
        return;
    throw DatasetError(
        movements.name(),
        QStringLiteral("Значение поля '%1' (%2) не является допустимым количеством: оно должно "
                       "быть числом от -%3 до %3; движение не записано")
            .arg(field, shown(x), shown(StockLedger::AmountLimit)));
}

bool sameItem(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a.toString() == b.toString();
}
} // namespace

namespace StockLedger
{

double counted(const QVariant &arrived, const QVariant &left)
{
    return amountOf(arrived) - amountOf(left);
}

void Rule::storing(const Dataset &movements, const RowChange &change)
{
    const int link = movements.requireField(ItemLink);
    const int arrived = movements.requireField(Arrived);
    const int left = movements.requireField(Left);
    if (!change.isRemoved()) {
        checkAmount(movements, change.now(arrived), Arrived);
        checkAmount(movements, change.now(left), Left);
        if (change.now(link).isNull())
            throw DatasetError(movements.name(),
                               QStringLiteral("Движение не относится ни к одному материальному средству: "
                                              "сначала выберите или введите материальное средство; "
                                              "движение не записано"));
    }
    const QVariant oldItem = change.was(link);
    const QVariant newItem = change.now(link);
    const double oldCount = change.isNew() ? 0.0 : counted(change.was(arrived), change.was(left));
    const double newCount = change.isRemoved() ? 0.0 : counted(change.now(arrived), change.now(left));
    if (!change.isNew() && !change.isRemoved() && sameItem(oldItem, newItem)) {
        if (newCount != oldCount)
            raise(movements, newItem, newCount - oldCount, true);
        return;
    }
    // An item the movement leaves may be gone; the one it comes to must be there.
    if (!change.isNew() && !oldItem.isNull())
        raise(movements, oldItem, -oldCount, false);
    if (!change.isRemoved())
        raise(movements, newItem, newCount, true);
}

void Rule::raise(const Dataset &movements, const QVariant &item, double delta, bool required) const
{
    const QString itemsName = m_items ? m_items->name() : QStringLiteral("матсредства");
    // A stored movement from before amounts were checked could count for
    // anything.
    if (!std::isfinite(delta) || std::abs(delta) > TotalLimit)
        throw DatasetError(
            movements.name(),
            QStringLiteral("Количество движения (%1) не является допустимым; движение не записано")
                .arg(shown(delta)));
    Connection *c = movements.connection();
    const SqlDialect &d = c->dialect();
    const QString sql =
        QStringLiteral(
            "UPDATE матсредства SET %1 = COALESCE(%1, 0) + ? WHERE %2 = ? AND ABS(COALESCE(%1, 0)) <= ?")
            .arg(d.quoteIdentifier(Total), d.quoteIdentifier(ItemKey));
    QSqlQuery q(c->database());
    if (!q.prepare(sql))
        throw c->failure(databaseMessage(q.lastError()), sql);
    q.addBindValue(delta);
    q.addBindValue(d.toStorage(item));
    q.addBindValue(TotalLimit);
    if (!q.exec())
        throw c->failure(databaseMessage(q.lastError()), sql);
    if (q.numRowsAffected() > 0)
        return;
    QSqlQuery found = c->select(QStringLiteral("SELECT %1, %2 FROM матсредства WHERE %3 = ?")
                                    .arg(d.quoteIdentifier(Total),
                                         d.quoteIdentifier(QStringLiteral("Наименование_мат_средств")),
                                         d.quoteIdentifier(ItemKey)),
                                {item});
    if (!found.next()) {
        if (!required)
            return;
        throw DatasetError(itemsName, QStringLiteral("Материальное средство удалено другим пользователем; "
                                                     "движение не записано"));
    }
    const QString total = found.value(0).toString();
    const QString name = found.value(1).toString();
    found.finish();
    throw DatasetError(
        itemsName, QStringLiteral("Остаток материального средства «%1» (%2) не является допустимым числом; "
                                  "движение не записано. Исправьте остаток в таблице материальных средств")
                       .arg(name, total));
}

void Rule::stored(const Dataset &movements, const RowChange &change)
{
    if (!m_items || !m_items->isActive())
        return;
    const int link = movements.fieldIndex(ItemLink);
    if (link < 0)
        return;
    if (!change.isNew())
        m_items->refreshRow(change.was(link));
    if (!change.isRemoved() && !sameItem(change.was(link), change.now(link)))
        m_items->refreshRow(change.now(link));
}

void enterMovement(Dataset *movements, Dataset *items)
{
    // A movement started while a new item was typed belongs to no item yet
    // (the item has no key): it is carried over to the item once stored.
    std::vector<std::pair<int, QVariant>> carried;
    if (items->state() == DatasetState::Insert && movements->state() == DatasetState::Insert &&
        movements->value(ItemLink).isNull()) {
        movements->commitPendingTexts();
        for (int i = 0; i < movements->fieldCount(); ++i)
            if (const QVariant v = movements->valueAt(i); !v.isNull())
                carried.emplace_back(i, v);
        movements->cancel();
    }
    // A change to the item still pending (the new-item window) is stored
    // first, as any refresh of the items would; a movement pending with it
    // goes through the ledger as every stored movement does.
    const auto restartCarried = [&] {
        if (carried.empty())
            return;
        movements->insert();
        for (const auto &[field, value] : carried)
            movements->setValueAt(field, value);
    };
    try {
        items->settle();
    } catch (...) {
        restartCarried();
        throw;
    }
    restartCarried();
    movements->edit();
    movements->commitPendingTexts();
    const bool writes = movements->state() == DatasetState::Insert || movements->isModified();
    movements->post();
    // A stored change has its item read again by the rule; else the total
    // is read anyway, for what other desks entered.
    if (!writes && items->isActive() && !items->isEditing())
        items->refreshCurrentRow();
}

} // namespace StockLedger
