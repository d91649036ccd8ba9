#include "dialogs/qtDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

#include <cstdio>

namespace {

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
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(prompt, &dialog);
    auto* edit = new QLineEdit(&dialog);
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
    return edit->text();
}

void QtDialogs::message(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, boxCaption(), text, QMessageBox::Ok, dialogParent());
    box.exec();
}

bool QtDialogs::confirm(const QString& text) {
    QMessageBox box(QMessageBox::Question, boxCaption(), text,
                    QMessageBox::Ok | QMessageBox::Cancel, dialogParent());
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}

void QtDialogs::error(const QString& text) {
    QMessageBox box(QMessageBox::Critical, boxCaption(), text, QMessageBox::Ok, dialogParent());
    box.exec();
}

namespace {

void PrintLine(const char* kind, const QString& text) {
    // One write per line, so lines of copies sharing one output never interleave.
    const QByteArray line = QByteArray(kind) + ": " + text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

} // namespace

QString PrintedDialogs::openFile(const OpenFileRequest& request) {
    PrintLine("open", request.title);
    return {};
}

std::optional<QString> PrintedDialogs::inputText(const QString&, const QString& prompt,
                                                 const QString&, int) {
    PrintLine("input", prompt);
    return std::nullopt;
}

void PrintedDialogs::message(const QString& text) {
    PrintLine("message", text);
}

bool PrintedDialogs::confirm(const QString& text) {
    PrintLine("confirm", text);
    return false;
}

void PrintedDialogs::error(const QString& text) {
    PrintLine("error", text);
}

std::unique_ptr<Dialogs> CreateDialogs() {
    if (qgetenv("PAIRVIEW_TEST_BOXES") == "print")
        return std::make_unique<PrintedDialogs>();
    return std::make_unique<QtDialogs>();
}
