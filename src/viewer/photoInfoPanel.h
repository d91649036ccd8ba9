#pragma once

#include "picture/photoInfo.h"
#include "picture/photoInfoText.h"

#include <QFrame>
#include <QFutureWatcher>
#include <QSize>
#include <QString>

#include <array>
#include <memory>
#include <vector>

class PhotoInfoReader;
class QGridLayout;
class QLabel;

// What the camera recorded about the viewer's two photos, side by side: picture 1's values on
// the left, what they are in the middle, picture 2's on the right; a line whose values differ
// is marked (bold, on a tinted band). The metadata is read on threads of its own once the panel
// is shown, so a hidden panel costs nothing and a slow file never holds up the viewer.
class PhotoInfoPanel : public QFrame {
    Q_OBJECT
public:
    explicit PhotoInfoPanel(QWidget* parent = nullptr);
    ~PhotoInfoPanel() override;

    // The photo in pane 1 or 2: its file and the size of its picture as decoded (the size
    // shown, whatever the metadata claims). An empty path leaves the pane's side unknown.
    void setPicture(int pane, const QString& path, const QSize& shown);
    // Forgets both photos.
    void clear();

    // True while a photo's metadata is still being read.
    bool reading() const;
    // The lines as shown now.
    const std::vector<PhotoInfoRow>& rows() const { return m_rows; }
    // A line's value label (side 1 or 2) or its caption (side 0), for tests.
    QLabel* cell(int row, int side) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Side {
        QString path;
        QSize shown;
        PhotoInfo info;
        // The file whose metadata `info` holds or is being read for; empty when none is.
        QString readPath;
        QFutureWatcher<PhotoInfo> watch;
        bool pending{false};
    };

    void readWhatIsMissing();
    void showRows();

    std::unique_ptr<PhotoInfoReader> m_reader;
    std::array<std::unique_ptr<Side>, 2> m_sides;
    std::vector<PhotoInfoRow> m_rows;
    QGridLayout* m_grid;
    std::vector<std::array<QLabel*, 3>> m_cells;
};
