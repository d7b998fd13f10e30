#include "Unit_Convert.h"

#include "AccessibleNames.h"
#include "AppObjects.h"
#include "Application.h"
#include "ComboFit.h"
#include "CompanionApi.h"
#include "CompanionLibrary.h"
#include "DataFolders.h"
#include "FlashForm.h"
#include "IniFiles32.h"
#include "OptionBoxes.h"
#include "PreviewPlayer.h"
#include "PreviewView.h"
#include "RzBmpButton.h"
#include "RzFormShape.h"
#include "ShellActions.h"
#include "SkinPictures.h"
#include "SourceListKeeper.h"
#include "SourceTreeList.h"
#include "TransientWindows.h"
#include "TrimBar.h"
#include "UnitCustomProc.h"
#include "Unit_CommonLib.h"
#include "Unit_Converting.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>

#include <stdexcept>

TFrmMainForm* FrmMainForm = nullptr;

namespace {

template <typename T> T* Place(QWidget* parent, int left, int top, int width, int height) {
    T* widget = new T(parent);
    widget->setGeometry(left, top, width, height);
    return widget;
}

TRzBmpButton* Button(QWidget* parent, const char* label, int left, int top, int width, int height) {
    auto* button = Place<TRzBmpButton>(parent, left, top, width, height);
    button->setText(QString::fromUtf8(label));
    button->setToolTip(QString::fromUtf8(label));
    return button;
}

QLabel* Caption(QWidget* parent, const char* text, int left, int top) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->move(left, top);
    label->adjustSize();
    return label;
}

} // namespace

TFrmMainForm::TFrmMainForm(QWidget* parent) : QWidget(parent) {
    FrmMainForm = this;
    SetWindowRole(this, QAccessible::Window);
    setWindowTitle(QStringLiteral("Vantorel"));
    QFont font = this->font();
    font.setPixelSize(11);
    setFont(font);
    resize(719, 511);
    CreateControls();
    // What the Options dialog and the progress window need of this window, handed to them here.
    SetMainWindowBoxes(cbbOutputFiletype, cbbProfile);
    TfrmConverting::GiveBackMainWindow = [this] { setEnabled(true); };
    ConnectHandlers();
    CreateKeyboard();
    NameControls();
    FormCreate();
}

TFrmMainForm::~TFrmMainForm() {
    // The keeper goes before the list: the list taken down with the window is no change to keep.
    SourceKeeper.reset();
    if (FrmMainForm == this) {
        FrmMainForm = nullptr;
        TfrmConverting::GiveBackMainWindow = nullptr;
    }
}

void TFrmMainForm::CreateControls() {
    lblTitle = Place<QLabel>(this, 168, 11, 433, 24);
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(15);
    lblTitle->setFont(titleFont);
    btnWindowMinimize = Button(this, "Minimize", 614, 8, 31, 27);
    btnWindowClose = Button(this, "Close", 648, 8, 31, 27);
    btnHomePage = Button(this, "Home page", 406, 63, 48, 41);
    btnEMail = Button(this, "E-mail", 462, 63, 48, 41);
    btnHelp = Button(this, "Help", 574, 63, 48, 41);
    btnAbout = Button(this, "About", 630, 63, 48, 41);

    pnlMediaView = Place<QFrame>(this, 14, 115, 260, 158);
    pnlMediaView->setFrameShape(QFrame::Box);
    // The video area stays under the logo, so that its drawing surface is ready before the first file plays.
    DSVideoWindowEx1 = Place<TPreviewView>(pnlMediaView, 1, 1, 258, 156);
    panLogo = Place<QWidget>(pnlMediaView, 1, 1, 258, 156);
    imgLOGO = Place<QLabel>(panLogo, 0, 0, 258, 156);
    imgLOGO->setAlignment(Qt::AlignCenter);
    Panel1 = Place<TTrimBar>(this, 15, 274, 260, 21);
    pbPlayState = Place<QProgressBar>(this, 15, 294, 260, 10);
    pbPlayState->setTextVisible(false);
    pbPlayState->setRange(0, 100);
    pbPlayState->setValue(0);
    imgPlay = Place<QLabel>(this, 16, 304, 257, 33);
    btnPlay = Button(this, "Play", 49, 307, 26, 22);
    btnPause = Button(this, "Pause", 81, 307, 26, 22);
    RzBmpButton1 = Button(this, "Stop", 112, 307, 26, 22);
    pnlCurTime = Place<QLabel>(this, 147, 309, 81, 17);
    pnlCurTime->setText(QStringLiteral("00:00:00"));
    pnlCurTime->setAlignment(Qt::AlignCenter);
    pnlCurTime->setAutoFillBackground(true);
    QPalette timePalette = pnlCurTime->palette();
    timePalette.setColor(QPalette::Window, Qt::black);
    timePalette.setColor(QPalette::WindowText, palette().color(QPalette::Highlight));
    pnlCurTime->setPalette(timePalette);

    lblOutputFileTypeName = Caption(this, "Output FileType:", 288, 130);
    cbbOutputFiletype = Place<QComboBox>(this, 368, 127, 304, 21);
    lblProfileSettings = Caption(this, "Profile Settings:", 288, 158);
    cbbProfile = Place<QComboBox>(this, 368, 154, 304, 21);
    lblOutputFolderInfo = Caption(this, "Output Folder:", 288, 185);
    FitComboToItems(cbbOutputFiletype);
    FitComboToItems(cbbProfile);
    edtOutputFolder = Place<QLineEdit>(this, 368, 182, 264, 21);
    edtOutputFolder->setReadOnly(true);
    btnSelectOutputFolder = Button(this, "Select output folder", 643, 180, 29, 26);
    chkShutdown = Place<QCheckBox>(this, 288, 215, 270, 17);
    chkShutdown->setText(QStringLiteral("Shutdown computer when job is finished."));
    chkShutdown->setChecked(false);
    btnOptions = Button(this, "Options", 595, 216, 87, 29);
    chkShowOutputDirectory = Place<QCheckBox>(this, 288, 240, 262, 17);
    chkShowOutputDirectory->setText(QStringLiteral("Show output directory when done"));
    chkShowOutputDirectory->setChecked(true);

    dxTreeSourceFileInfo = Place<TSourceTreeList>(this, 12, 336, 557, 158);
    btnOpenFile = Button(this, "Add", 576, 332, 108, 38);
    btnRemoveFile = Button(this, "Remove", 576, 367, 108, 38);
    btnClearFile = Button(this, "Clear", 576, 403, 108, 38);
    btnConvert = Button(this, "Convert", 576, 438, 108, 60);

    CreatePreviewObjects();

    tmrClearMemory = new QTimer(this);
    tmrClearMemory->setInterval(1000);
}

void TFrmMainForm::ConnectHandlers() {
    connect(btnWindowMinimize, &QAbstractButton::clicked, this, &TFrmMainForm::actMinimizeExecute);
    connect(btnWindowClose, &QAbstractButton::clicked, this, &TFrmMainForm::actCloseWindowExecute);
    connect(btnHomePage, &QAbstractButton::clicked, this, &TFrmMainForm::ActSysHomePageExecute);
    connect(btnEMail, &QAbstractButton::clicked, this, &TFrmMainForm::ActSysEmailExecute);
    connect(btnHelp, &QAbstractButton::clicked, this, &TFrmMainForm::ActSysHelpExecute);
    connect(btnAbout, &QAbstractButton::clicked, this, &TFrmMainForm::ActSysAboutExecute);
    connect(btnSelectOutputFolder, &QAbstractButton::clicked, this,
            &TFrmMainForm::btnSelectOutputFolderClick);
    // Only the user's choice applies a preset: selecting from code must not.
    connect(cbbOutputFiletype, &QComboBox::activated, this, &TFrmMainForm::cbbOutputFiletypeChange);
    connect(cbbProfile, &QComboBox::activated, this, &TFrmMainForm::cbbProfileChange);
    connect(btnOptions, &QAbstractButton::clicked, this, &TFrmMainForm::btnOptionsClick);
    connect(btnConvert, &QAbstractButton::clicked, this, &TFrmMainForm::btnConvertClick);
    connect(tmrClearMemory, &QTimer::timeout, this, &TFrmMainForm::tmrClearMemoryTimer);
    connect(btnOpenFile, &QAbstractButton::clicked, this, &TFrmMainForm::btnOpenFileClick);
    connect(btnRemoveFile, &QAbstractButton::clicked, this, &TFrmMainForm::btnRemoveFileClick);
    connect(btnClearFile, &QAbstractButton::clicked, this, &TFrmMainForm::btnClearFileClick);
    connect(btnPlay, &QAbstractButton::clicked, this, &TFrmMainForm::btnPlayClick);
    connect(btnPause, &QAbstractButton::clicked, this, &TFrmMainForm::btnPauseClick);
    connect(RzBmpButton1, &QAbstractButton::clicked, this, &TFrmMainForm::RzBmpButton1Click);
}

void TFrmMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!Shown) {
        Shown = true;
        if (QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
        // A broken splash picture goes to the error report; the window still opens and works.
        try {
            FormShow();
        } catch (const std::exception& error) {
            ShowErrorReport(error);
        }
        // Asked once the window is on the screen, over it.
        if (SourceKeeper && !SourceKeeper->Orphans().empty())
            QTimer::singleShot(0, this, [this] {
                if (!SourceKeeper) return;
                SourceKeeper->OfferRecovery([this](const QString& question) {
                    QMessageBox box(QMessageBox::Question, ApplicationTitle, question,
                                    QMessageBox::Yes | QMessageBox::No, this);
                    box.setDefaultButton(QMessageBox::Yes);
                    return box.exec() == QMessageBox::Yes;
                });
            });
    }
}

void TFrmMainForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

void TFrmMainForm::closeEvent(QCloseEvent* event) {
    if (CustomProc && CustomProc->BatchRunning) {
        // During a batch the close asks the progress window's question. On Yes the batch stops as with
        // Stop and, once it has wound down, ends the program; on No everything goes on.
        event->ignore();
        if (CustomProc->EndRequested) return;
        if (!CustomProc->StopRequested && !(frmConverting && frmConverting->FormClose())) return;
        CustomProc->EndRequested = true;
        CustomProc->RequestStop(true);
        hide();
        return;
    }
    FormClose();
    event->accept();
}

// --- Window and start-up handlers ---

bool TFrmMainForm::StartupChecks = false;
bool TFrmMainForm::StartupSplash = false;
std::vector<std::string> TFrmMainForm::StartupFiles;
bool TFrmMainForm::KeepSourceList = false;

namespace {

// Pictures for every picture button, the skin, the logo, the player strip; colours for the rest.
void ApplySkin(TFrmMainForm* form) {
    form->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    form->setWindowIcon(QIcon(SkinPicturePath(QStringLiteral("vantorel"))));
    form->rzfrmshpfrmConverter = new TRzFormShape(form);
    form->rzfrmshpfrmConverter->setObjectName(QStringLiteral("rzfrmshpfrmConverter"));
    form->rzfrmshpfrmConverter->SetPicture(LoadSkinPicture(QStringLiteral("rzfrmshpfrmConverter")));

    const std::pair<TRzBmpButton*, const char*> buttons[] = {
        {form->btnWindowMinimize, "btnWindowMinimize"},
        {form->btnWindowClose, "btnWindowClose"},
        {form->btnHomePage, "btnHomePage"},
        {form->btnEMail, "btnEMail"},
        {form->btnHelp, "btnHelp"},
        {form->btnAbout, "btnAbout"},
        {form->btnPlay, "btnPlay"},
        {form->btnPause, "btnPause"},
        {form->RzBmpButton1, "RzBmpButton1"},
        {form->btnSelectOutputFolder, "btnSelectOutputFolder"},
        {form->btnOptions, "btnOptions"},
        {form->btnOpenFile, "btnOpenFile"},
        {form->btnRemoveFile, "btnRemoveFile"},
        {form->btnClearFile, "btnClearFile"},
        {form->btnConvert, "btnConvert"},
    };
    for (const auto& [button, name] : buttons) {
        button->setObjectName(QString::fromLatin1(name));
        LoadButtonPictures(button, QString::fromLatin1(name));
    }

    form->imgLOGO->setPixmap(LoadSkinPicture(QStringLiteral("imgLOGO")));
    form->imgPlay->setPixmap(LoadSkinPicture(QStringLiteral("imgPlay")));
    form->pnlMediaView->setFrameShape(QFrame::Box);
    QPalette framePalette = form->pnlMediaView->palette();
    framePalette.setColor(QPalette::WindowText, QColor(0x3a, 0x47, 0x5a));
    form->pnlMediaView->setPalette(framePalette);

    QPalette titlePalette = form->lblTitle->palette();
    titlePalette.setColor(QPalette::WindowText, QColor(0xf2, 0xf6, 0xfb));
    form->lblTitle->setPalette(titlePalette);
    form->lblTitle->setObjectName(QStringLiteral("lblTitle"));
    form->lblTitle->installEventFilter(form);

    // Field captions in a narrower face, so that each ends before its field begins.
    QFont captionFont(QStringLiteral("DejaVu Sans Condensed"));
    captionFont.setPixelSize(10);
    for (QLabel* caption :
         {form->lblOutputFileTypeName, form->lblProfileSettings, form->lblOutputFolderInfo}) {
        caption->setFont(captionFont);
        caption->adjustSize();
        QPalette captionPalette = caption->palette();
        captionPalette.setColor(QPalette::WindowText, QColor(0xb4, 0xc2, 0xd4));
        caption->setPalette(captionPalette);
    }
    // Check boxes a shade lighter than the card behind them, so that the box itself shows.
    for (QCheckBox* check : {form->chkShutdown, form->chkShowOutputDirectory}) {
        QPalette checkPalette = check->palette();
        checkPalette.setColor(QPalette::Base, QColor(0x33, 0x41, 0x55));
        checkPalette.setColor(QPalette::Window, QColor(0x4a, 0x5b, 0x73));
        check->setPalette(checkPalette);
    }

    QFont timeFont(QStringLiteral("DejaVu Sans Mono"));
    timeFont.setPixelSize(14);
    timeFont.setBold(true);
    form->pnlCurTime->setFont(timeFont);
}

void InformationBox(const QString& text) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Vantorel"), text, QMessageBox::Ok);
    box.exec();
}

} // namespace

QString TFrmMainForm::DefaultOutputFolder() {
    return QString::fromStdString(HomeFolder()) + QStringLiteral("/vantorel");
}

void TFrmMainForm::FormCreate() {
    CreateAppObjects();
    ApplySkin(this);
    new TTransientForMain(this);
    edtOutputFolder->setText(DefaultOutputFolder());
    if (StartupChecks) CheckCompanionLibraries();
    if (KeepSourceList && !TerminateRequested)
        SourceKeeper = std::make_unique<TSourceListKeeper>(dxTreeSourceFileInfo,
                                                           DataFoldersFor(TAppFunc().GetAppDir()).Log,
                                                           QCoreApplication::applicationPid());
    tmrClearMemory->start();
}

bool TFrmMainForm::CheckCompanionLibraries() {
    bool allThere = true;
    for (const char* name : {"Form.dll", "Res.dll"}) {
        if (QFileInfo(QString::fromStdString(CompanionLibraryPath(name))).isFile()) continue;
        // Every missing library is reported, each in its own box, before the program ends.
        InformationBox(QStringLiteral("'%1' is not found. Please reinstall this program.").arg(name));
        allThere = false;
    }
    if (!allThere) TerminateRequested = true;
    return allThere;
}

void TFrmMainForm::FormShow() {
    // A profile file that cannot be read is reported; the window still starts with its start-up values.
    try {
        CustomProc->FillOptionCombos();
    } catch (const EFileError& error) {
        ShowErrorReport(error);
    }
    setAcceptDrops(true);
    if (StartupSplash) ShowSplash(this);
    setWindowTitle(QStringLiteral("Vantorel"));
    CustomProc->ApplyQualityPreset();
    FocusWhereWorkBegins();
    if (!StartupFiles.empty()) {
        // After the window has shown, so that a "Files reading error" box has a window to stand on.
        QTimer::singleShot(0, this, [this] {
            const TStringList files = CommonLib->RemoveDuplicatePaths(StartupFiles);
            StartupFiles.clear();
            // The keyboard started on Add Files while the list was empty; it moves to the list with the
            // first file in it, unless the user has taken it elsewhere meanwhile.
            const auto intoList = [this] {
                QWidget* at = focusWidget();
                if (!at || at == btnOpenFile ||
                    (at == dxTreeSourceFileInfo && !dxTreeSourceFileInfo->FocusedRow()))
                    FocusWhereWorkBegins();
            };
            // Queued: the row is framed once the list has finished taking it in.
            const QMetaObject::Connection arriving =
                connect(dxTreeSourceFileInfo->model(), &QAbstractItemModel::rowsInserted, this, intoList,
                        Qt::QueuedConnection);
            CommonLib->AddStartupFiles(dxTreeSourceFileInfo, files);
            disconnect(arriving);
            // The box that named files left out had the keyboard; without a window manager to hand it
            // back, the window takes it again itself.
            if (!QApplication::activeWindow() && isVisible()) activateWindow();
            intoList();
        });
    }
}

// A frameless window has no sizing border: its minimum height is the height of its skin.
void TFrmMainForm::FormResize() {
    setMinimumSize(686, 511);
}

std::function<void()> TFrmMainForm::EndApplication;

TFrmMainForm* MainForm() {
    if (!FrmMainForm) throw std::logic_error("The main window does not exist yet");
    return FrmMainForm;
}

void TFrmMainForm::FormClose() {
    if (SourceKeeper) SourceKeeper->Close();
    if (Preview) Preview->StopVideo();
    // The program ends with its main window, whatever other window is still open.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible()) window->hide();
    if (EndApplication) EndApplication();
}

void TFrmMainForm::actMinimizeExecute() {
    setWindowState((windowState() & ~Qt::WindowActive) | Qt::WindowMinimized);
}

void TFrmMainForm::actCloseWindowExecute() {
    close();
}

bool TFrmMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblTitle &&
        (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress)) {
        lblTitleMouseMove(static_cast<QMouseEvent*>(event));
        return event->isAccepted();
    }
    return QWidget::eventFilter(watched, event);
}

// Dragging the title line moves the window; the mouse merely passing over it does nothing.
void TFrmMainForm::lblTitleMouseMove(QMouseEvent* event) {
    const bool leftHeld = event->type() == QEvent::MouseButtonPress ? event->button() == Qt::LeftButton
                                                                    : (event->buttons() & Qt::LeftButton);
    if (!leftHeld || !rzfrmshpfrmConverter || rzfrmshpfrmConverter->IsFollowingMouse()) {
        event->ignore();
        return;
    }
    rzfrmshpfrmConverter->BeginWindowDrag();
    event->accept();
}

void TFrmMainForm::ActSysHomePageExecute() {
    OpenDocument(QUrl(QString::fromStdString(SoftInfo.HomePage)));
}

void TFrmMainForm::ActSysEmailExecute() {
    OpenDocument(QUrl(QStringLiteral("mailto:") + QString::fromStdString(SoftInfo.Email)));
}

void TFrmMainForm::ActSysHelpExecute() {
    // Without the splash AppDir stays empty; the help page still lies beside the program.
    const std::string folder = SoftInfo.AppDir.empty() ? CompanionLibraryPath("") : SoftInfo.AppDir;
    OpenDocument(QUrl::fromLocalFile(QString::fromStdString(folder + "Help.html")));
}

void TFrmMainForm::ActSysAboutExecute() {
    TCompanionLibrary form("Form.dll");
    const auto showAbout = form.Resolve<ShowAboutFormFunc>("ShowAboutForm");
    if (!showAbout) return;
    const TSoftInfoRecord info{SoftInfo.Company.c_str(),    SoftInfo.ProductName.c_str(),
                               SoftInfo.ExtraInfo1.c_str(), SoftInfo.TitleSuffix.c_str(),
                               SoftInfo.HomePage.c_str(),   SoftInfo.Email.c_str(),
                               SoftInfo.ExtraInfo2.c_str(), SoftInfo.AppDir.c_str()};
    showAbout(QCoreApplication::instance(), info);
}

void TFrmMainForm::btnSelectOutputFolderClick() {
    edtOutputFolder->setText(
        QString::fromStdString(CommonLib->ChooseOutputFolder(edtOutputFolder->text().toStdString())));
}
