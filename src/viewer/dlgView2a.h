#pragma once

// src/viewer: the comparison viewer: its window, its twin panes and their widget-free state.
// May include every folder but app; reaches the list of remembered files only through
// filelist/fileListCommands.h.

#include "align/pairRegistration.h"
#include "picture/pictureCache.h"
#include "viewer/paneState.h"
#include "widgets/navySplitter.h"

#include <QDialog>
#include <QImage>

#include <functional>
#include <memory>
#include <utility>

class AlignmentTask;
class ComparisonMeasures;
class Dialogs;
class FileListCommands;
class PhotoInfoPanel;
class PictureCache;
class FrameRect;
class PaneOverlay;
class PanePanel;
struct AlignmentRefusal;
class PictureView;
class QAction;
class QActionGroup;
class QTimer;
class QFrame;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class ViewerPane;

// The comparison viewer: two panes whose pictures are dragged alone or together, compared
// against a frame rectangle at each pane's centre and a readout of the picture point under it.
// Created once and shown modally by ShowPair for each comparison.
//
// Both panes are ViewerPane objects over a PaneState each; the members named after the panes
// (Image1, Pos_X_2, Edit_scale_V_1 ...) are views of those.
//
// A readout coordinate, read-only: derived from its pane's picture place whenever it is read.
class ReadoutCoordinate {
public:
    ReadoutCoordinate(const PaneState& state, bool vertical)
        : m_state(state)
        , m_vertical(vertical) {}
    operator int() const {
        const QPoint readout = m_state.readout();
        return m_vertical ? readout.y() : readout.x();
    }

private:
    const PaneState& m_state;
    bool m_vertical;
};

class TDlg_View_2a : public QDialog {
    Q_OBJECT

    PaneState m_state1;
    PaneState m_state2;
    DragState m_drag;

public:
    explicit TDlg_View_2a(Dialogs& dialogs, QWidget* parent = nullptr);
    ~TDlg_View_2a() override;

    // The list of remembered files that the pane commands take files from and put them into;
    // without one those commands do nothing.
    void setFileList(FileListCommands* fileList) { m_fileList = fileList; }
    // Where the pictures are decoded, shared with the main window so that its picture and those
    // it decoded ahead are taken as they are. Without one the viewer decodes on its own.
    void setPictures(PictureCache* pictures) { m_pictures = pictures; }
    // The user's settings file, where the window's size, place and maximised state are kept for
    // the next run; empty: they are kept for this run only.
    void setSettingsPath(const QString& path) { m_settingsPath = path; }

    // Resets the viewer, loads both files and shows the viewer modally; true only when it was
    // closed with OK. A missing file gives the message "Файл не найден ..." and false without
    // showing the viewer; a file that cannot be loaded throws PairviewError.
    bool ShowPair(QString file1, QString file2);
    // While the viewer is open: shows the pair `file1`, `file2` instead of the one on show, as
    // ShowPair would have opened it (modes and moves reset). A missing file gives the message
    // "Файл не найден ..." and false; a file that cannot be loaded throws PairviewError; either
    // way the pair on show stays. False without a word when the viewer is not open.
    bool ReplacePair(const QString& file1, const QString& file2);
    // A line of news in the status line, until the next one.
    void ShowStatus(const QString& text);

    // Viewer state.
    bool& Drag_on{m_drag.on};
    int& Drag_X0{m_drag.grab.rx()};
    int& Drag_Y0{m_drag.grab.ry()};
    double& Scale_V_1{m_state1.speedFactor};
    double& Scale_V_2{m_state2.speedFactor};
    const ReadoutCoordinate Pos_X_1{m_state1, false};
    const ReadoutCoordinate Pos_Y_1{m_state1, true};
    const ReadoutCoordinate Pos_X_2{m_state2, false};
    const ReadoutCoordinate Pos_Y_2{m_state2, true};
    QString& FileName_1{m_state1.fileName};
    QString& FileName_2{m_state2.fileName};

    // Shared pane steps, for pane 1 or 2.
    void FitOverlay(int pane);
    void ResetReadout(int pane);
    void ShowReadout(int pane);
    void CentreFrame(int pane);

    // Mouse on a picture or its overlay, in their coordinates.
    void Image1MouseDown(Qt::MouseButton button, int X, int Y);
    void Image1MouseMove(Qt::KeyboardModifiers shift, int X, int Y);
    void Image1MouseUp();
    void Image2MouseDown(Qt::MouseButton button, int X, int Y);
    void Image2MouseMove(Qt::KeyboardModifiers shift, int X, int Y);
    void Image2MouseUp();
    void Edit_scale_V_1Change();
    void Edit_scale_V_2Change();
    void Panel4Resize();
    void Panel5Resize();

    // Menu commands.
    void N2Click();
    void N3Click();
    void N5Click();
    void N6Click();
    void N10Click();
    void N11Click();
    void N15Click();
    void N16Click();
    void N17Click();
    void N18Click();
    void N19Click();
    void N20Click();
    void N21Click();
    void N22Click();
    void N25Click();
    void N26Click();
    void N27Click();
    void N29Click();
    void N30Click();
    void N33Click();
    void N35Click();
    void N37Click();
    void N40Click();
    void N41Click();
    void N44Click();
    void N45Click();

    // Zoom commands: both panes while synchronous zoom is on, otherwise the pane the mouse was
    // last over.
    void ZoomInClick();
    void ZoomOutClick();
    void ZoomActualSizeClick();
    void ZoomFitClick();
    // Pane 2's zoom becomes pane 1's divided by the factor relating the pictures: one detail
    // is then the same size in both panes.
    void ZoomSameScaleClick();
    // The wheel over pane 1 or 2, by whole notches.
    void PaneWheel(int pane, int steps, Qt::KeyboardModifiers modifiers);
    // Picture 2's pixels per pixel of picture 1, from the speed-factor boxes as a press reads
    // them.
    double PictureScaleRatio();
    // The pane the mouse was last over, 1 or 2.
    int LastHoveredPane() const { return m_hoveredPane; }

    // Comparison commands: at most one of flip, blink and difference is on; pane 1 shows it.
    void CompareModeClick();
    // "Порог подсветки...": the threshold of the threshold view and of the statistics.
    void DifferenceThresholdClick();
    // "Выровнять яркость": picture 2's levels matched to picture 1's before the difference.
    void MatchLevelsClick();
    // "Статистика разности...": the figures of the whole overlap, measured on other threads
    // and shown in a box; Esc or another command cancels it.
    void DifferenceStatisticsClick();
    void CompareBlinkRateClick();
    void DifferenceGainClick();
    // Changes of pane 1's view per second while blinking.
    int BlinkRate() const { return m_blinkRate; }
    // While blinking: whether pane 1 shows picture 2 now.
    bool BlinkShowsPictureTwo() const { return m_blinkShowsOther; }

    // Menu "Сравнение": finds how picture 1 lies on picture 2 on another thread, then sets the
    // speed factors and pane 2's place (and zoom, when zooming together) as the user would by
    // hand. Esc, another command or a press on a pane cancels it.
    void AlignClick();

    // "Второе в геометрии первого": pane 2 shows picture 2 resampled into picture 1's pixels,
    // at pane 1's zoom and place, so that both panes show the same detail the same size and the
    // same way up. Pane 2's readout stays in picture 2's pixels.
    void GeometryOfOneClick();

    // The registration of the pair in force: how picture 1's points map onto picture 2's. By
    // hand (the points under the frames and the factor of the speed-factor boxes) until an
    // automatic one is made; moving one picture alone changes it by the movement, moving both
    // keeps it.
    const PairRegistration& Registration() const { return m_registration; }
    // A registration found by the aligner becomes the one in force, with its summary for the
    // status line: pane 2 is put on the match of the point under frame 1 (at the local scale
    // while zooming together), and from then on follows it.
    void UseFoundRegistration(const PairRegistration& registration, const QString& summary);

    // The picture point under pane 1's or 2's frame, counted from the picture's top-left edge
    // in its own pixels, exact: the readout less 2, before rounding.
    QPointF PointUnderFrame(int pane) const;

    // Fine correction by keyboard: moves the picture of pane 1 or 2 by `step` pixels of the
    // picture it shows, as a drag would; with `both` the other pane follows as with Ctrl.
    void NudgePicture(int pane, QPoint step, bool both);

    // Controls.
    QMenuBar* MainMenu1;
    QFrame* Panel1;
    QPushButton* OKBtn;
    QLabel* Label1;
    // The status line: the registration in force, whenever it changes.
    QFrame* Panel_status;
    QLabel* Label_align;
    // The live difference figures of pane 1's view, while a comparison is shown.
    QFrame* Panel_figures;
    QLabel* Label_figures;
    // The colour difference of the points under the frames, in the bottom bar.
    QLabel* Label_dE;
    QFrame* Panel3;
    NavySplitter* Splitter1;
    QGroupBox* GroupBox1;
    QGroupBox* GroupBox2;
    QLabel* Label_fn_1;
    QLabel* Label_fn_2;
    QFrame* Panel6;
    QFrame* Panel7;
    QLabel* Label2;
    QLabel* Label3;
    QLineEdit* Edit_scale_V_1;
    QLineEdit* Edit_scale_V_2;
    PanePanel* Panel4;
    PanePanel* Panel5;
    PictureView* Image1;
    PictureView* Image2;
    PaneOverlay* Label_Im1;
    PaneOverlay* Label_Im2;
    FrameRect* Bevel1;
    FrameRect* Bevel2;
    QLabel* Label_XY_1;
    QLabel* Label_XY_2;
    QLabel* Label_zoom_1;
    QLabel* Label_zoom_2;
    QMenu* PopupMenu1;
    QMenu* PopupMenu2;

    // Main menu "Перемещение" and "Прямоугольники".
    QAction* N1;
    QAction* N2;
    QAction* N3;
    QAction* N36;
    QAction* N37;
    QAction* N14;
    QAction* N15;
    QAction* N16;
    QAction* N23;
    QAction* N24;
    QAction* N25;
    QAction* N26;
    QAction* N27;

    // Main menu "Увеличение".
    QAction* ZoomMenu;
    QAction* ZoomIn;
    QAction* ZoomOut;
    QAction* ZoomActualSize;
    QAction* ZoomFit;
    QAction* ZoomSameScale;
    QAction* ZoomSynchronous;

    // Main menu "Сравнение".
    QAction* CompareMenu;
    QAction* CompareFlip;
    QAction* CompareBlink;
    QAction* CompareBlinkRate;
    QAction* CompareDifference;
    QAction* CompareHeatMap;
    QAction* CompareThreshold;
    QAction* CompareWipe;
    QAction* DifferenceGainMenu;
    QAction* DifferenceThreshold;
    QAction* MatchLevels;
    QAction* DifferenceStatistics;
    QAction* DifferenceGain1;
    QAction* DifferenceGain4;
    QAction* DifferenceGain16;
    QAction* AlignAutomatically;
    QAction* CompareGeometryOfOne;
    // "Сведения о снимках": shows Panel_info.
    QAction* ComparePhotoInfo;
    // What the camera recorded about both photos, below the panes.
    PhotoInfoPanel* Panel_info;

signals:
    // ShowPair has both pictures and opens the viewer: its wait is over.
    void pairOpened();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class FrameSide { Width, Height, Square };

    ViewerPane& pane(int number);
    PictureCache& pictures();
    void buildMenu();
    void bindPane(ViewerPane* pane, int number);
    // Makes the window's size and the panes' geometry those it will be shown with.
    void settleWindow();
    // Opening a pair: the state of the last one forgotten, both pictures decoded, then shown.
    struct LoadedPair {
        PictureHandle source1;
        PictureHandle source2;
        QImage picture1;
        QImage picture2;
    };
    void resetForPair(const QString& file1, const QString& file2);
    LoadedPair loadPair(const QString& file1, const QString& file2);
    void showLoadedPair(LoadedPair pair);

    void PanePress(ViewerPane& pressed, Qt::MouseButton button, QPoint at);
    void PaneMove(ViewerPane& dragged, Qt::KeyboardModifiers shift, QPoint at);
    // The picture of `moved` moves by `delta` device pixels, alone or with the other one
    // following (by the speed factors while the registration is by hand, through it once it
    // was found); moving alone changes the registration.
    void MovePicture(ViewerPane& moved, QPointF delta, bool follow);
    void ReadSpeedFactor(ViewerPane& pane);
    void SpeedBoxChanged(ViewerPane& other);
    void ShowFrame(ViewerPane& pane);
    // Asks for the new width, height or side of the panes' frames, showing the first pane's.
    void AskFrameSize(std::initializer_list<ViewerPane*> panes, FrameSide side);
    void CentreBothFrames();
    void LoadIntoPane(ViewerPane& pane, const QString& path);
    void OpenAnotherFile(ViewerPane& pane, int number);
    void TakeFromList(ViewerPane& pane);
    void PutIntoList(ViewerPane& pane);
    void MoveToStart(ViewerPane& pane);
    void ShowAlignment(const PairRegistration& registration);
    void AlignmentRefused(const AlignmentRefusal& refusal);
    void StopAligning();
    // Steps the leading pane along the zoom ladder (up when `up`) and, with `both`, the other
    // pane by the same ratio, so their relative scale stays.
    void StepZoom(ViewerPane& leader, bool up, bool both);
    void ZoomPanes(const std::function<void(ViewerPane&)>& zoom);
    // The factor relating the pictures as the boxes hold it now, without correcting them.
    double CurrentPictureScale() const;
    // Shows the comparison mode that is checked, or none.
    void ApplyComparisonMode();
    // The comparison layers follow every change of either pane and of the registration.
    void RefreshComparison();
    bool ShowsGeometryOfOne() const;
    int DifferenceGain() const;
    // Pane 1's caption tells what it shows, and in blink what is on screen now.
    void ShowPaneOneCaption();
    // The figures of pane 1's view follow it; the legend and the wipe's grip keep their places.
    void MeasureView();
    void PlaceMeasureWidgets();

    // The registration by hand, from the pictures' places and the speed-factor boxes.
    PairRegistration ManualRegistration() const;
    // A new pair or a new file: the registration by hand, as the panes now stand.
    void StartManualRegistration();
    // The pictures were moved apart by hand since the points under the frames were `before1`
    // and `before2`: the registration takes the movement.
    void RegistrationMovedByHand(QPointF before1, QPointF before2);
    // Both pictures moved by the speed factors: the registration by hand stays unless the
    // factors did not relate the movements as it does.
    void KeepManualRegistration();
    // The other pane takes the place (and with `matchZoom` the zoom) that the registration
    // gives for `leader`'s.
    void FollowRegistration(ViewerPane& leader, bool matchZoom);
    void ShowRegistrationStatus();

    Dialogs& m_dialogs;
    ComparisonMeasures* m_measures;
    FileListCommands* m_fileList{nullptr};
    PictureCache* m_pictures{nullptr};
    std::unique_ptr<PictureCache> m_ownPictures;
    ViewerPane* m_pane1;
    ViewerPane* m_pane2;
    bool m_shownBefore{false};
    QString m_settingsPath;
    AlignmentTask* m_alignment;
    // The pictures (their cache keys) the registration was found for, and those of the
    // alignment under way.
    std::pair<qint64, qint64> m_registeredPictures{0, 0};
    std::pair<qint64, qint64> m_alignedPictures{0, 0};
    bool m_busyCursor{false};
    int m_hoveredPane{1};
    QActionGroup* m_compareModes;
    QActionGroup* m_differenceGains;
    QTimer* m_blinkTimer;
    int m_blinkRate{2};
    bool m_blinkShowsOther{false};
    PairRegistration m_registration;
    bool m_registrationChangedByHand{false};
    // The aligner's account of the registration it found, while that one is in force.
    QString m_alignedSummary;
    // What happened last that did not change the registration, told before it.
    QString m_registrationRemark;
    // Set while the program writes the speed-factor boxes, which then are no change by hand.
    bool m_settingFactors{false};
};
