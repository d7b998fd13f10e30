// The main window to a screen reader: every control named after its caption, the window a frame, the
// regions panels.
#include "Unit_Convert.h"

#include "AccessibleNames.h"
#include "RzBmpButton.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

void TFrmMainForm::NameControls() {
    NameAfterCaption(lblOutputFileTypeName, cbbOutputFiletype);
    NameAfterCaption(lblProfileSettings, cbbProfile);
    NameAfterCaption(lblOutputFolderInfo, edtOutputFolder);
    // Controls without a caption beside them are named by what they show.
    // A region that holds the video, not a window's frame (a framed panel reads as one by default).
    SetAccessibleRole(pnlMediaView, QAccessible::Pane);
    pnlMediaView->setAccessibleName(QStringLiteral("Preview"));
    pbPlayState->setAccessibleName(QStringLiteral("Playback progress"));
    dxTreeSourceFileInfo->setAccessibleName(QStringLiteral("Source files"));
    // The picture reads "Add Files"; the button's own text stays what the rest of the program knows it by.
    btnOpenFile->setAccessibleName(QStringLiteral("Add Files"));
    // The pictures of the preview say what they are.
    imgLOGO->setAccessibleName(QStringLiteral("Vantorel logo: no video is playing"));
    imgPlay->setAccessibleName(QStringLiteral("Player controls"));
}
