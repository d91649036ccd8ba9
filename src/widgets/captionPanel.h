#pragma once

#include "widgets/bevelPanel.h"

#include <QString>

// A bevelled panel that shows a caption in its middle, seen wherever its children leave it bare.
class CaptionPanel : public BevelPanel {
    Q_OBJECT
public:
    explicit CaptionPanel(QWidget* parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_caption;
};
