#pragma once

#include <QDialog>

struct AppContext;
class BevelPanel;
class PictureControl;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The About box: the program's name, version, maker and web address, and a short description.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(AppContext& context, QWidget* parent = nullptr);

    BevelPanel* Panel1;
    PictureControl* ProgramIcon;
    QLabel* ProductName;
    QLabel* Version; // the program's version, set each time the box is opened
    QLabel* Copyright;
    QLabel* Label_http;
    BevelPanel* Panel2;
    QPushButton* OKButton;
    QLabel* Label1;
    QGroupBox* GroupBox1;
    QPlainTextEdit* Memo1;

    // Any mouse button pressed on the web address.
    void Label_httpMouseDown();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppContext& m_context;
};

// The picture beside the program's name: two overlapping photographs with a frame on each.
QImage DrawProgramIcon();
