#pragma once

// src/widgets: the classic controls the windows are built from (panels, splitter, picture
// control, scroll box, drive box, folder and file lists), the look they share, and taking files
// dropped from a file manager. May include util, dialogs, picture, grid and system.

#include <QColor>
#include <QFont>
#include <QString>

// The colours and the font the program's windows share.
namespace ClassicLook {

// Splitter bars and accents.
inline const QColor Navy(0x00, 0x00, 0x80);
// The background of lists, grids and text boxes.
inline const QColor Silver(0xC0, 0xC0, 0xC0);

// Every window's font: "MS Sans Serif" at 8 points, or whatever the system puts in its place.
inline QFont WindowFont() {
    return QFont(QStringLiteral("MS Sans Serif"), 8);
}

} // namespace ClassicLook
