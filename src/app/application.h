#pragma once

#include <QApplication>

class Dialogs;

// The application object. Its notify() is the one place where an error thrown by any
// event handler ends: the command stops, its text is shown in an error box, and the
// program goes on in its message loop.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    // Where the error report shows its box; not owned.
    void setDialogs(Dialogs* dialogs) { m_dialogs = dialogs; }

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows an error's text the way the error report does.
    void reportError(const QString& text);

private:
    Dialogs* m_dialogs{nullptr};
};
