#pragma once

#include <QString>

class QWidget;

// A window's size, place on the screen and maximised state, kept from one run to the next in the
// user's settings file under `name`. Nothing is kept when `settingsPath` is empty.

// Gives the window the state kept for it, fitted to the screens there are now; false when none
// was kept (the window then opens as it would have).
bool RestoreWindowPlace(QWidget& window, const QString& settingsPath, const QString& name);
void SaveWindowPlace(const QWidget& window, const QString& settingsPath, const QString& name);
