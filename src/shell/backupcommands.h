#pragma once

#include <QObject>
#include <functional>

class QWidget;
class TDataModule2;

// «Сервис → Резервная копия базы…» and «Восстановить из копии…»: the file
// is asked for, the work is DatabaseBackup's, the outcome is said in a box.
class BackupCommands : public QObject
{
    Q_OBJECT
  public:
    enum class Purpose { Backup, Restore };
    // Asks for the file of a copy, `suggested` first (a file or a folder);
    // empty means cancelled.
    using FilePicker = std::function<QString(QWidget *parent, Purpose purpose, const QString &suggested)>;

    explicit BackupCommands(QWidget *parent);

    // The file dialog by default, which lists no file of the database.
    void setFilePicker(FilePicker picker) { m_picker = std::move(picker); }

    // Where the dialogs start: the folder of the last copy written or
    // restored from, kept in the program's settings; at first the
    // documents folder (the home folder without one).
    static QString copyFolder();
    static void rememberCopyFolder(const QString &copy);

    // Both throw TbError for the guard to show.
    void backup(TDataModule2 *dm);
    void restore(TDataModule2 *dm);

  private:
    QString pick(Purpose purpose, const QString &suggested, const QStringList &hidden);
    void tell(const QString &boxName, const QString &text);
    // The words for a server's database, whose copies are not the desk's to make.
    void tellServer();

    QWidget *m_parent;
    FilePicker m_picker;
};
