#pragma once

#include <QIcon>

// The program's own icon (the one its menu entry shows), drawn from its SVG at the sizes window
// managers and task bars ask for; every window and box of the program carries it.
QIcon ProgramIcon();
