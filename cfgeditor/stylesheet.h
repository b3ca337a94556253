#pragma once

class QWidget;

// Gives a widget the editor's dark style sheet from ":/Norquil/default.qss".
// The main window and the new-value dialog share it.
void applyNorquilStyleSheet(QWidget *widget);
