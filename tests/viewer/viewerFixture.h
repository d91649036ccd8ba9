#pragma once

#include "support/scriptedDialogs.h"
#include "viewer/dlgView2a.h"

#include <QAction>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

inline void PrintTo(const QPoint& point, std::ostream* os) {
    *os << '(' << point.x() << ", " << point.y() << ')';
}
inline void PrintTo(const QSize& size, std::ostream* os) {
    *os << size.width() << 'x' << size.height();
}
inline void PrintTo(const QRect& rect, std::ostream* os) {
    *os << rect.width() << 'x' << rect.height() << " at (" << rect.x() << ", " << rect.y() << ')';
}
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '\'' << text.toStdString() << '\'';
}

// A fresh viewer with scripted dialogs and a sandbox for pictures made by the test.
class ViewerTest : public ::testing::Test {
protected:
    enum class Closing { Ok, CloseButton, Left };

    ViewerTest();
    ~ViewerTest() override;

    // A picture file of the given size, its format taken from the name's extension.
    QString makePicture(const QString& name, QSize size);
    // Runs ShowPair. While the viewer is shown, `whileShown` runs inside its modal loop; then the
    // viewer is closed with OK or with the window's close button, or left to `whileShown` to close.
    bool showPair(const QString& file1, const QString& file2,
                  const std::function<void()>& whileShown = {}, Closing closing = Closing::Ok);
    // The same for another viewer than the fixture's (a later run's, say).
    static bool showPairIn(TDlg_View_2a& view, const QString& file1, const QString& file2,
                           const std::function<void()>& whileShown = {},
                           Closing closing = Closing::Ok);

    QAction* action(const char* name) const;

    // Real mouse input through the viewer's window, so that Qt picks the receiving control and
    // keeps the pressed one as the receiver until release. Points are in window coordinates.
    QPoint inWindow(const QWidget* widget, QPoint local) const;
    void press(QPoint at, Qt::MouseButton button = Qt::LeftButton);
    void moveTo(QPoint at, Qt::KeyboardModifiers modifiers = {});
    void release(QPoint at, Qt::MouseButton button = Qt::LeftButton);

    // Makes pane panel 1 the given width by moving the splitter.
    void setPanel1Width(int width);
    // Makes both pane panels the given height by resizing the window.
    void setPanelHeight(int height);

    // Where a frame of the widget's size belongs in its pane panel.
    static QRect centredIn(const QWidget* panel, const QWidget* frame);

    QTemporaryDir m_dir;
    ScriptedDialogs m_dialogs;
    TDlg_View_2a m_view{m_dialogs};
    QString m_file1;
    QString m_file2;
};
