#pragma once

#include "caseimport.h"
#include "reportpreview.h" // report::FileNameQuestion

#include <QList>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class TDataModule2;

// «Импорт случаев»: a CSV file of cases read into the register. The window
// shows the file's first records, which stored case each may repeat, the
// register field each column goes into (a choice per column), every refused
// cell by line and column, and stores the accepted records in one
// transaction when «Загрузить» is pressed; cancelling the progress stores
// nothing. A record with a refused cell is not stored.
class CaseImportWindow : public QWidget
{
    Q_OBJECT
  public:
    explicit CaseImportWindow(TDataModule2 *dm, QWidget *parent = nullptr);

    // How many records the preview shows.
    static constexpr int PreviewRows = 100;
    // The text a record the preview shows gets when it may repeat a stored case.
    static QString duplicateMark(qlonglong storedKey);

    // Tests answer the file dialog themselves.
    void setFileNameQuestion(report::FileNameQuestion ask) { m_askFileName = std::move(ask); }
    // Tests answer the progress: asked with the number stored so far, false cancels.
    void setProgressAnswer(std::function<bool(int stored)> answer) { m_progressAnswer = std::move(answer); }

    // Reads and checks a file, as «Выбрать файл…» does once a file is chosen.
    void openFile(const QString &path);
    const caseimport::Import &import() const { return m_import; }

    QPushButton *OpenButton;
    QLabel *FileLabel;
    QTableWidget *MappingTable; // a row per file column: its header, the field it goes into
    QList<QComboBox *> FieldBoxes;
    QTableWidget *Preview;
    QTreeWidget *RefusedList;
    QLabel *CountLabel;
    QPushButton *LoadButton;

  public slots:
    void OpenButtonClick();
    void LoadButtonClick();

  private:
    void recheck();
    void showMapping();
    void showPreview();
    void showRefusals();
    void showCounts(const QString &after = QString());
    void showStored();

    TDataModule2 *m_dm;
    caseimport::Import m_import;
    QString m_path;
    report::FileNameQuestion m_askFileName = report::askFileNameInDialog;
    std::function<bool(int)> m_progressAnswer;
};
