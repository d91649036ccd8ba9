/*
 * Keeps a window's geometry in an INI file as the bytes QWidget itself writes and reads back; both
 * functions build the entry's name with Key(), so one finds what the other saved.
 */
#include "widgets/windowPlace.h"

#include <QSettings>
#include <QWidget>

namespace {

QString Key(const QString& name) {
    return name + QStringLiteral("/geometry");
}

} // namespace

bool RestoreWindowPlace(QWidget& window, const QString& settingsPath, const QString& name) {
    if (settingsPath.isEmpty())
        return false;
    const QSettings settings(settingsPath, QSettings::IniFormat);
    const QByteArray kept = settings.value(Key(name)).toByteArray();
    // A missing entry reads as an empty array.
    return !kept.isEmpty() && window.restoreGeometry(kept);
}

void SaveWindowPlace(const QWidget& window, const QString& settingsPath, const QString& name) {
    if (settingsPath.isEmpty())
        return;
    QSettings settings(settingsPath, QSettings::IniFormat);
    settings.setValue(Key(name), window.saveGeometry());
}
