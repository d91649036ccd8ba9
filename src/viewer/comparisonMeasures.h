#pragma once

#include "align/pairRegistration.h"
#include "compare/levelsMatch.h"

#include <QImage>
#include <QObject>
#include <QRect>
#include <QRgb>

#include <optional>

class Dialogs;
class DifferenceStatisticsCommand;
class HeatLegend;
class LevelsFitTask;
class LiveFiguresTask;
class QFrame;
class QLabel;
class QTimer;
class QWidget;
class WipeHandle;

// What the comparison viewer measures of a pair, apart from the window that shows it: the
// difference figures of pane 1's view while a comparison is shown, the colour difference of the
// points under the frames, the threshold and the levels matching of the difference views, the
// wipe's line, and the statistics of the whole overlap. The window tells it what changed and
// places its widgets.
class ComparisonMeasures : public QObject {
    Q_OBJECT
public:
    static constexpr int InitialThreshold = 16;

    // `paneOnePanel` holds the legend and the wipe's grip.
    ComparisonMeasures(Dialogs& dialogs, QWidget* window, QWidget* paneOnePanel);
    ~ComparisonMeasures() override;

    // The live figures, two lines of text, while a comparison is shown.
    QFrame* figuresPanel;
    QLabel* figuresLabel;
    // "ΔE=2,4" in the bottom bar.
    QLabel* deltaELabel;
    HeatLegend* legend;
    WipeHandle* wipeHandle;

    // The picture-1 pixels that the device pixels `device` of a pane show, the picture's corner
    // being at `corner` and each of its pixels `zoom` device pixels wide: every pixel touched,
    // within the picture.
    static QRect PictureArea(const QRectF& device, QPointF corner, double zoom, QSize picture);

    // A new pair: no levels matching, the wipe's line in the middle, no statistics under way,
    // no figures.
    void reset();

    int threshold() const { return m_threshold; }
    // Asks for the threshold of the threshold view and of the statistics' share; true when it
    // changed.
    bool askThreshold();

    bool levelsMatched() const { return m_levelsMatched; }
    // The levels picture 2 is shown with: matched to picture 1's once fitted, else as they are.
    LevelsMatch levels() const;
    void setLevelsMatched(bool on);

    // The wipe's line, from 0 (pane 1's left edge) to 1 (its right edge).
    double wipeFraction() const { return m_wipeFraction; }
    void setWipeFraction(double fraction);

    // The pair as pane 1 shows it now; `visible` and `frame` are the parts of picture 1 shown
    // in the pane and inside its frame. With `measuring` the figures are asked for again;
    // without, they are dropped.
    void viewChanged(const QImage& picture1, const QImage& picture2,
                     const PairRegistration& registration, bool measuring, const QRect& visible,
                     const QRect& frame);

    // The colours under the two frames: their CIEDE2000 difference in the bottom bar.
    void showColours(std::optional<QRgb> one, std::optional<QRgb> two);

    void startStatistics(const QImage& picture1, const QImage& picture2,
                         const PairRegistration& registration);
    void cancelStatistics();
    bool statisticsRunning() const;

signals:
    // The levels picture 2 is shown with changed: the difference views draw again.
    void levelsChanged();
    // The wipe's line moved.
    void wipeMoved();

private:
    void fitLevels();
    // No comparison shown: the line says when it measures.
    void showIdle();

    Dialogs& m_dialogs;
    int m_threshold{InitialThreshold};
    bool m_levelsMatched{false};
    std::optional<LevelsMatch> m_fitted;
    double m_wipeFraction{0.5};
    LiveFiguresTask* m_figures;
    LevelsFitTask* m_levelsFit;
    QTimer* m_refit;
    DifferenceStatisticsCommand* m_statistics;
    // The pair last seen, for the fit of the levels.
    QImage m_picture1;
    QImage m_picture2;
    PairRegistration m_registration;
};
