#pragma once

#include <QDialog>

struct AppContext;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(AppContext& context, QWidget* parent = nullptr);

private:
    AppContext& m_context;
};
