#pragma once

#include "widgets/bevelPanel.h"

#include <QDialog>
#include <QString>

#include <optional>

struct AppContext;
class PictureControl;
class QAction;
class QCheckBox;
class QGroupBox;
class QMenu;
class QPushButton;
class QSplitter;
class QTimer;
class StringGrid;
class StringGridView;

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

// The list of remembered files, one row each with its number, name, size, note and folder, kept
// in the store the context names (by default ProgramDir() + "ListFiles.dat"). Every change is
// saved at once and the store is read again whenever the list is shown or a file is added, so
// the file is the list.
class TDlg_ListFiles : public QDialog {
    Q_OBJECT
public:
    explicit TDlg_ListFiles(AppContext& context, QWidget* parent = nullptr);
    ~TDlg_ListFiles() override;

    // Shows the list modally; true when closed with OK on a data row with a non-empty path,
    // which is then in ChosenFile.
    bool ShowList();
    // Adds `path` (trimmed in place; asked for when empty) with a note and saves the list; the
    // file's size, or 0 when no file was given or chosen. Does not show the dialog.
    qint64 AddFileToList(QString& path);

    // The full path chosen by the last ShowList, or empty.
    QString ChosenFile;

    // Controls, each with its own name as objectName.
    QWidget* Panel1;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QGroupBox* GroupBox1;
    QSplitter* Splitter1;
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

    // The store, or the default layout when there is no usable store.
    void LoadList();
    // Five columns with their header texts, two rows, row 1 empty.
    void SetDefaultLayout();
    // Shows the picture of the row's file, or says that the file is not there.
    void PreviewRow(int row);
    // The row's folder followed by its file name.
    QString FullPath(int row) const;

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
    void bindCommand(QAction* action, void (TDlg_ListFiles::*handler)());
    void selectCell(int col, int row);
    void saveList();
    void fitList();
    void hidePreview();
    void previewFile(const QString& path);
    QSize previewBound() const;
    void sharpenPreview();

    AppContext& m_context;
    bool m_centred{false};
    // A move to this cell is taken back as soon as the grid makes it: the preview of its file
    // could not be read.
    std::optional<Cell> m_refusedMove;
    std::optional<Cell> m_returnTo;
    // The file on view and the size it was decoded for; a bigger panel decodes it again.
    QString m_previewPath;
    QSize m_previewBound;
    QTimer* m_sharpen;
    QWidget* m_imageArea;
};
