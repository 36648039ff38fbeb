#pragma once

// What every screenshot program for docs/screens needs: the output folder
// from its first argument, a demo database of its own, and a data module
// whose failures are printed and counted instead of shown in boxes.

#include "datamodulefixture.h"

#include <QString>
#include <functional>

class QWidget;

class ShotSession
{
  public:
    // Throws std::runtime_error when the output folder cannot be made.
    ShotSession(int argc, char **argv);
    ~ShotSession();

    const QString &out() const { return m_out; }
    QString path(const QString &file) const;
    TDataModule2 *dm() { return m_fx.dm(); }
    void complain(const QString &message);
    // Shows the window, lets `beforeGrab` act on it, and saves its picture.
    void shoot(QWidget *w, const QString &file, const std::function<void()> &beforeGrab = {});
    void save(QWidget *w, const QString &file);
    // Runs a step that is meant to fail, as the user would see it fail: its
    // failure is not the session's; no failure at all is.
    void expectFailure(const std::function<void()> &step);
    // The program's exit code: 0 when nothing went wrong.
    int exitCode() const { return m_failures == 0 ? 0 : 1; }

  private:
    QString m_out;
    int m_failures = 0;
    DataModuleFixture m_fx;
};
