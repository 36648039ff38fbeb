#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

class QLabel;
class QTableWidget;
class QWidget;

// What the stock card and the stock check show their figures in.
namespace StockTable
{
// An amount as the warehouse grids show it; empty without a value.
QString amount(const QVariant &v);
QString amount(double v);

// A read-only table of whole rows under `columns`, named `name`, that
// `label` names for the keyboard and screen readers.
QTableWidget *make(QWidget *parent, const char *name, QLabel *label, const QStringList &columns);
} // namespace StockTable
