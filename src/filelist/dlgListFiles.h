#pragma once

#include "filelist/fileListCommands.h"
#include "picture/pictureCache.h"

#include <QDialog>
#include <QFutureWatcher>
#include <QString>
#include <QThreadPool>

#include <optional>

class CaptionPanel;
class Dialogs;
class NavySplitter;
class PictureControl;
class RememberedFiles;
class QAction;
class QCheckBox;
class QGroupBox;
class QMenu;
class QPushButton;
class QTimer;
class DelayedBusyCursor;
class StringGrid;
class StringGridView;

// The window over the list of remembered files: a grid of the files with their number, name,
// size, note and folder, a preview of the current row's picture, and the commands that change
// the list. The store is read again whenever the list is shown.
class TDlg_ListFiles : public QDialog, public FileListCommands {
    Q_OBJECT
public:
    TDlg_ListFiles(Dialogs& dialogs, RememberedFiles& files, QWidget* parent = nullptr);
    ~TDlg_ListFiles() override;

    QString ChooseFromList() override;

    // Shows the list modally; true when closed with OK on a data row with a non-empty path,
    // which is then in ChosenFile.
    bool ShowList();
    // Adds `path` (trimmed in place; asked for when empty) with a note and saves the list; the
    // file's size, or 0 when no file was given or chosen. Does not show the dialog.
    qint64 AddFileToList(QString& path) override;

    // The full path chosen by the last ShowList, or empty.
    QString ChosenFile;

    // Controls, each with its own name as objectName.
    QWidget* Panel1;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QGroupBox* GroupBox1;
    NavySplitter* Splitter1;
    StringGrid* SG_Files;
    StringGridView* SG_FilesView;
    CaptionPanel* PanelIm;
    QWidget* Panel2;
    QCheckBox* CheckBox1; // "Показать": preview the current row's file
    PictureControl* ImageView;
    QMenu* PopupMenu1;
    QAction* N1; // "Новая строка"
    QAction* N2; // "Удалить строку"
    QAction* N5; // "Очистить ВЕСЬ список"

    // Handlers.
    void SG_FilesSelectCell(int column, int row);
    void SG_FilesDblClick();
    void CheckBox1Click();
    void N1Click();
    void N2Click();
    void N5Click();

    // The store, or the empty list when there is no usable store.
    void LoadList();
    // Shows the picture of the row's file once it is decoded, or says at once that the file is
    // not there.
    void PreviewRow(int row);
    // A preview decode is under way whose picture is still wanted.
    bool PreviewLoading() const { return m_pending.has_value(); }
    // Any preview decode still runs, wanted or given up.
    bool PreviewDecoding() const { return m_decodes.activeThreadCount() > 0; }
    // The row's folder followed by its file name.
    QString FullPath(int row) const;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Cell {
        int col;
        int row;
    };

    void createControls();
    void createMenu();
    void selectCell(int col, int row);
    void fitList();
    void hidePreview();
    void previewFile(const QString& path);
    QSize previewBound() const;
    void sharpenPreview();
    void startDecode(const QString& path, const QSize& bound, bool sharpen);
    void stopDecode();
    void decodeDone();
    bool needsSharper() const;

    Dialogs& m_dialogs;
    RememberedFiles& m_files;
    bool m_centred{false};
    // While the grid asks whether it may move: where it moves from and to.
    std::optional<std::pair<Cell, Cell>> m_move;
    // The file on view and the size it was decoded for; a bigger panel decodes it again.
    QString m_previewPath;
    QSize m_previewBound;
    // The decode whose picture is wanted: a row's preview, or a sharper copy of the one on view.
    // A row's preview that fails takes back the move that asked for it, if the grid is still
    // there.
    struct Decode {
        PictureHandle picture;
        QSize bound;
        bool sharpen{false};
        std::optional<std::pair<Cell, Cell>> move;
    };
    std::optional<Decode> m_pending;
    QFutureWatcher<PictureResult> m_decodeWatch;
    DelayedBusyCursor* m_busyCursor;
    QTimer* m_sharpen;
    QWidget* m_imageArea;
    // Last, so that it is the first to go: it waits for the decodes it runs.
    QThreadPool m_decodes;
};
