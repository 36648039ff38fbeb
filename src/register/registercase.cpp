#include "registercase.h"

#include "datamodule2.h"
#include "dataset.h"

bool moveRegisterToCase(TDataModule2 *dm, const QVariant &diagnosis, const QVariant &key)
{
    Dataset *list = dm->ADOTable2;
    const int d = list->rowWith(QStringLiteral("ID"), diagnosis);
    if (d < 0)
        return false;
    // The move settles a pending case first, as every move of the list does.
    list->moveTo(d);
    Dataset *cases = dm->ADOTable1;
    const int r = cases->rowWith(QStringLiteral("Код_записи"), key);
    if (r < 0)
        return false;
    cases->moveTo(r);
    return true;
}
