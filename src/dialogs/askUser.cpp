/*
 * Puts a question to the user through the Dialogs seam, tidying the arguments before the box opens
 * and the answer after it. No state is kept between calls, and cancelling is passed back as an
 * ordinary result.
 */
#include "dialogs/askUser.h"

#include "dialogs/dialogs.h"
#include "util/fileHelpers.h"
#include "util/numbers.h"
#include "util/paths.h"
#include "util/textUtils.h"

#include <optional>

QString AskFileName(Dialogs& dialogs, QString initialFolder, QString proposedName, QString mask,
                    QString title) {
    TrimSpaces(title);
    TrimSpaces(initialFolder);
    TrimSpaces(proposedName);
    TrimSpaces(mask);

    OpenFileRequest request;
    request.title = title;
    // A given folder wins: with folder "/c" and name "/a/b.jpg" the box opens in "/c" showing
    // "b.jpg". Without one, the name's own folder is used.
    if (!initialFolder.isEmpty()) {
        request.folder = initialFolder;
        request.fileName = NamePart(proposedName);
    } else {
        request.folder = FolderPart(proposedName);
        request.fileName = proposedName;
    }
    request.filters = FileTypeFilters(FileTypeList(mask, request.fileName));
    request.selectedFilter = 0;

    QString result;
    TrimmedCopy(dialogs.openFile(request), result);
    return result;
}

bool AskInteger(Dialogs& dialogs, const QString& caption, const QString& prompt, int& value,
                int defaultValue) {
    value = defaultValue;
    const std::optional<QString> answer =
        dialogs.inputText(caption, prompt, QString::number(defaultValue), 255);
    if (!answer)
        return false;
    // Parsed into a local, so a failed parse cannot disturb value.
    int number = 0;
    if (!TextToInt(Trimmed(*answer), number))
        return false; // value still holds the default
    value = number;
    return true;
}
