#pragma once

#include <QMainWindow>

struct AppContext;

// The main window: folder and file browsing, the single-picture view, and the hub menus.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(AppContext& context, QWidget* parent = nullptr);

private:
    AppContext& m_context;
};
