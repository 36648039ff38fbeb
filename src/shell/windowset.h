#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class TDataModule2;
class TForm1;

// Every window of the program, created once at start-up in a fixed order and
// kept until the end. Windows find each other here by instance name.
class WindowSet
{
  public:
    TForm1 *Form1 = nullptr;
    TDataModule2 *DataModule2 = nullptr;

    void add(QWidget *window) { m_windows.append(window); }
    QWidget *window(const QString &name) const;
    QList<QWidget *> windows() const;

    // Shows a window modeless; one already visible only comes to the front.
    static void showModeless(QWidget *w);

  private:
    QList<QPointer<QWidget>> m_windows; // in creation order, Form1 excluded
};
