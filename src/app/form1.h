#pragma once

#include "picture/photoInfo.h"
#include "picture/pictureCache.h"

#include <QFutureWatcher>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

struct AppContext;
class BevelPanel;
class DirectoryList;
class DriveComboBox;
class FileList;
class PhotoInfoReader;
class PictureControl;
class QAction;
class QCheckBox;
class QFileInfo;
class QFileSystemWatcher;
class QGroupBox;
class QLabel;
class QMenu;
class QMenuBar;
class QTimer;
class DelayedBusyCursor;
class NavySplitter;
class ScrollBox;

// The main window: browses file systems, folders and the "*.jpg" files of one folder, shows the
// file last selected, and leads to the comparison viewer, the list of remembered files and the
// About box.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(AppContext& context, QWidget* parent = nullptr);
    ~TForm1() override;

    // Controls, each with its own name as objectName.
    BevelPanel* Panel1;
    // The status bar's text: the shown picture's dimensions, file size and date taken.
    QLabel* Label_status;
    BevelPanel* Panel2;
    BevelPanel* Panel4;
    QGroupBox* GroupBox2;
    BevelPanel* Panel5;
    DriveComboBox* DriveComboBox1;
    DirectoryList* ListDir;
    NavySplitter* Splitter3;
    FileList* ListFile;
    NavySplitter* Splitter1;
    BevelPanel* Panel3;
    BevelPanel* Panel6;
    QCheckBox* CheckBox1; // "Autosize"
    QCheckBox* CheckBox2; // "Stretch"
    QCheckBox* CheckBox3; // keep the scroll position from one picture to the next
    ScrollBox* ScrollBox1;
    PictureControl* Image1;
    QTimer* Timer1;

    // Menu bar and the file list's pop-up menu.
    QMenuBar* MainMenu1;
    QMenu* FileMenu;
    QMenu* ListMenu;
    QAction* N7;          // "Смотреть два файла синхронно", F3
    QAction* N2;          // i_view32.exe, F6
    QAction* mspaintexe2; // mspaint.exe, F7
    // "Показывать все изображения": the file list shows every kind the loader opens, not only
    // "*.jpg"; remembered in the user's settings.
    QAction* ShowAllPictures;
    QAction* N10; // the list of remembered files, Ctrl+F1
    QAction* N14; // "?": the About box
    QMenu* PopupMenu1;
    QAction* N5;          // "Смотреть два файла синхронно"
    QAction* N13;         // insert the current file into the list, Ctrl+I in the file list
    QAction* iview32exe1; // i_view32.exe
    QAction* mspaintexe1; // mspaint.exe

    // True from creation until the first tick of Timer1.
    bool FirstTick{true};

    // Handlers.
    void FormCreate();
    void FormCloseQuery(bool& canClose);
    void Timer1Timer();
    void ListFileClick();
    void CheckBox1Click();
    void CheckBox2Click();
    void N5Click();
    void N10Click();
    void N13Click();
    void N14Click();
    void iview32exe1Click();
    void mspaintexe1Click();

    // The two files to compare: the first two selected entries in list order when two or more
    // are selected, otherwise what the user picks in two open-file dialogs (empty when
    // cancelled).
    std::pair<QString, QString> ChoosePair();

    // Files given on the command line or dropped on the window: one is shown in its folder with
    // its entry selected, as a click would; two are compared at once, as F3 would, and once the
    // viewer is closed the first is shown as if it had come alone. More than two, a missing file
    // or a folder is reported in a box and nothing else happens.
    void OpenFiles(const QStringList& files);
    // Files handed over by another start: the window comes to the front (with that start's
    // activation token, which Wayland asks for) and opens them. While the viewer is open, two
    // files replace its pair and one is shown here once it closes, which its status line says;
    // while another modal window is open, that one comes to the front and nothing else happens.
    // While a picture or a pair is waited for, they wait until that wait is over.
    void ReceiveFiles(const QStringList& files, const QString& activationToken = {});
    // True while the picture of the file last selected is still being decoded.
    bool PictureLoading() const { return m_pending != nullptr; }
    // That decode, for tests (holding the handle keeps the decode wanted).
    PictureHandle PendingPicture() const { return m_pending; }
    // Waits (the window painting) until the pending picture is shown or has failed.
    void WaitForPicture();
    // True while the shown picture's metadata is still being read.
    bool PhotoInfoLoading() const { return m_infoPending; }
    // How many of the list's neighbours of the shown file are decoded ahead, for a picture of
    // that many bytes: as many as the memory budget holds, at most two.
    static int AheadCount(qint64 pictureBytes);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createControls();
    void createMenus();
    void showPopupMenu(const QPoint& viewportPos);
    void ShowAllPicturesClick();
    void applyListMasks();
    // Shows `file` in Image1 the way a click on its entry does; an empty or missing file leaves
    // the picture hidden.
    void showFile(const QString& file);
    // Shows `file`, which is in the folder the lists show, with its entry selected.
    void showInItsFolder(const QFileInfo& file);
    void showPendingPicture();
    void stopPendingPicture();
    // The file shown is watched: changed on disk, it is shown again in place.
    void followFile(const QString& file);
    void checkFollowedFile();
    void reloadFollowedFile();
    void decodeNeighbours();
    // The status bar for the picture shown, or empty when none is; the date taken follows once
    // the file's metadata is read.
    void showPictureStatus();
    void readPhotoInfo(const QString& path, const FileStamp& stamp);
    // More than two files, a missing file or a folder is told in a box: false then.
    bool CheckFiles(const QStringList& files);
    // The viewer on `first` and `second`, and afterwards the file it leaves to the main window.
    void ComparePair(const QString& first, const QString& second);
    void HandToViewer(const QStringList& files);
    void TakeHandedOver();

    // A wait for pictures in a nested event loop, during which files handed over are kept back;
    // they are taken once the last wait is over.
    class WaitInProgress {
    public:
        explicit WaitInProgress(TForm1& form);
        ~WaitInProgress() { end(); }
        WaitInProgress(const WaitInProgress&) = delete;
        WaitInProgress& operator=(const WaitInProgress&) = delete;
        void end();

    private:
        TForm1& m_form;
        bool m_running{true};
    };
    struct HandOver {
        QStringList files;
        QString activationToken;
    };

    AppContext& m_context;
    int m_waits{0};
    QList<HandOver> m_handedOver;
    // The file handed over while the viewer was open, to be shown once it closes.
    QString m_showAfterViewer;

    // The picture on its way to Image1, with the scroll position kept for it, and the one shown.
    PictureHandle m_pending;
    QPoint m_pendingScroll;
    PictureHandle m_shown;
    QFutureWatcher<PictureResult> m_pendingWatch;
    // The decode under way shows a file again after it changed: it keeps the position and the
    // old picture until it is done, and a file that cannot be read now is not reported (it is
    // most likely still being written).
    bool m_pendingIsReload{false};

    // The file last chosen to be shown, as it was when its decode started, and a change seen in
    // it that waits to be read until the file stays the same for a moment.
    QString m_followed;
    FileStamp m_followedStamp;
    FileStamp m_changedStamp;
    QFileSystemWatcher* m_fileWatch;
    QTimer* m_recheckSoon;
    DelayedBusyCursor* m_busyCursor;
    // The row last shown, so the look-ahead goes the way the user is going first.
    int m_lastRow{-1};
    int m_direction{1};

    std::unique_ptr<PhotoInfoReader> m_infoReader;
    QFutureWatcher<PhotoInfo> m_infoWatch;
    // The metadata of the picture shown, once read, and its file.
    QString m_infoPath;
    FileStamp m_infoStamp;
    // Until the read's result has reached m_info: its future may be finished before then.
    bool m_infoPending{false};
    PhotoInfo m_info;
};
