// TFrmMainForm: the main window. Handlers are thin and forward to the single-instance objects.
#pragma once

// Full types, so that code written against QTreeWidget and QWidget keeps working with them.
#include "BatchWindows.h"
#include "SourceTreeList.h"
#include "TrimBar.h"

#include <QWidget>

#include <functional>
#include <memory>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTimer;
class TRzBmpButton;
class TMediaGraph;
class TOpenDialog;
class TPositionBar;
class TSourceListKeeper;

class TFrmMainForm : public QWidget, public TBatchWindows {
    Q_OBJECT
  public:
    explicit TFrmMainForm(QWidget* parent = nullptr);
    ~TFrmMainForm() override;

    // Header
    QLabel* lblTitle = nullptr;
    TRzBmpButton* btnWindowMinimize = nullptr;
    TRzBmpButton* btnWindowClose = nullptr;
    TRzBmpButton* btnHomePage = nullptr;
    TRzBmpButton* btnEMail = nullptr;
    TRzBmpButton* btnHelp = nullptr;
    TRzBmpButton* btnAbout = nullptr;

    // Preview region
    QFrame* pnlMediaView = nullptr;
    class TPreviewView* DSVideoWindowEx1 = nullptr; // the player draws its picture here
    QWidget* panLogo = nullptr;
    QLabel* imgLOGO = nullptr;
    TTrimBar* Panel1 = nullptr;
    QProgressBar* pbPlayState = nullptr;
    QLabel* imgPlay = nullptr;
    TRzBmpButton* btnPlay = nullptr;
    TRzBmpButton* btnPause = nullptr;
    TRzBmpButton* RzBmpButton1 = nullptr; // stop
    QLabel* pnlCurTime = nullptr;

    // Output settings
    QLabel* lblOutputFileTypeName = nullptr;
    QComboBox* cbbOutputFiletype = nullptr;
    QLabel* lblProfileSettings = nullptr;
    QComboBox* cbbProfile = nullptr;
    QLabel* lblOutputFolderInfo = nullptr;
    QLineEdit* edtOutputFolder = nullptr;
    TRzBmpButton* btnSelectOutputFolder = nullptr;
    QCheckBox* chkShutdown = nullptr;
    TRzBmpButton* btnOptions = nullptr;
    QCheckBox* chkShowOutputDirectory = nullptr;

    // Source list
    TSourceTreeList* dxTreeSourceFileInfo = nullptr;
    TRzBmpButton* btnOpenFile = nullptr;
    TRzBmpButton* btnRemoveFile = nullptr;
    TRzBmpButton* btnClearFile = nullptr;
    TRzBmpButton* btnConvert = nullptr;

    QTimer* tmrClearMemory = nullptr;
    std::unique_ptr<TSourceListKeeper> SourceKeeper;

    // --- Window and start-up handlers ---
    // The skin: background picture, window outline, moving by the background.
    class TRzFormShape* rzfrmshpfrmConverter = nullptr;

    // The program entry turns these on; windows that tests make start without them.
    static bool StartupChecks; // the companion library check in FormCreate
    static bool StartupSplash; // the splash in FormShow
    // Files named on the command line, added as the Add button adds them once the window has opened.
    static std::vector<std::string> StartupFiles;
    static bool KeepSourceList; // the source list kept on disk and offered back after an unclean end
    // Set by CheckCompanionLibraries when a library is missing: the program is to end.
    bool TerminateRequested = false;
    // Ends the application's message loop when the main window has closed; the program entry sets it.
    static std::function<void()> EndApplication;

    void FormCreate();
    void FormShow();
    void FormResize();
    void FormClose() override;
    bool CheckCompanionLibraries();
    void actMinimizeExecute();
    void actCloseWindowExecute();
    void lblTitleMouseMove(class QMouseEvent* event);
    void ActSysHomePageExecute();
    void ActSysEmailExecute();
    void ActSysHelpExecute();
    void ActSysAboutExecute();
    void btnSelectOutputFolderClick();
    // The output folder every start begins with: "vantorel" in the user's home folder.
    static QString DefaultOutputFolder();
    bool eventFilter(QObject* watched, QEvent* event) override;

    // --- Conversion settings handlers ---
    void cbbOutputFiletypeChange();
    void cbbProfileChange();
    void btnOptionsClick();

    // --- Conversion handlers ---
    void btnConvertClick();
    // Convert is shown unavailable while a batch runs or winds down after a stop.
    void SetConvertAvailable(bool available) override;
    // What the batch reads of this window: the output type and folder for each file, and at its end
    // whether to show the output folder and to switch the computer off.
    int OutputTypeIndex() const override;
    std::string OutputFolderText() const override;
    bool ShowOutputFolderWhenDone() const override;
    bool ShutdownWhenDone() const override;
    // The rest of what the batch needs of the windows; the progress window is made on first need.
    TSourceRows* SourceList() override;
    QObject* BatchContext() override { return this; }
    void ReadOptionTexts(TConversionSettings& settings) const override;
    void PrepareProgressWindow() override;
    void ShowFileStarted() override;
    void ShowEncoderOutput(const std::string& chunk) override;
    void ShowFileEnded(int index, const TFileResult& result) override;
    void RestoreBatchWindows() override;
    void tmrClearMemoryTimer();

    // --- Source list and preview handlers ---
    class TPreviewPlayer* Preview = nullptr;  // plays into DSVideoWindowEx1
    TMediaGraph* FilterGraph = nullptr;       // the preview's graph
    TPositionBar* dstrckbrMainform = nullptr; // its tick drives the position display
    TOpenDialog* dlgOpenSourceFile = nullptr;
    void CreatePreviewObjects();
    void btnOpenFileClick();
    void btnRemoveFileClick();
    void btnClearFileClick();
    void btnPlayClick();
    void btnPauseClick();
    void RzBmpButton1Click();
    // Files dropped on the window, in drop order.
    void FormDropFiles(const std::vector<std::string>& paths);
    void dxTreeSourceFileInfoKeyDown(int key);
    void dxTreeSourceFileInfoEndDrag(bool droppedOnGrid);
    void actDxTreeListOnClickExecute();
    // However the selection changed, the bar holds a selected row, or none when nothing is selected.
    void dxTreeSourceFileInfoSelectionChanged();
    // Places the handles at the row's start and end, read against its length, without moving any row.
    void TakeRowIntoTrimBar(QTreeWidgetItem* row);
    // The file of the row the trim bar holds; empty when it holds none.
    std::string TrimRowPath;
    void dxTreeSourceFileInfoDblClick();
    void dstrckbrMainformTimer(uint32_t positionMs, uint32_t durationMs);
    void Splitter1Moved();
    void Splitter2Moved();
    // The logo takes the picture's place in the video area, or gives it back.
    void ShowLogo(bool show);
    // Puts the start (end) handle where the preview is playing, as if it had been dragged there.
    void SetTrimAtPlayingPosition(int handle);

    // --- Keyboard: tab order, shortcuts and the tooltips that name them ---
    void CreateKeyboard();
    // Space in the list: selects the framed row when it is not selected, as in any list; otherwise pauses
    // what plays, resumes what is paused, or plays the selected rows.
    void SpaceInList();
    void PlayOrPausePreview();
    // Enter on a row: takes it into the trim bar and plays it (a paused row resumes, a playing one goes on).
    // A framed row that is not selected becomes the one selected row first.
    void PlaySelectedRows();
    // The keyboard starts where work begins: in the list, or on Add Files while the list is empty.
    void FocusWhereWorkBegins();

    // --- Screen readers: the controls' names ---
    void NameControls();

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The window taking input again after a batch gives the keyboard back where work begins.
    void changeEvent(QEvent* event) override;
    // Files dragged from the file manager onto the window.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void CreateControls();
    void ConnectHandlers();
    bool Shown = false;
};

extern TFrmMainForm* FrmMainForm;
// The main window; a programming error (std::logic_error) when it does not exist yet.
TFrmMainForm* MainForm();
