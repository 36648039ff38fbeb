#include "tform4.h"

#include "datamodule2.h"
#include "dbgrid.h"
#include "guard.h"
#include "queryrunner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TForm4::TForm4(TDataModule2 *dm, QWidget *parent) : QWidget(parent, Qt::Window), m_dm(dm)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Поиск поключевому слову в диагнозе"));
    resize(900, 600);

    DBGrid1 = new DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setAccessibleName(QStringLiteral("Результат запроса"));
    DBGrid1->setDataSource(dm->DataSource2);

    Label1 = new QLabel(QStringLiteral("ДИАГНОЗ"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(QStringLiteral("алкоголь"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Label1->setBuddy(Edit1);
    Edit1->setAccessibleName(Label1->text());

    Memo1 = new QPlainTextEdit(QStringLiteral("SQL- монитор"), this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setAccessibleName(QStringLiteral("SQL-монитор"));
    Memo1->setTabChangesFocus(true); // Tab goes on to the next control, as the focus order says
    Memo1->setFixedHeight(Memo1->fontMetrics().lineSpacing() * 4 + 12);

    Button1 = new QPushButton(QStringLiteral("Поиск"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAccessibleName(Button1->text());

    auto *keyword = new QHBoxLayout;
    keyword->addWidget(Label1);
    keyword->addWidget(Edit1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(keyword);
    layout->addWidget(Memo1);
    layout->addLayout(buttons);

    setTabOrder(DBGrid1, Memo1);
    setTabOrder(Memo1, Button1);
    setTabOrder(Button1, Edit1);

    connect(Button1, &QPushButton::clicked, this, [this] { Guard::run([this] { Button1Click(); }); });
}

void TForm4::Button1Click()
{
    QueryRunner::RunThroughMonitor(Memo1, m_dm->ADOQuery1,
                                   QueryRunner::KeywordStatement(QStringLiteral("диагноз"), Edit1->text()));
}
