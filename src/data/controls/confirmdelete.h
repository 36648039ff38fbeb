#pragma once

class QWidget;

// Asks "Delete record?" in a modal box; true when the user chose OK. Shared
// by the navigator's Delete button and the grid's Ctrl+Delete.
bool confirmDelete(QWidget *parent);
