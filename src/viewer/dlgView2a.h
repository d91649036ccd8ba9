#pragma once

#include <QDialog>

struct AppContext;

// The comparison viewer: two panes whose pictures are dragged alone or together.
class TDlg_View_2a : public QDialog {
    Q_OBJECT
public:
    explicit TDlg_View_2a(AppContext& context, QWidget* parent = nullptr);

    // Shows the two files modally; true only when closed with OK.
    bool ShowPair(QString file1, QString file2);

private:
    AppContext& m_context;
};
