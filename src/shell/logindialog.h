#pragma once

#include <QDialog>

class QLineEdit;

// Asks for the database user name and password at each connection.
class LoginDialog : public QDialog
{
    Q_OBJECT
  public:
    LoginDialog(const QString &databaseName, const QString &user, QWidget *parent = nullptr);
    QString userName() const;
    QString password() const;

    // Modal; false on Cancel.
    static bool ask(const QString &databaseName, QString &user, QString &password, QWidget *parent = nullptr);

  private:
    QLineEdit *m_user;
    QLineEdit *m_password;
};
