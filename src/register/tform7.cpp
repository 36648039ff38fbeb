#include "tform7.h"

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

TForm7::TForm7(TDataModule2 *dm, QWidget *parent) : QWidget(parent, Qt::Window), m_dm(dm)
{
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QStringLiteral("Поиск по ключевому слову в части/подразделении/ лечебном учреждении"));
    resize(900, 600);

    DBGrid1 = new DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setAccessibleName(QStringLiteral("Результат запроса"));
    DBGrid1->setDataSource(dm->DataSource2);

    Memo1 = new QPlainTextEdit(QStringLiteral("SQL- монитор"), this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setAccessibleName(QStringLiteral("SQL-монитор"));
    Memo1->setTabChangesFocus(true); // Tab goes on to the next control, as the focus order says
    Memo1->setFixedHeight(Memo1->fontMetrics().lineSpacing() * 4 + 12);

    Label1 = new QLabel(QStringLiteral("Ключевое слово в названии Лечебного учреждения/ части"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(QStringLiteral("44866"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Label1->setBuddy(Edit1);
    Edit1->setAccessibleName(Label1->text());

    Button1 = new QPushButton(QStringLiteral("Найти"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAccessibleName(Button1->text());

    auto *keyword = new QHBoxLayout;
    keyword->addWidget(Label1);
    keyword->addWidget(Edit1, 1);
    keyword->addWidget(Button1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1, 1);
    layout->addWidget(Memo1);
    layout->addLayout(keyword);

    setTabOrder(DBGrid1, Memo1);
    setTabOrder(Memo1, Edit1);
    setTabOrder(Edit1, Button1);

    connect(Button1, &QPushButton::clicked, this, [this] { Guard::run([this] { Button1Click(); }); });
}

void TForm7::Button1Click()
{
    QueryRunner::RunThroughMonitor(Memo1, m_dm->ADOQuery1,
                                   QueryRunner::KeywordStatement(QStringLiteral("часть"), Edit1->text()));
}
