#pragma once

#include "datasource.h"

#include <QList>
#include <QObject>
#include <QPointer>

// A control's tie to its data source: passes the source's notifications on,
// turns every change of which dataset is behind it (source replaced, dataset
// replaced, opened, closed or destroyed) into one datasetSwitched(), keeps a
// pending-text source registered with whichever dataset that is, and offers
// one coalesced update so a walk over many rows costs one redraw. Moves come
// as the source tells them, once an event loop turn: currentChanged() spans
// every move since the last one.
class DataLink : public QObject
{
    Q_OBJECT
  public:
    explicit DataLink(QObject *parent = nullptr);
    ~DataLink() override;

    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return m_source; }
    // The dataset behind the source, open or not; null when there is none.
    Dataset *dataset() const;
    // The dataset when it is open, else null.
    Dataset *activeDataset() const;

    // Registered with the current dataset now and after every switch;
    // null unregisters.
    void setPendingTextSource(PendingTextSource *s);

    // Asks for one updateDue() from the event loop, however often called
    // before it comes.
    void requestUpdate();
    // Emits updateDue() now, dropping a requested one; moves not told yet
    // are told first, so that the update shows the current row.
    void flushUpdate() { flush(false); }
    // Has the source tell its controls of the moves not told yet, now.
    void takeMoves(bool fromEventLoop = false);
    bool isUpdatePending() const { return m_updatePending; }

  signals:
    void datasetSwitched();
    void rowsReset();
    void rowInserted(int index);
    void rowsAppended(int first, int count);
    void rowRemoved(int index);
    void currentChanged(int previous, int current);
    void rowChanged(int index);
    void fieldChanged(int field);
    void stateChanged(DatasetState state);
    void updateDue();

  private:
    // fromEventLoop: the update the event loop was asked for, in whose turn
    // every other control told of a move catches up too.
    void flush(bool fromEventLoop);
    void switched();
    void moved(int previous, int current, bool fromEventLoop);
    void reregister();

    QPointer<DataSource> m_source;
    QList<QMetaObject::Connection> m_links;
    QMetaObject::Connection m_datasetGone;
    PendingTextSource *m_textSource = nullptr;
    QPointer<Dataset> m_registeredWith;
    bool m_updatePending = false;
    bool m_flushing = false;
};
