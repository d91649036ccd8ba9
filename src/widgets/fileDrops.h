#pragma once

#include <QStringList>

#include <functional>
#include <limits>

class QDragEnterEvent;
class QDropEvent;
class QMimeData;
class QObject;

// Files dragged from a file manager onto a window. A drag is taken only when it carries local
// files and nothing else, and no more of them than the window takes at once.
namespace FileDrops {

inline constexpr int AnyNumber = std::numeric_limits<int>::max();

// The local files `data` carries; none when it carries anything else too, or more than `most`.
QStringList Files(const QMimeData* data, int most = AnyNumber);

// Lets the drag in when it carries such files.
void AcceptDrag(QDragEnterEvent* event, int most = AnyNumber);

// Takes the drop when it carries such files and hands them to `open` once the drop is over:
// opening them may show a modal window, which must not open while the program the files came
// from still waits for the drop to finish. Nothing is handed on once `receiver` is gone.
void TakeDrop(QDropEvent* event, QObject* receiver, int most,
              const std::function<void(const QStringList&)>& open);

} // namespace FileDrops
