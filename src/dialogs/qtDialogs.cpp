/*
 * Each box is built on the stack, run with exec() and its outcome turned into the seam's return
 * values. The caller is blocked until the user answers, yet a nested event loop keeps timers and
 * other events running meanwhile. Parent and caption are looked up per call, so a box follows the
 * window in use at that moment.
 */
#include "dialogs/qtDialogs.h"

#include "dialogs/printedDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

namespace {

// A modal dialog comes first because a box opened over it must belong to it to stay in front. The
// result is null when no window is active, and the box then has no parent.
QWidget* dialogParent() {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

QString boxCaption() {
    return QCoreApplication::applicationName();
}

} // namespace

QString QtDialogs::openFile(const OpenFileRequest& request) {
    QFileDialog dialog(dialogParent());
    if (!request.title.isEmpty())
        dialog.setWindowTitle(request.title);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setSizeGripEnabled(true);
    if (!request.folder.isEmpty())
        dialog.setDirectory(request.folder);
    dialog.setNameFilters(request.filters);
    // at() must not get an index outside the list; with no filters, 0 < 0 fails and the selection
    // is skipped.
    if (request.selectedFilter >= 0 && request.selectedFilter < request.filters.size())
        dialog.selectNameFilter(request.filters.at(request.selectedFilter));
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

std::optional<QString> QtDialogs::inputText(const QString& caption, const QString& prompt,
                                            const QString& text, int maxLength) {
    QDialog dialog(dialogParent());
    dialog.setWindowTitle(caption);
    // The layout and controls are children of the stack dialog, which deletes them on return, so
    // the text is copied out before that.
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(prompt, &dialog);
    auto* edit = new QLineEdit(&dialog);
    // Set before the text, so a longer start value is cut: 300 characters with a limit of 255 keep
    // the first 255.
    edit->setMaxLength(maxLength);
    edit->setText(text);
    edit->selectAll();
    label->setBuddy(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    dialog.setMinimumWidth(360);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Confirming an empty field gives an empty string, which is distinct from nullopt.
    return edit->text();
}

void QtDialogs::message(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, boxCaption(), text, QMessageBox::Ok, dialogParent());
    box.exec();
}

bool QtDialogs::confirm(const QString& text) {
    QMessageBox box(QMessageBox::Question, boxCaption(), text,
                    QMessageBox::Ok | QMessageBox::Cancel, dialogParent());
    // Enter therefore confirms, while Esc counts as Cancel and gives false.
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}

void QtDialogs::error(const QString& text) {
    QMessageBox box(QMessageBox::Critical, boxCaption(), text, QMessageBox::Ok, dialogParent());
    box.exec();
}

std::unique_ptr<Dialogs> CreateDialogs() {
    // An unset variable reads as empty, and the comparison is exact, so "Print" still gives the
    // real boxes.
    if (qgetenv("PAIRVIEW_TEST_BOXES") == "print")
        return std::make_unique<PrintedDialogs>();
    return std::make_unique<QtDialogs>();
}
