#pragma once

#include <QString>

// The filters the open dialog offers for the mask "*.jpg", in Qt's filter syntax.
inline const QString JpgFilter = QStringLiteral("Файлы типа (*.jpg)");
inline const QString AllFilter = QStringLiteral("Все файлы (*)");
