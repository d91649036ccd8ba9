/*
 * Filters dragged data down to a list of local paths. AcceptDrag and TakeDrop both ask Files, so a
 * drop is judged by the same rule as the drag.
 */
#include "widgets/fileDrops.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

namespace FileDrops {

QStringList Files(const QMimeData* data, int most) {
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() > most)
        return {};
    QStringList files;
    for (const QUrl& url : urls) {
        // One remote address rejects the whole set: two local files and a web link give an empty
        // list.
        if (!url.isLocalFile())
            return {};
        files << url.toLocalFile();
    }
    return files;
}

void AcceptDrag(QDragEnterEvent* event, int most) {
    if (!Files(event->mimeData(), most).isEmpty())
        event->acceptProposedAction();
}

void TakeDrop(QDropEvent* event, QObject* receiver, int most,
              const std::function<void(const QStringList&)>& open) {
    const QStringList files = Files(event->mimeData(), most);
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    // The lambda holds its own copies, since it runs after this call has returned.
    QTimer::singleShot(0, receiver, [files, open] { open(files); });
}

} // namespace FileDrops
