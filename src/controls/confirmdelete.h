#pragma once

class Dataset;
class QWidget;

// Whether the dataset's current row can be deleted: open, updatable and not
// empty. The navigator's Delete button is enabled by it, and the grid's
// Ctrl+Delete asks nothing without it.
bool canDeleteRow(const Dataset *ds);

// Asks "Delete record?" in a modal box; true when the user chose OK. Shared
// by the navigator's Delete button and the grid's Ctrl+Delete.
bool confirmDelete(QWidget *parent);
