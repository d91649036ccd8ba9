#pragma once

#include <QWidget>

// A panel with up to two one-pixel bevels drawn inside its edge, the outer one first. Children
// laid out by a layout stay inside the bevels; children placed by position are placed from the
// panel's top-left corner.
class BevelPanel : public QWidget {
    Q_OBJECT
public:
    enum class Bevel { None, Raised, Lowered };

    explicit BevelPanel(QWidget* parent = nullptr);

    void setBevels(Bevel outer, Bevel inner);
    Bevel bevelOuter() const { return m_outer; }
    Bevel bevelInner() const { return m_inner; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Bevel m_outer{Bevel::Raised};
    Bevel m_inner{Bevel::None};
};
