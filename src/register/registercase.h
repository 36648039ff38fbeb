#pragma once

#include <QVariant>

class TDataModule2;

// Moves the main window's diagnosis list to `diagnosis` and its register to
// the case `key`, as the clerk would; false when the register holds no such
// case (its diagnosis is not on the list, or it is gone).
bool moveRegisterToCase(TDataModule2 *dm, const QVariant &diagnosis, const QVariant &key);
