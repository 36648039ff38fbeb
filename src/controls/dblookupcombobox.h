#pragma once

#include <QComboBox>

class DataLink;
class DataSource;
class DatasetModel;

// Chooses the value of a key field from another dataset's rows: shows the
// list field of the list source's row whose key equals the bound field, and
// stores the chosen row's key in the bound field.
class DBLookupComboBox : public QComboBox
{
    Q_OBJECT
  public:
    explicit DBLookupComboBox(QWidget *parent = nullptr);

    void setDataSource(DataSource *source);
    DataSource *dataSource() const;
    // The bound field, which holds the key.
    void setDataField(const QString &field);
    QString dataField() const { return m_dataField; }
    void setListSource(DataSource *source);
    DataSource *listSource() const;
    void setKeyField(const QString &field);
    QString keyField() const { return m_keyField; }
    void setListField(const QString &field);
    QString listField() const { return m_listField; }

    // Shows the bound value now rather than at the next event loop turn.
    void updateNow();

  private:
    void sync();
    void choose(int row);

    DataLink *m_link;
    DataLink *m_listLink;
    DatasetModel *m_listModel;
    QString m_dataField;
    QString m_keyField;
    QString m_listField;
    QString m_autoName;
};
