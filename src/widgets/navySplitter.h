#pragma once

#include <QSplitter>

// A splitter whose handle is a plain navy bar 3 pixels thick; neither side can be collapsed. A
// double click on a handle shares the space of the two widgets beside it equally.
class NavySplitter : public QSplitter {
    Q_OBJECT
public:
    explicit NavySplitter(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    QSplitterHandle* createHandle() override;
};
