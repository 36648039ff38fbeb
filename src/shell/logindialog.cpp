/*
 * Builds the login window and, through ask(), runs it from opening to answer. The database's name
 * is shown as plain text, the user name can be given beforehand, and the focus starts in the
 * password field unless the user name is still empty.
 */
#include "logindialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

LoginDialog::LoginDialog(const QString &databaseName, const QString &user, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LoginDialog"));
    setWindowTitle(QStringLiteral("Вход в базу данных"));
    setModal(true);

    auto *db = new QLabel(databaseName, this);
    db->setObjectName(QStringLiteral("DatabaseLabel"));
    m_user = new QLineEdit(user, this);
    m_user->setObjectName(QStringLiteral("UserNameEdit"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("PasswordEdit"));
    m_password->setEchoMode(QLineEdit::Password);

    auto *form = new QFormLayout;
    // Adds a field with its caption. The & in the caption makes an Alt key that leads to the field
    // through the buddy; the name for screen readers goes without the signs, so "&Пароль:" is read
    // as "Пароль".
    auto addRow = [&](const QString &caption, QWidget *w) {
        auto *l = new QLabel(caption, this);
        l->setBuddy(w);
        w->setAccessibleName(QString(caption).remove(u'&').remove(u':'));
        form->addRow(l, w);
    };
    // Added without addRow(), as a label has no input for an Alt key to lead to.
    auto *dbCaption = new QLabel(QStringLiteral("База данных:"), this);
    form->addRow(dbCaption, db);
    addRow(QStringLiteral("&Имя пользователя:"), m_user);
    addRow(QStringLiteral("&Пароль:"), m_password);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addWidget(buttons);
    (user.isEmpty() ? m_user : m_password)->setFocus();
    setMinimumWidth(360);
}

QString LoginDialog::userName() const
{
    return m_user->text();
}

QString LoginDialog::password() const
{
    return m_password->text();
}

bool LoginDialog::ask(const QString &databaseName, QString &user, QString &password, QWidget *parent)
{
    LoginDialog d(databaseName, user, parent);
    if (d.exec() != QDialog::Accepted)
        return false;
    // Written after OK alone: a cancel leaves the caller's user name and password as they were.
    // The user name serves both as the starting value and as the result.
    user = d.userName();
    password = d.password();
    return true;
}
