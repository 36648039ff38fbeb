#pragma once

#include "dataset.h"

#include <QVariant>

// The warehouse's ledger rule: every stored change of a movement (a row of
// склад) changes its item's stock total by what it changes in the ledger, in
// the same transaction. A movement counts its arrival minus its departure;
// a changed one counts the difference to what its stored row counted, a
// movement given another item leaves the old one and counts for the new,
// a deleted one takes back what it counted. The total is raised relative to
// what the database holds, so changes from several desks all count. A total
// typed into the items by hand is left as it is: it is a correction.
namespace StockLedger
{

// The largest arrival or departure a movement may hold, either sign.
constexpr double AmountLimit = 1e12;

// What a movement of these amounts counts for its item: amounts without a
// value count as 0.
double counted(const QVariant &arrived, const QVariant &left);

// The rule as the movements dataset's store hook. `items` (the material
// items, may be null) has the rows of the totals it changed read again.
class Rule : public StoreHook
{
  public:
    explicit Rule(Dataset *items) : m_items(items) {}

    void storing(const Dataset &movements, const RowChange &change) override;
    void stored(const Dataset &movements, const RowChange &change) override;

  private:
    // Adds `delta` to the total of item `item`. Without such an item it
    // refuses when `required`, else does nothing.
    void raise(const Dataset &movements, const QVariant &item, double delta, bool required) const;

    Dataset *m_items;
};

// "Ввод" of the movement window: stores the pending (or current) movement of
// `movements`, which the rule counts; a pending change of the current item
// is stored first. A movement typed while a new item was being entered
// belongs to that item once it is stored. On failure the movement keeps its
// pending values and the failure is passed on.
void enterMovement(Dataset *movements, Dataset *items);

} // namespace StockLedger
