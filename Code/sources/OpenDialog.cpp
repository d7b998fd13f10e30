/*
 * Wraps QFileDialog for picking several existing source files. Execute builds a fresh modal dialog
 * from Title, InitialDir and Filter on each call and fills Files, and FileName, from the pick.
 * ShowOpenFilesDialog sets the start folder, runs the dialog and optionally drops repeated paths.
 */
#include "OpenDialog.h"

#include "ComboFit.h"
#include "Unit_CommonLib.h"

#include <QFileDialog>

// Each entry pairs a caption with its patterns. The first entry lists the same fifteen extensions
// that HasAcceptedExtension accepts.
const char* const SourceFileFilter =
    "Supported Files (*.3gp *.mp4 *.m4v *.mpeg *.3g2 *.mpg *.avi *.asf *.mov *.wmv *.flv *.swf *.rm *.rmvb "
    "*.vob);;"
    "3GP, 3G2 Files (*.3gp,*.3g2) (*.3gp);;"
    "AVI Files (*.avi) (*.avi);;"
    "ASF Files (*.asf) (*.asf);;"
    "MOV Files (*.mov) (*.mov);;"
    "FLV ,SWF Flash Video (*.flv,swf) (*.flv *.swf);;"
    "MP4 File (*.mp4,*.m4v) (*.mp4 *.m4v);;"
    "MPEG Files (*.mpeg,*.mpg) (*.mpeg *.mpg);;"
    "RM, RMVB (*.rm,*.rmvb) (*.rm *.rmvb);;"
    "VOB Video Files (*.vob) (*.vob);;"
    "WMV Video Files (*.wmv) (*.wmv)";

TOpenDialog::TOpenDialog(QWidget* owner) : QObject(owner), Owner(owner) {}

bool TOpenDialog::Execute() {
    QFileDialog dialog(Owner, QString::fromStdString(Title), QString::fromStdString(InitialDir));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setSizeGripEnabled(true);
    // The captions carry their own pattern text; the dialog adds none.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    // SkipEmptyParts keeps a trailing or doubled ";;" from adding an empty filter; an empty Filter
    // gives the dialog no filters at all.
    dialog.setNameFilters(QString::fromStdString(Filter).split(QStringLiteral(";;"), Qt::SkipEmptyParts));
    // Extensions are accepted in any letter case, so the dialog lists A.AVI beside a.avi.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    FitFileDialogColumns(dialog);
    // A cancel empties Files but leaves FileName as it was, so callers must go by the return
    // value, not by FileName.
    if (dialog.exec() != QDialog::Accepted) {
        Files.clear();
        return false;
    }
    Files.clear();
    for (const QString& file : dialog.selectedFiles())
        Files.push_back(file.toStdString());
    // Only the first selected file is kept here; the rest are only in Files.
    if (!Files.empty()) FileName = Files.front();
    return true;
}

TStringList TCommonLib::ShowOpenFilesDialog(TOpenDialog& dialog, bool removeRepeats,
                                            const std::string& folder) {
    dialog.InitialDir = folder;
    // A cancelled dialog gives an empty list, so an empty result means nothing to add.
    if (!dialog.Execute()) return {};
    return removeRepeats ? RemoveDuplicatePaths(dialog.Files) : dialog.Files;
}
