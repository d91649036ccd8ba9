// The open-file dialog's filters as a real Qt file dialog applies them.
#include "util/fileHelpers.h"

#include <QFile>
#include <QFileDialog>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A real file dialog given these filters shows upper-case ".JPG" files, and with "all files"
// names without a point too.
TEST(TypeFilters, RealDialogMatchesCaseAndNamesWithoutPoint) {
    QTemporaryDir dir;
    for (const char* name : {"a.jpg", "B.JPG", "c.Jpg", "d.png", "noext"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QStringList filters = FileTypeFilters(FileTypeList("*.jpg", ""));
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDirectory(dir.path());
    dialog.setNameFilters(filters);
    dialog.show();
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(view, nullptr);
    const auto shown = [view] {
        QStringList names;
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
            names << view->model()->index(row, 0, view->rootIndex()).data().toString();
        names.sort();
        return names;
    };
    const QStringList jpgs{"B.JPG", "a.jpg", "c.Jpg"};
    dialog.selectNameFilter(filters.at(0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == jpgs; }))
        << shown().join(' ').toStdString();
    const QStringList all{"B.JPG", "a.jpg", "c.Jpg", "d.png", "noext"};
    dialog.selectNameFilter(filters.at(1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == all; })) << shown().join(' ').toStdString();
}

} // namespace
