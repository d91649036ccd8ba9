#pragma once

class QCoreApplication;

// Qt's own texts (the buttons of boxes, the open-file dialog, the context menus of edit boxes)
// in Russian, whatever the user's locale, to match the program's own texts; Qt's dates and
// sizes too. False when Qt's Russian translation is not installed; those texts then stay in
// English.
bool LoadQtTranslation(QCoreApplication& application);
