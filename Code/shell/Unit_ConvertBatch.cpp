// Main window handlers of the conversion batch.
#include "Unit_Convert.h"

#include "RzBmpButton.h"
#include "UnitCustomProc.h"
#include "Unit_CommonLib.h"
#include "Unit_Converting.h"
#include "Unit_Option.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

void TFrmMainForm::btnConvertClick() {
    // A stopped batch may still be finishing its waits: Convert is unavailable until it has ended.
    if (CustomProc->BatchRunning) return;
    // Files still being added belong to the batch asked for; a second click meanwhile starts nothing more.
    static bool waiting = false;
    if (waiting) return;
    waiting = true;
    const bool added = CommonLib->WaitForSourceFiles(dxTreeSourceFileInfo);
    waiting = false;
    if (!added) return;
    CustomProc->CurrentRow = 0;
    CustomProc->ConvertAll(dxTreeSourceFileInfo);
}

void TFrmMainForm::SetConvertAvailable(bool available) {
    btnConvert->setEnabled(available);
}

int TFrmMainForm::OutputTypeIndex() const {
    return cbbOutputFiletype->currentIndex();
}

std::string TFrmMainForm::OutputFolderText() const {
    return edtOutputFolder->text().toStdString();
}

bool TFrmMainForm::ShowOutputFolderWhenDone() const {
    return chkShowOutputDirectory->isChecked();
}

bool TFrmMainForm::ShutdownWhenDone() const {
    return chkShutdown->isChecked();
}

TSourceRows* TFrmMainForm::SourceList() {
    return dxTreeSourceFileInfo;
}

void TFrmMainForm::ReadOptionTexts(TConversionSettings& settings) const {
    EnsureOptionForm()->ReadOptionTexts(settings);
}

void TFrmMainForm::PrepareProgressWindow() {
    if (!frmConverting) new TfrmConverting;
}

void TFrmMainForm::ShowFileStarted() {
    PrepareProgressWindow();
    frmConverting->ShowForFile();
    setEnabled(false);
}

void TFrmMainForm::ShowEncoderOutput(const std::string& chunk) {
    OnEncoderOutput(chunk);
}

void TFrmMainForm::ShowFileEnded(int index, const TFileResult& result) {
    if (frmConverting) frmConverting->ShowFileEnded(index, result);
}

void TFrmMainForm::RestoreBatchWindows() {
    if (frmConverting) frmConverting->hide();
    setEnabled(true);
}

TBatchWindows* BatchWindows() {
    return MainForm();
}

void TFrmMainForm::tmrClearMemoryTimer() {
    if (CommonLib) CommonLib->TrimWorkingSet();
}
