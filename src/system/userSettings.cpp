#include "system/userSettings.h"

#include <QStandardPaths>

QString UserSettingsPath() {
    // GenericConfigLocation follows $XDG_CONFIG_HOME, and the test mode of QStandardPaths.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/pairview/pairview.conf");
}
