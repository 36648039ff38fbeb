#pragma once

#include <QPointer>
#include <QWidget>

class QPushButton;
class QScrollArea;
class TDataModule2;

namespace report
{
class Report;
class ReportLayoutView;
} // namespace report

// "Отчёт": hosts the period report QuickRep1 over ADOQuery1, with its preview,
// its print and the way to the period window Form14.
class TForm13 : public QWidget
{
    Q_OBJECT
  public:
    explicit TForm13(TDataModule2 *dm, QWidget *parent = nullptr);

    // The period window; it is created after this one, so start-up hands it over.
    void setPeriodWindow(QWidget *form14) { m_form14 = form14; }

    QPushButton *Button1;
    QPushButton *Button2;
    QPushButton *Button3;
    QScrollArea *ScrollBox1;
    report::ReportLayoutView *ReportLayout;
    report::Report *QuickRep1;

  public slots:
    void Button1Click();
    void Button2Click();
    void Button3Click();

  private:
    TDataModule2 *m_dm;
    QPointer<QWidget> m_form14;
};
