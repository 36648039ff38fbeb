#pragma once

#include "duplicatecase.h"

#include <QMainWindow>
#include <functional>
#include <optional>

class DBEdit;
class DBGrid;
class DBNavigator;
class QAction;
class QFrame;
class QGridLayout;
class QLabel;
class QMenu;
class QPushButton;
class QVBoxLayout;
class TDataModule2;
class WindowSet;

// The main window: the register of poisoning cases, browsed per diagnosis.
class TForm1 : public QMainWindow
{
    Q_OBJECT
  public:
    explicit TForm1(WindowSet *windows, QWidget *parent = nullptr);

    // Binds the controls to the data module's sources once it exists.
    void attachDataModule(TDataModule2 *dm);

    DBGrid *DBGrid1;
    DBEdit *DBEdit1, *DBEdit2, *DBEdit3, *DBEdit4, *DBEdit5, *DBEdit6, *DBEdit7, *DBEdit8, *DBEdit9,
        *DBEdit10, *DBEdit11;
    // Under the editors while the case just stored may repeat a stored one.
    QFrame *DuplicateNotice;
    QLabel *DuplicateLabel;
    QPushButton *DuplicateShowButton;
    QPushButton *DuplicateCloseButton;
    // Over the register once other desks changed cases, until it is read anew.
    QFrame *ChangesNotice;
    QLabel *ChangesLabel;
    QPushButton *ChangesRefreshButton;
    DBNavigator *DBNavigator1;
    QPushButton *Button1;
    QPushButton *Button2;
    QFrame *Panel1;
    QLabel *Label15;
    DBGrid *DBGrid2;
    DBNavigator *DBNavigator2;
    QWidget *PictureRow;
    QLabel *Image1;
    QFrame *Panel2;
    QLabel *Label13;
    QLabel *Label14;

    // Rows the diagnosis list and the register always keep in view, and the
    // register's rows that come before the picture.
    static constexpr int DiagnosisRows = 8;
    static constexpr int RegisterRows = 6;
    static constexpr int PictureRegisterRows = 10;

    QMenu *N1;
    QMenu *N15; // «Сервис»
    QAction *NServiceBackup, *NServiceRestore;
    QMenu *N16; // «Справка»
    QAction *NHelpGuide;
    QAction *N3, *N4, *N5, *N2, *N6, *N7, *N10, *N14, *N9, *N11, *N12, *N13, *N8;

  public slots:
    void Button1Click();
    void Button2Click();
    void N3Click();
    void N4Click();
    void N5Click();
    void N2Click();
    void N6Click();
    void N7Click();
    void N10Click();
    void N14Click();
    void N9Click();
    void N11Click();
    void N12Click();
    void N13Click();
    void N8Click();
    void DuplicateShowButtonClick();
    void DuplicateCloseButtonClick();
    // Reads the register anew, keeping the current case where it still is.
    void ChangesRefreshButtonClick();

  signals:
    // The user closed the main window and the close prompt let it go: the
    // program ends (Startup ends the event loop on it).
    void closed();

  protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void showReadProgress();
    QLabel *m_readProgress = nullptr;
    // A menu item (of the menu bar itself without `menu`) whose handler runs
    // under the error guard.
    QAction *menuItem(QMenu *menu, const QString &name, const QString &caption,
                      std::function<void()> handler);
    QAction *menuItem(QMenu *menu, const QString &name, const QString &caption, void (TForm1::*handler)());
    void showWindow(const QString &window);
    bool settlePendingChanges();
    // The height of a grid showing `rows` rows under its header.
    int rowsHeight(const DBGrid *grid, int rows) const;
    void fitPicture();
    void showDuplicate(const DuplicateCase &stored);
    void hideDuplicate();
    void buildChangesNotice(QWidget *parent);
    void showChanges(int count);
    void hideChanges();

    WindowSet *m_windows;
    TDataModule2 *m_dm = nullptr;
    QVBoxLayout *m_layout;
    QGridLayout *m_editors;
    QVBoxLayout *m_right;
    DuplicateCaseWatch *m_duplicates;
    std::optional<DuplicateCase> m_duplicate; // the stored case the notice names
};
