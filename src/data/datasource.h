#pragma once

#include "dataset.h"

#include <QObject>
#include <QPointer>

// Joins one dataset, or none, to the controls bound to it, and passes the
// dataset's notifications on.
class DataSource : public QObject
{
    Q_OBJECT
  public:
    explicit DataSource(const QString &objectName, QObject *parent = nullptr);

    // Settles the details first: they follow another dataset afterwards.
    void setDataset(Dataset *ds);
    Dataset *dataset() const { return m_dataset; }
    // True when a dataset is attached and open.
    bool isActive() const { return m_dataset && m_dataset->isActive(); }
    // Datasets whose master-detail link runs through this source.
    const QList<QPointer<Dataset>> &details() const { return m_details; }
    void addDetail(Dataset *d) { m_details.append(d); }

    // Tells the controls now of moves they would hear of from the event loop;
    // fromEventLoop: asked in the event loop's turn, which the controls
    // catch up in.
    void tellMoves(bool fromEventLoop = false);

  signals:
    void datasetChanged();
    void activeChanged(bool active);
    void rowsReset();
    void rowInserted(int index);
    void rowsAppended(int first, int count);
    void rowRemoved(int index);
    // Every move as it happens, for the details that follow it.
    void currentChanged(int previous, int current);
    // The moves for the controls, told once an event loop turn however many
    // there were (or earlier through tellMoves()): from the row current
    // before the first of them to the one current after the last.
    // fromEventLoop: told by the event loop, whose turn this is to catch up in.
    void currentMoved(int previous, int current, bool fromEventLoop);
    void rowChanged(int index);
    void fieldChanged(int field);
    void stateChanged(DatasetState state);

  private:
    friend class Dataset;
    // Posts what the details hold pending, or drops an untouched row; throws
    // when a post is refused.
    void settleDetails();
    void datasetMoved(int previous, int current);
    void tell(bool fromEventLoop);

    QPointer<Dataset> m_dataset;
    QList<QMetaObject::Connection> m_links;
    QList<QPointer<Dataset>> m_details;
    bool m_movePending = false; // moves the controls have not been told of
    bool m_tellPosted = false;  // the event loop has a call to tell them
    int m_movedFrom = -1;
    int m_movedTo = -1;
};
