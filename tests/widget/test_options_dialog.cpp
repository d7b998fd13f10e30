// The Options dialog: its layout, opening from the main window, OK, Cancel, Escape and the close box.
#include "SettingsTestSupport.h"

#include "RzBmpButton.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>

TEST_F(SettingsTest, OptionsDialogLayout) {
    EXPECT_EQ(Options->windowTitle(), "Options");
    // Size and geometries are exact pixel values; moving any widget in the dialog means updating
    // these numbers.
    EXPECT_EQ(Options->size(), QSize(476, 260));
    EXPECT_FALSE(Options->isModal());
    // Being the default button is what lets Return act as OK in
    // OkKeepsTheChoicesAndRefillsTheMainWindowsProfiles.
    EXPECT_TRUE(Options->btnApply->isDefault());
    EXPECT_TRUE(Options->cbbCustomProfile->isEditable());
    struct Place {
        const QWidget* widget;
        QRect geometry;
    };
    const Place places[] = {
        {Options->cbbCustomProfile, {112, 24, 185, 21}}, {Options->btnAdd, {304, 22, 49, 24}},
        {Options->btnSave, {356, 22, 49, 24}},           {Options->btnDel, {408, 22, 49, 24}},
        {Options->grpAdvOptions, {12, 48, 449, 153}},    {Options->cbbVideoSize, {100, 19, 117, 21}},
        {Options->cbbFramerate, {100, 83, 116, 21}},     {Options->cbbAudioChannels, {323, 114, 117, 21}},
        {Options->btnApply, {296, 216, 73, 25}},         {Options->btnCancel, {384, 216, 73, 25}},
    };
    for (const Place& p : places)
        EXPECT_EQ(p.widget->geometry(), p.geometry) << p.widget->metaObject()->className();
    struct Text {
        const QWidget* widget;
        const char* text;
    };
    const Text texts[] = {
        {Options->lblCustomProfile, "Custom Profile:"},
        {Options->btnAdd, "Add"},
        {Options->btnSave, "Save"},
        {Options->btnDel, "Delete"},
        {Options->lblVideoSize, "Video Size:"},
        {Options->lblVideoBitrate, "Video Bitrate(kbps):"},
        {Options->lblFrameRate, "Frame Rate(fps):"},
        {Options->lblAspectRatio, "Aspect Ratio:"},
        {Options->lblAudioBitrate, "Audio Bitrate(kbps):"},
        {Options->lblSample, "Audio Sample(khz):"},
        {Options->lblVolume, "Audio Volume(%):"},
        {Options->lblChannels, "Audio Channels:"},
        {Options->btnApply, "OK"},
        {Options->btnCancel, "Cancel"},
    };
    // Every entry must be a QLabel or a QPushButton: the text is read through whichever of the two
    // casts succeeds.
    for (const Text& t : texts) {
        const auto* label = qobject_cast<const QLabel*>(t.widget);
        const auto* button = qobject_cast<const QPushButton*>(t.widget);
        EXPECT_EQ((label ? label->text() : button->text()).toStdString(), t.text);
    }
    EXPECT_EQ(Options->grpAdvOptions->title(), "Advanced Options");
}

TEST_F(SettingsTest, EveryItemOfTheOptionListsReadsWholeInItsClosedBox) {
    StartUp();
    Options->show();
    for (QComboBox* list : {Options->cbbVideoSize, Options->cbbVideoBitrate, Options->cbbFramerate,
                            Options->cbbAspectratio, Options->cbbAudioBitrate, Options->cbbAudioSample,
                            Options->cbbAudioVolumeGain, Options->cbbAudioChannels}) {
        // At least two items, so that the width loop and the check on the last item test a real
        // list.
        ASSERT_GT(list->count(), 1);
        QStyleOptionComboBox option;
        // The option is filled from the combo box's own state, so subControlRect returns the edit
        // field width for this style and this box's size.
        option.initFrom(list);
        // The label is drawn a pixel in from each side of the edit field.
        const int room =
            list->style()
                ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list)
                .width() -
            2;
        for (int i = 0; i < list->count(); ++i)
            EXPECT_LE(list->fontMetrics().horizontalAdvance(list->itemText(i)), room)
                << list->itemText(i).toStdString();
        // Condensed, never smaller; the opened list keeps the dialog's own letters.
        EXPECT_EQ(list->font().pixelSize(), Options->font().pixelSize());
        const QFontMetrics dialog(Options->grpAdvOptions->font());
        const QString last = list->itemText(list->count() - 1);
        EXPECT_EQ(list->view()->fontMetrics().horizontalAdvance(last), dialog.horizontalAdvance(last));
    }
    // A list whose items fit keeps the dialog's letters closed too.
    EXPECT_EQ(Options->cbbVideoSize->fontMetrics().horizontalAdvance("160x112"),
              QFontMetrics(Options->grpAdvOptions->font()).horizontalAdvance("160x112"));
}

TEST_F(SettingsTest, TheOptionsButtonShowsTheDialogAndAgainOnlyBringsItToTheFront) {
    StartUp();
    Main->show();
    QTest::mouseClick(Main->btnOptions, Qt::LeftButton);
    ASSERT_TRUE(Options->isVisible());
    EXPECT_TRUE(Main->isEnabled());
    // The snapshot from the first click must survive the second one; otherwise Cancel would
    // restore the framerate picked after opening instead of the "25" the dialog opened with.
    const auto snapshot = Options->OptionsSnapshot;
    UserPicks(Options->cbbFramerate, 0);
    QTest::mouseClick(Main->btnOptions, Qt::LeftButton);
    EXPECT_TRUE(Options->isVisible());
    EXPECT_EQ(Options->OptionsSnapshot, snapshot);
    Options->btnCancelClick();
    EXPECT_EQ(Options->cbbFramerate->currentText(), "25");
    EXPECT_FALSE(Options->isVisible());
}

TEST_F(SettingsTest, CancelRestoresAllNineSelectionsButKeepsStoredProfiles) {
    WriteConfig("UserProfileInfo.ini", "\r\n[Tiny]\r\nTiny=0|0|0|0|0|0\r\n");
    StartUp();
    Options->show();
    // Nine indexes in the order of the combos array below: the eight option lists, then the custom
    // profile box, whose -1 means no profile is selected at opening.
    const std::array<int, 9> atOpening{1, 2, 4, 0, 5, 2, 8, 1, -1};
    EXPECT_EQ(Options->OptionsSnapshot, atOpening);

    UserPicks(Options->cbbCustomProfile, 0);
    UserPicks(Options->cbbAspectratio, 1);
    UserPicks(Options->cbbAudioVolumeGain, 0);
    // The input dialog is accepted with its text untouched, so the profile is stored under the
    // name the file below shows, UserProfileInfo1.
    ModalAnswerer<QInputDialog> answer([](QInputDialog* box) { box->accept(); });
    Options->btnAddClick();
    // Choosing a quality on the main window while the dialog is open changes its lists at once.
    UserPicks(Main->cbbProfile, 4);
    // Main profile index 4 sets the framerate to "30" immediately, a change Cancel must also undo.
    EXPECT_EQ(Options->cbbFramerate->currentText(), "30");

    // Escape acts as Cancel: all nine boxes go back to atOpening, including the change made from
    // the main window.
    QTest::keyClick(Options.get(), Qt::Key_Escape);
    EXPECT_FALSE(Options->isVisible());
    const std::array<QComboBox*, 9> combos{
        Options->cbbVideoSize,       Options->cbbVideoBitrate,  Options->cbbFramerate,
        Options->cbbAspectratio,     Options->cbbAudioBitrate,  Options->cbbAudioSample,
        Options->cbbAudioVolumeGain, Options->cbbAudioChannels, Options->cbbCustomProfile};
    for (size_t i = 0; i < combos.size(); ++i)
        EXPECT_EQ(combos[i]->currentIndex(), atOpening[i]) << i;
    // Cancel restores selections only; the profile written by Add stays in the file.
    EXPECT_EQ(ReadConfig("UserProfileInfo.ini"),
              "\r\n[Tiny]\r\nTiny=0|0|0|0|0|0\r\n\r\n[UserProfileInfo1]\r\nUserProfileInfo1=0|0|0|0|0|0\r\n");
    // The main window learns of the new profile only through OK.
    EXPECT_EQ(Main->cbbProfile->count(), 6);
}

TEST_F(SettingsTest, OkKeepsTheChoicesAndRefillsTheMainWindowsProfiles) {
    StartUp();
    UserPicks(Main->cbbProfile, 0);
    Options->show();
    // Indexes 6 and 8 are the ones read back below as "30" and "224".
    UserPicks(Options->cbbFramerate, 6);
    UserPicks(Options->cbbAudioBitrate, 8);
    ModalAnswerer<QInputDialog> answer([](QInputDialog* box) {
        box->setTextValue(QStringLiteral("Mine"));
        box->accept();
    });
    Options->btnAddClick();
    // Return presses btnApply, the default button, which is OK.
    QTest::keyClick(Options.get(), Qt::Key_Return);
    EXPECT_FALSE(Options->isVisible());
    EXPECT_EQ(Options->cbbFramerate->currentText(), "30");
    EXPECT_EQ(Options->cbbAudioBitrate->currentText(), "224");
    // The refilled list is five built-in entries plus Mine, which is appended last, and the main
    // window keeps its chosen "Normal Quality".
    EXPECT_EQ(Items(Main->cbbProfile).back(), "Mine");
    EXPECT_EQ(Main->cbbProfile->count(), 6);
    EXPECT_EQ(Main->cbbProfile->currentText(), "Normal Quality");
    // The profile stays chosen in the dialog and is applied again before a conversion.
    UserPicks(Options->cbbFramerate, 0);
    // Reapplying the stored profile Mine overrides the framerate picked at index 0 and puts it
    // back to "30".
    CustomProc->ApplyUserProfile();
    EXPECT_EQ(Options->cbbFramerate->currentText(), "30");
}

TEST_F(SettingsTest, TheCloseBoxHidesWithoutRestoring) {
    StartUp();
    Options->show();
    UserPicks(Options->cbbFramerate, 0);
    // Closing hides the dialog without restoring: the framerate stays at item 0, "14.985", and
    // with nothing accepted the main list keeps its five entries.
    Options->close();
    EXPECT_FALSE(Options->isVisible());
    EXPECT_EQ(Options->cbbFramerate->currentText(), "14.985");
    EXPECT_EQ(Main->cbbProfile->count(), 5);
}

TEST_F(SettingsTest, OpeningShowsTheProfileChosenOnTheMainWindowAndAppliesNothing) {
    WriteConfig("UserProfileInfo.ini", "\r\n[A]\r\nA=0|0|0|0|0|0\r\n\r\n[B]\r\nB=2|2|2|2|0|0\r\n");
    StartUp();
    // Five built-in entries come first, so the file's A sits at 5 and B at 6; in the dialog's own
    // list B is at index 1, after A.
    Main->cbbProfile->setCurrentIndex(
        6); // chosen without applying, as after a start-up that skipped its preset
    Options->show();
    EXPECT_EQ(Options->cbbCustomProfile->currentText(), "B");
    EXPECT_EQ(Options->cbbCustomProfile->currentIndex(), 1);
    // Opening only shows B's name: the option lists keep the values they had at start-up instead
    // of taking B's.
    EXPECT_EQ(ProfileChoices(), StartUpChoices);
    Options->hide();

    // A name still in the box is kept on the next opening, though no longer selected.
    Main->cbbProfile->setCurrentIndex(5);
    Options->show();
    EXPECT_EQ(Options->cbbCustomProfile->currentText(), "B");
    // Here the main window points at A, yet the editable box still reads B while its index is -1.
    EXPECT_EQ(Options->cbbCustomProfile->currentIndex(), -1);
}
