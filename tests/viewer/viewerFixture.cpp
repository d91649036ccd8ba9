/*
 * Runs a viewer on two sample pictures and acts on it from inside its own modal loop. showPairIn
 * starts a polling timer and then blocks in ShowPair; the timer's callback waits until the viewer
 * is the active modal widget, runs the test's checks and closes the viewer, which lets ShowPair
 * return. The mouse helpers go through the window handle, so they need a viewer that has been
 * shown, and the resize helpers wait until the panes have reached their new size.
 */
#include "viewerFixture.h"

#include "app/application.h"
#include "viewer/paneWidgets.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

ViewerTest::ViewerTest() {
    if (auto* app = qobject_cast<Application*>(QCoreApplication::instance()))
        app->setDialogs(&m_dialogs);
    m_file1 = makePicture(QStringLiteral("first.bmp"), {600, 500});
    m_file2 = makePicture(QStringLiteral("second.bmp"), {640, 480});
}

ViewerTest::~ViewerTest() {
    // m_dialogs dies with this fixture, so the application must not keep its address.
    if (auto* app = qobject_cast<Application*>(QCoreApplication::instance()))
        app->setDialogs(nullptr);
    // The pointer state of QTest outlives the test; leave no button held.
    if (!m_view.windowHandle())
        return;
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
        if (QGuiApplication::mouseButtons() & button)
            QTest::mouseRelease(m_view.windowHandle(), button);
}

// Red and green repeat every 256 pixels and blue rises by 32 for each 256 pixels across or down:
// pixel (300, 260) gets red 44, green 4 and blue 64 + 2 * 32 = 128.
QString ViewerTest::makePicture(const QString& name, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb(x % 256, y % 256, 64 + (x / 256 + y / 256) * 32);
    }
    const QString path = m_dir.filePath(name);
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    return path;
}

bool ViewerTest::showPair(const QString& file1, const QString& file2,
                          const std::function<void()>& whileShown, Closing closing) {
    return showPairIn(m_view, file1, file2, whileShown, closing);
}

bool ViewerTest::showPairIn(TDlg_View_2a& view, const QString& file1, const QString& file2,
                            const std::function<void()>& whileShown, Closing closing) {
    // Owned here, so it cannot fire later when ShowPair does not run the viewer. It looks until
    // the viewer is up: the pictures are waited for in an event loop of their own first.
    QTimer inLoop;
    inLoop.setInterval(5);
    QObject::connect(&inLoop, &QTimer::timeout, &view, [&] {
        if (!view.isVisible() || QApplication::activeModalWidget() != &view)
            return;
        // Stopped before the checks run: they wait in event loops of their own, where a running
        // timer would fire again and start them a second time.
        inLoop.stop();
        if (whileShown)
            whileShown();
        if (closing == Closing::Ok)
            QTest::mouseClick(view.OKBtn, Qt::LeftButton);
        else if (closing == Closing::CloseButton)
            view.close();
        else if (view.isVisible())
            view.close(); // a failed check left it open
    });
    inLoop.start();
    return view.ShowPair(file1, file2);
}

QAction* ViewerTest::action(const char* name) const {
    auto* found = m_view.findChild<QAction*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

QPoint ViewerTest::inWindow(const QWidget* widget, QPoint local) const {
    return widget->mapTo(&m_view, local);
}

void ViewerTest::press(QPoint at, Qt::MouseButton button) {
    QTest::mousePress(m_view.windowHandle(), button, {}, at);
}

void ViewerTest::moveTo(QPoint at, Qt::KeyboardModifiers modifiers) {
    QTest::mouseEvent(QTest::MouseMove, m_view.windowHandle(), Qt::NoButton, modifiers, at);
}

void ViewerTest::release(QPoint at, Qt::MouseButton button) {
    QTest::mouseRelease(m_view.windowHandle(), button, {}, at);
}

void ViewerTest::setPanel1Width(int width) {
    const QList<int> sizes = m_view.Splitter1->sizes();
    // The splitter's share need not equal the panel's width, so the difference is moved from one
    // side to the other and the sum stays the same.
    const int change = width - m_view.Panel4->width();
    m_view.Splitter1->setSizes({sizes[0] + change, sizes[1] - change});
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_view.Panel4->width() == width; }))
        << "pane 1 is " << m_view.Panel4->width() << " wide";
}

void ViewerTest::setPanelHeight(int height) {
    const int change = height - m_view.Panel4->height();
    m_view.resize(m_view.width(), m_view.height() + change);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return m_view.Panel4->height() == height && m_view.Panel5->height() == height;
    })) << "panes are "
        << m_view.Panel4->height() << " high";
}

QRect ViewerTest::centredIn(const QWidget* panel, const QWidget* frame) {
    // Each size is halved by itself, so odd ones round separately: a panel of 300 and a frame of
    // 101 give 150 - 50 = 100, not 199 / 2 = 99.
    const QPoint topLeft(panel->width() / 2 - frame->width() / 2,
                         panel->height() / 2 - frame->height() / 2);
    return {topLeft, frame->size()};
}
