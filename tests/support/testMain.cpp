// One application object for the whole test executable, on the offscreen platform unless the
// caller chose another: the program's own for window tests, a plain QGuiApplication for the
// widget-free ones, which link no QtWidgets.
#ifdef PAIRVIEW_CORE_TESTS
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include "app/application.h"
using TestApplication = Application;
#endif

#include <QStandardPaths>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
