#include "Unit_Converting.h"

#include "AccessibleNames.h"
#include "ApplicationTitle.h"
#include "BatchProc.h"
#include "ElidedLabel.h"
#include "RzBmpButton.h"
#include "RzFormShape.h"
#include "SkinPictures.h"
#include "Unit_AppFunc.h"
#include "Unit_CommonLib.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QWindow>

#include <chrono>

TfrmConverting* frmConverting = nullptr;

namespace {

constexpr int kWidth = 435;
constexpr int kHeight = 222;
constexpr int kSkinHeight = 205;
constexpr QRect kFileNamePlace(192, 64, 217, 13);

// A caption placed where a narrow 8-point font fitted it: with a wider font it is made smaller until it
// ends before the control beside it.
QLabel* Caption(QWidget* parent, const char* text, int left, int top, int room) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->move(left, top);
    QFont font = label->font();
    for (int size = font.pixelSize(); size > 8 && QFontMetrics(font).horizontalAdvance(label->text()) > room;)
        font.setPixelSize(--size);
    label->setFont(font);
    label->adjustSize();
    return label;
}

template <typename T> T* Place(QWidget* parent, int left, int top, int width, int height) {
    T* widget = new T(parent);
    widget->setGeometry(left, top, width, height);
    return widget;
}

// The batch takes no step while a Stop is asked about and ends its encoder, so that the stop's own log
// lines come first.
class THeldBatch {
  public:
    THeldBatch() { Hold(true); }
    ~THeldBatch() { Hold(false); }
    THeldBatch(const THeldBatch&) = delete;
    THeldBatch& operator=(const THeldBatch&) = delete;

  private:
    static void Hold(bool held) {
        if (BatchProc && BatchProc->Batch) BatchProc->Batch->Hold(held);
    }
};

QString StatusDisplayText(const std::string& text) {
    // One line in the bar: carriage returns and line ends show as blanks.
    QString display = QString::fromStdString(text);
    for (QChar& c : display)
        if (c.unicode() < 32) c = QLatin1Char(' ');
    return display;
}

} // namespace

// --- TProgressBar ---

TProgressBar::TProgressBar(QWidget* parent) : QProgressBar(parent) {
    setTextVisible(false);
    State = {0, 100, 0};
    Show();
}

void TProgressBar::SetMin(int32_t min) {
    State.SetMin(min);
    Show();
}

void TProgressBar::SetMax(int32_t max) {
    State.SetMax(max);
    Show();
}

void TProgressBar::SetPosition(int64_t position) {
    State.SetPosition(position);
    Show();
}

void TProgressBar::SetBar(const TBarState& bar) {
    State = {bar.Min, bar.Min, bar.Min};
    State.SetMax(bar.Max);
    State.SetPosition(bar.Position);
    Show();
}

void TProgressBar::Show() {
    // An empty range would make the bar run its busy animation; it shows an empty bar instead.
    if (State.Max == State.Min) {
        setRange(0, 1);
        setValue(0);
    } else {
        setRange(State.Min, State.Max);
        setValue(State.Position);
    }
}

// --- TConvertingSkin ---

TConvertingSkin::TConvertingSkin(QWidget* parent) : QWidget(parent) {}

void TConvertingSkin::SetPicture(const QPixmap& picture) {
    Skin = picture;
    Painted = SkinWithTransparency(picture);
    update();
}

void TConvertingSkin::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!Skin.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(0, 0, Painted);
        return;
    }
    // The drawn skin: a dark blue title band over a calm grey body, with a thin outline.
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, 0.5);
    QPainterPath shape;
    shape.addRoundedRect(outline.adjusted(0, 0, 0, 10), 10, 10);
    QLinearGradient body(0, 0, 0, height());
    body.setColorAt(0, QColor(0xe9, 0xed, 0xf2));
    body.setColorAt(1, QColor(0xd3, 0xd9, 0xe1));
    painter.fillPath(shape, body);
    QPainterPath band;
    band.addRect(QRectF(0, 0, width(), 36));
    QLinearGradient title(0, 0, 0, 36);
    title.setColorAt(0, QColor(0x2b, 0x4a, 0x73));
    title.setColorAt(1, QColor(0x1b, 0x31, 0x52));
    painter.fillPath(shape.intersected(band), title);
    painter.setPen(QPen(QColor(0x16, 0x28, 0x44), 1));
    painter.drawPath(shape);
    painter.setPen(Qt::white);
    QFont font = this->font();
    font.setBold(true);
    font.setPixelSize(13);
    painter.setFont(font);
    painter.drawText(QRect(16, 0, width() - 32, 36), Qt::AlignVCenter | Qt::AlignLeft,
                     window()->windowTitle());
}

void TConvertingSkin::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && window()->windowHandle()) {
        window()->windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

// --- TfrmConverting ---

TfrmConverting::TfrmConverting(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    frmConverting = this;
    SetWindowRole(this, QAccessible::Dialog);
    UseTranslucentBackground(this);
    setWindowTitle(QStringLiteral("Converting"));
    setFixedSize(kWidth, kHeight);
    QFont font = this->font();
    font.setPixelSize(11);
    setFont(font);

    rzfrmshpConvertting = Place<TConvertingSkin>(this, 0, 0, kWidth, kSkinHeight);
    lblInfo = Place<QLabel>(this, 24, 45, 185, 20);
    lblInfo->setText(QStringLiteral("Please wait . . ."));
    QFont bold = lblInfo->font();
    bold.setBold(true);
    lblInfo->setFont(bold);
    lblCurConvertFileL = Caption(this, "Current Convert File:", 88, 65, 100);
    // The path gives way in the middle, so that the file's own name stays in sight.
    auto* fileName = new TElidedLabel(this, Qt::ElideMiddle);
    fileName->SetPathText(true);
    lblCurFileName = fileName;
    lblCurFileName->setGeometry(kFileNamePlace);
    lblTotalFilr = Caption(this, "Total File:", 24, 88, 60);
    pbTotal = Place<TProgressBar>(this, 88, 88, 321, 17);
    lblCurprog = Caption(this, "Current File:", 24, 114, 60);
    ProgressBar1 = Place<TProgressBar>(this, 88, 112, 321, 17);
    NameAfterCaption(lblTotalFilr, pbTotal);
    NameAfterCaption(lblCurprog, ProgressBar1);
    lblPersent = Caption(this, "Current: 1, Total: ...", 88, 144, 200);
    // The three captions beside the bars read as one set: all in the smallest size any of them needed.
    QFont captions = lblCurConvertFileL->font();
    for (QLabel* label : {lblTotalFilr, lblCurprog})
        if (label->font().pixelSize() < captions.pixelSize()) captions = label->font();
    for (QLabel* label : {lblCurConvertFileL, lblTotalFilr, lblCurprog}) {
        label->setFont(captions);
        label->adjustSize();
    }
    btnStop = Place<TRzBmpButton>(this, 296, 144, 108, 38);
    btnStop->setText(QStringLiteral("Stop"));
    btnStop->setToolTip(QStringLiteral("Stop (Esc)"));
    lblBatchEstimate = Place<QLabel>(this, 88, 162, 204, 15);
    lblBatchEstimate->setObjectName(QStringLiteral("lblBatchEstimate"));
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &TfrmConverting::btnStop1Click);
    EstimateClock = [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };

    statState = Place<QStatusBar>(this, 0, kSkinHeight, kWidth, kHeight - kSkinHeight);
    statState->setSizeGripEnabled(false);
    // Below the skin the window has no picture of its own: give the encoder's line a ground to sit on.
    statState->setStyleSheet(QStringLiteral(
        "QStatusBar { background: #1a2230; border-top: 1px solid #2c3a50; } QLabel { color: #9fb0c8; }"));
    // Only the painting gives way: the status text itself stays the whole chunk. The panel takes the bar's
    // whole height below its top line, not what the bar's own layout leaves (12 pixels): a name in a fallback
    // font, Chinese or Japanese, needs more.
    StatusPanel = new TElidedLabel(statState);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    StatusPanel->setGeometry(2, 1, kWidth - 4, kHeight - kSkinHeight - 1);

    LoadButtonPictures(btnStop, QStringLiteral("btnStop"));
    SetSkin(LoadSkinPicture(QStringLiteral("rzfrmshpConvertting")));

    actRefreshProgress = new QAction(this);
    connect(actRefreshProgress, &QAction::triggered, this, &TfrmConverting::actRefreshProgressExecute);
    connect(btnStop, &QAbstractButton::clicked, this, &TfrmConverting::btnStop1Click);
}

TfrmConverting::~TfrmConverting() {
    if (frmConverting == this) frmConverting = nullptr;
}

void TfrmConverting::SetStatusPanelText(const std::string& text) {
    StatusText = text;
    StatusPanel->setText(StatusDisplayText(text));
}

void TfrmConverting::SetSkin(const QPixmap& picture) {
    rzfrmshpConvertting->SetPicture(picture);
    ApplyShape();
}

void TfrmConverting::ApplyShape() {
    const QPixmap& skin = rzfrmshpConvertting->Picture();
    QRegion shape;
    if (skin.isNull()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(0, 0, kWidth, kHeight + 10), 10, 10);
        shape = QRegion(path.toFillPolygon().toPolygon());
    } else {
        shape = SkinOutline(skin);
    }
    // The status bar below the skin stays whole.
    shape += QRect(0, kSkinHeight, kWidth, kHeight - kSkinHeight);
    setMask(shape.intersected(QRect(0, 0, kWidth, kHeight)));
}

void TfrmConverting::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!Centred) {
        // Centred on the desktop when it first appears; after that it stays where the user put it.
        Centred = true;
        if (const QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
    }
    // The main window is disabled now: the keys (Escape for Stop) come here.
    activateWindow();
    FormShow();
}

void TfrmConverting::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ApplyShape();
}

void TfrmConverting::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

void TfrmConverting::ShowForFile() {
    ProgressBar1->SetPosition(0);
    show();
}

void TfrmConverting::ShowFileEnded(int index, const TFileResult& result) {
    if (result.Outcome != TFileOutcome::Done || !BatchProc) return;
    ProgressBar1->SetPosition(ProgressBar1->Max());
    pbTotal->SetMax(BatchProc->RowCount * 100);
    pbTotal->SetPosition(int64_t(index + 1) * 100);
    Estimate.Update(EstimateClock(), pbTotal->Position(), pbTotal->Max());
    lblBatchEstimate->setText(QString::fromStdString(Estimate.Text()));
}

void TfrmConverting::ShowFileName() {
    lblCurFileName->setText(
        QString::fromStdString(CommonLib ? CommonLib->ConvertParams.SourceFile : std::string()));
    static_cast<TElidedLabel*>(lblCurFileName)->FitHeightAround(kFileNamePlace);
}

void TfrmConverting::FormShow() {
    ShowFileName();
    lblPersent->setText(QStringLiteral("Current: 1, Total: ") +
                        QString::number(BatchProc ? BatchProc->RowCount : 0));
    lblPersent->adjustSize();
    ProgressBar1->SetMax(1);
    ProgressBar1->SetPosition(0);
    pbTotal->SetMax(1);
    pbTotal->SetPosition(0);
    Estimate.Reset();
    lblBatchEstimate->clear();
}

void TfrmConverting::actRefreshProgressExecute() {
    if (!BatchProc || !CommonLib) return;
    TProgressView view{ProgressBar1->Bar(), pbTotal->Bar(), lblPersent->text().toStdString()};
    const TProgressInput input{BatchProc->CurrentRow, BatchProc->RowCount, BatchProc->CutSecondsText,
                               CommonLib->ConvertParams.CodecArg, StatusText};
    RefreshProgress(view, BatchProc->OutputChunkCount, input);
    pbTotal->SetBar(view.Total);
    ProgressBar1->SetBar(view.Current);
    if (lblPersent->text().toStdString() != view.CountLine) {
        lblPersent->setText(QString::fromStdString(view.CountLine));
        lblPersent->adjustSize();
    }
    // The percent is the batch bar's own figure, so the text and the bar always agree.
    Estimate.Update(EstimateClock(), pbTotal->Position(), pbTotal->Max());
    lblBatchEstimate->setText(QString::fromStdString(Estimate.Text()));
}

std::function<void()> TfrmConverting::GiveBackMainWindow;

void TfrmConverting::StopBatch() {
    hide();
    if (GiveBackMainWindow) GiveBackMainWindow();
    if (BatchProc) BatchProc->RequestStop();
}

void TfrmConverting::btnStop1Click() {
    // The batch waits for the answer: the file asked about is the file the answer stops.
    const THeldBatch held;
    if (!AskYesNo("Are you sure you want to stop the work ? ")) return;
    StopBatch();
    if (CommonLib) {
        CommonLib->StopEncoder(CommonLib->ConvertParams.EncoderPath);
        CommonLib->StopEncoder(CommonLib->EncoderName);
    }
    ProgressBar1->SetPosition(0);
    pbTotal->SetMax(0);
    pbTotal->SetPosition(0);
    lblPersent->setText(QStringLiteral("Current: 1, Total: ..."));
    lblPersent->adjustSize();
    lblBatchEstimate->clear();
}

bool TfrmConverting::FormClose() {
    const THeldBatch held;
    if (!AskYesNo("Are you sure to stop processing ?")) return false;
    StopBatch();
    if (CommonLib) CommonLib->StopEncoder(CommonLib->ConvertParams.EncoderPath);
    return true;
}

void OnEncoderOutput(const std::string& chunk) {
    if (!frmConverting) return;
    frmConverting->SetStatusPanelText(chunk);
    frmConverting->ShowFileName();
    frmConverting->actRefreshProgress->trigger();
}

bool AskYesNo(const std::string& question) {
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle, QString::fromStdString(question),
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    return box.exec() == QMessageBox::Yes;
}
