// Qt's own parts speak Russian whatever the locale (CTest runs this under LANG=C).
#include "app/qtTranslation.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(QtTranslation, BoxButtonsAndEditMenusAreRussianUnderTheCLocale) {
    // Has to come before the widgets below are made, as they take their captions from the
    // translation installed by then. A missing translation stops the test here with its cause.
    ASSERT_TRUE(LoadQtTranslation(*qApp)) << "Qt's Russian translation (qtbase_ru) is missing; "
                                             "scripts/install-deps installs it";

    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));

    QLineEdit edit(QStringLiteral("text"));
    // The caller owns this menu. It is declared after the edit and so goes first, before the edit
    // could delete it as its child.
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList captions;
    // Leaves the bare caption: "&Copy", a tab and "Ctrl+C" would become "Copy".
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            captions << action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
    EXPECT_TRUE(captions.contains(QStringLiteral("Копировать")))
        << captions.join(", ").toStdString();
    EXPECT_FALSE(captions.contains(QStringLiteral("Copy")));

    // Qt's own open-file dialog, as the program shows it.
    QFileDialog dialog;
    // The label looked up below exists only in the dialog Qt builds from its own widgets.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const QLabel* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    ASSERT_NE(lookIn, nullptr);
    EXPECT_NE(lookIn->text(), QStringLiteral("Look in:"));
    // Its dates too.
    EXPECT_EQ(QLocale().language(), QLocale::Russian);
}

} // namespace
