#include "system/windowActivation.h"

#include <QGuiApplication>
#include <QWindow>

namespace {

const char TokenVariable[] = "XDG_ACTIVATION_TOKEN";

} // namespace

bool ActivateWithToken(QWindow* window, const QString& token) {
    if (!window || token.isEmpty() ||
        !QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return false;
    qputenv(TokenVariable, token.toUtf8());
    window->requestActivate();
    // A compositor without the activation protocol leaves the token unread.
    qunsetenv(TokenVariable);
    return true;
}
