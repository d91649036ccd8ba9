#include "system/shellQt.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QtEndian>

#include <unistd.h>

namespace {

// What a file's first bytes say it is.
enum class Format { Native, Windows, Other };

Format FormatOf(QFile& file) {
    const QByteArray head = file.read(64);
    if (head.startsWith("\x7f"
                        "ELF") ||
        head.startsWith("#!"))
        return Format::Native;
    // A Windows program: the old "MZ" header pointing at the "PE" signature.
    if (head.size() == 64 && head.startsWith("MZ")) {
        const quint32 peAt = qFromLittleEndian<quint32>(head.constData() + 0x3C);
        if (file.seek(peAt) && file.read(4) == QByteArray("PE\0\0", 4))
            return Format::Windows;
    }
    return Format::Other;
}

bool IsWebAddress(const QString& text) {
    // Two letters at least, so that nothing that looks like a drive letter counts.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(text).hasMatch();
}

bool EndsWithExe(const QString& name) {
    return name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive);
}

QString FindOnPath(const QString& name) {
    if (name.compare(QLatin1String("mspaint.exe"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("mspaint"), Qt::CaseInsensitive) == 0) {
        for (const char* paint : {"kolourpaint", "pinta", "mtpaint", "gimp"}) {
            const QString found = QStandardPaths::findExecutable(QLatin1String(paint));
            if (!found.isEmpty())
                return found;
        }
        return {};
    }
    const QString found = QStandardPaths::findExecutable(name);
    if (!found.isEmpty() || !EndsWithExe(name))
        return found;
    return QStandardPaths::findExecutable(name.chopped(4));
}

ShellResult OpenWithHandler(const QUrl& url) {
    return QDesktopServices::openUrl(url) ? ShellAccepted : SE_ERR_NOASSOC;
}

ShellResult Start(const QString& program, const QStringList& arguments, const QString& directory) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(directory);
    process.setStandardInputFile(QProcess::nullDevice());
    // Everything that can be checked beforehand has been, so a refusal here is the system not
    // running the file: a program for another machine, or a script whose interpreter is gone.
    return process.startDetached() ? ShellAccepted : SE_ERR_BADFORMAT;
}

// Wine finds a file given as a Windows path on its drive Z:, which it maps to "/".
QString WinePath(const QString& text) {
    if (!text.startsWith(QLatin1Char('/')))
        return text;
    QString path = QStringLiteral("Z:") + text;
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return path;
}

} // namespace

ShellResult QtShell::open(QWidget* parent, const QString& file, const QString& parameters,
                          const QString& directory, quint16 showCommand) {
    // Programs on the Linux desktop choose their own window state, and no box of ours needs an
    // owner here.
    Q_UNUSED(parent);
    Q_UNUSED(showCommand);

    if (file.isEmpty())
        return SE_ERR_FNF;
    if (IsWebAddress(file))
        return OpenWithHandler(QUrl(file));
    if (!directory.isEmpty() && !QFileInfo(directory).isDir())
        return SE_ERR_PNF;

    // The current folder is never searched for a bare name: a file dropped there could then
    // pass for a program.
    const QString path = file.contains(QLatin1Char('/')) ? file : FindOnPath(file);
    if (path.isEmpty())
        return SE_ERR_FNF;
    const QFileInfo info(path);
    if (!info.exists())
        return QFileInfo(info.absolutePath()).isDir() ? SE_ERR_FNF : SE_ERR_PNF;
    const QString absolute = info.absoluteFilePath();
    if (info.isDir())
        return OpenWithHandler(QUrl::fromLocalFile(absolute));

    QFile content(absolute);
    if (!content.open(QIODevice::ReadOnly))
        return SE_ERR_ACCESSDENIED;
    const QStringList arguments = parameters.isEmpty() ? QStringList() : QStringList{parameters};
    switch (FormatOf(content)) {
    case Format::Native:
        // access() also refuses files on a file system mounted without execution.
        if (::access(QFile::encodeName(absolute).constData(), X_OK) != 0)
            return SE_ERR_ACCESSDENIED;
        return Start(absolute, arguments, directory);
    case Format::Windows: {
        const QString wine = QStandardPaths::findExecutable(QStringLiteral("wine"));
        if (wine.isEmpty())
            return SE_ERR_BADFORMAT;
        QStringList wineArguments{absolute};
        if (!parameters.isEmpty())
            wineArguments << WinePath(parameters);
        return Start(wine, wineArguments, directory);
    }
    case Format::Other:
        break;
    }
    // A file named as a program that is none; anything else is a document for its handler.
    if (EndsWithExe(absolute))
        return SE_ERR_BADFORMAT;
    return OpenWithHandler(QUrl::fromLocalFile(absolute));
}

void QtShell::errorSound() {
    QApplication::beep();
}
