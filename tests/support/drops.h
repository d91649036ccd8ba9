#pragma once

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <memory>

// Files dragged from a file manager, as the drag carries them.
inline std::unique_ptr<QMimeData> FileDrag(const QStringList& files) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& file : files)
        urls << QUrl::fromLocalFile(file);
    data->setUrls(urls);
    return data;
}

// The widget that a drag over `window` at `at` (window coordinates) reaches: the one under the
// pointer, or its nearest ancestor that takes drops, as Qt hands a drag on. Null when none does.
inline QWidget* DropTarget(QWidget* window, QPoint at) {
    QWidget* widget = window->childAt(at);
    if (!widget)
        widget = window;
    while (widget && !widget->acceptDrops())
        widget = widget->isWindow() ? nullptr : widget->parentWidget();
    return widget;
}

// Drags `data` onto `target` at `at` (target coordinates) and drops it there when the target
// accepts the drag. True when it did.
inline bool DropOn(QWidget* target, QPoint at, const QMimeData& data) {
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}
