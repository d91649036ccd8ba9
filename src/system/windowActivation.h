#pragma once

#include <QString>

class QWindow;

// Brings `window` to the front with the activation token another start of the program was
// launched with (XDG_ACTIVATION_TOKEN): Wayland compositors give the focus only to a window that
// shows a token from the launcher. Qt's Wayland plugin hands the compositor the token it finds in
// that variable when a window asks to be activated, and then clears the variable; the token is
// put there just for this one request, so that it never reaches the programs started later.
// True when the request went out with the token; false without a token or a window, and on other
// platforms, where raising and activating the window as usual is all there is.
bool ActivateWithToken(QWindow* window, const QString& token);
