#pragma once

#include <QString>
#include <functional>

class DBGrid;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class SqlMonitor;
class TDataModule2;

// What the keyword search windows (TForm4, TForm6, TForm7) have in common:
// the same controls over DataSource2 and the same search, differing only in
// their texts, the field searched and where the keyword row and button sit.
namespace KeywordSearchWindow
{

enum class Arrangement {
    // Grid, keyword row, monitor, button alone at the right;
    // focus goes grid, monitor, button, keyword.
    KeywordAboveMonitor,
    // Grid, monitor, keyword row ending with the button;
    // focus goes grid, monitor, keyword, button.
    KeywordBelowMonitor,
};

struct Setup {
    QString objectName;
    QString title;
    QString label;   // Label1, which also names Edit1
    QString keyword; // Edit1's starting text
    QString monitor; // Memo1's starting text
    QString button;  // Button1
    Arrangement arrangement;
};

struct Controls {
    DBGrid *grid;
    QLabel *label;
    QLineEdit *edit;
    SqlMonitor *memo;
    QPushButton *button;
    QLabel *found; // Label2: «Найдено записей: N» after a search
};

// Builds the window's controls, layout and focus order; the button runs
// `click` through Guard.
Controls build(QWidget *window, TDataModule2 *dm, const Setup &setup, std::function<void()> click);

// Shows the statement for the rows of T whose `field` contains the keyword
// typed in the window's Edit1 in its monitor and runs it into ADOQuery1; then
// tells how many rows it found and brings the field's column into view.
void search(TDataModule2 *dm, const Controls &c, const QString &field);

} // namespace KeywordSearchWindow
