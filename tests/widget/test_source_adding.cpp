// Adding many files: the window keeps answering, and rows, boxes, Clear and Convert keep their order.
#include "SourceFixtures.h"
#include "SourceListStore.h"
#include "batch_wait.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

using namespace fixtures;

namespace {

const char* const ReadingError = "Files reading error! Please check your files.";

// Ticks in the event loop while it lives. A freeze of the window's thread shows as many rows arriving
// between two ticks, whatever the machine's load: rows are counted, not milliseconds.
class TickWatch {
  public:
    TickWatch() {
        Timer.setInterval(10);
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            CountRows();
            if (OnTick) OnTick();
        });
        Timer.start();
    }
    // The row count to watch; the rows already there when it is set are not counted.
    void Watch(std::function<int()> rows) {
        Rows = std::move(rows);
        LastRows = Rows();
    }
    // The most rows that came between two ticks, those since the last tick included.
    int MostRowsBetweenTicks() {
        CountRows();
        return MostRows;
    }
    std::function<void()> OnTick;

  private:
    void CountRows() {
        if (!Rows) return;
        const int rows = Rows();
        MostRows = std::max(MostRows, rows - LastRows);
        LastRows = rows;
    }
    int MostRows = 0;
    std::function<int()> Rows;
    int LastRows = 0;
    QTimer Timer;
};

struct Expected {
    std::string Path, Size, Duration;
};

class SourceAddingTest : public SourceWindowTest {
  protected:
    // `count` copies of a few clips of different lengths; what each row must read.
    std::vector<Expected> ManyClips(const std::string& prefix, int count) {
        const struct {
            const char* name;
            double seconds;
            const char* video;
            const char* audio;
        } bases[] = {{"many-a.mp4", 3.5, "mpeg4", "aac"},
                     {"many-b.wmv", 5.5, "wmv2", "wmav2"},
                     {"many-c.mpg", 2.5, "mpeg2video", "mp2"},
                     {"many-d.flv", 11.5, "flv1", "mp3"}};
        std::vector<Expected> clips;
        for (int i = 0; i < count; ++i) {
            const auto& base = bases[i % 4];
            // Big enough a picture, and kinds slow enough to read, that probing every file on the window's
            // thread shows as a freeze.
            const QString length = QString::number(base.seconds);
            const std::string source = Generated(
                base.name, {"-f", "lavfi", "-i", "testsrc=s=320x240:r=25:d=" + length, "-f", "lavfi", "-i",
                            "sine=d=" + length, "-c:v", base.video, "-c:a", base.audio, "-shortest"});
            const std::string name = prefix + std::to_string(i) + base.name;
            const std::string path = CopyAs(source, name);
            clips.push_back({path, CommonLib->SizeToText(CommonLib->GetFileSizeBytes(path)),
                             CommonLib->SecondsToTimeText(int64_t(base.seconds))});
        }
        return clips;
    }

    static TStringList PathsOf(const std::vector<Expected>& clips) {
        TStringList paths;
        for (const Expected& clip : clips)
            paths.push_back(clip.Path);
        return paths;
    }

    void ExpectRows(const std::vector<Expected>& clips) {
        ASSERT_EQ(List->RowCount(), int(clips.size()));
        for (int i = 0; i < List->RowCount(); ++i) {
            const Expected& e = clips[size_t(i)];
            const std::vector<std::string> cells = {"True",     e.Path,     e.Size,    e.Duration,
                                                    "00:00:00", e.Duration, e.Duration};
            for (int column = 0; column < TSourceTreeList::ColumnCount; ++column)
                ASSERT_EQ(CellOf(i, column), cells[size_t(column)]) << "row " << i << " column " << column;
        }
    }
};

} // namespace

TEST_F(SourceAddingTest, HundredsOfFilesKeepTheWindowAnsweringAndEndInOrder) {
    const std::vector<Expected> clips = ManyClips("m", 420);
    TStringList paths = PathsOf(clips);
    // Two unreadable files among them, one repeat and one file of another kind.
    const std::string broken1 = WriteFile("broken-1.avi", "not a video\n");
    const std::string broken2 = WriteFile("broken-2.mp4", "");
    paths.insert(paths.begin() + 400, broken1);
    paths.insert(paths.begin() + 410, broken2);
    paths.insert(paths.begin() + 405, clips[10].Path);
    paths.push_back(WriteFile("notes.txt", "x"));
    Form->show();

    // Each box must come after the rows of the files before it and before those of the files after it.
    std::vector<int> rowsAtBox;
    ModalAnswerer<QMessageBox> boxes([&](QMessageBox*) { rowsAtBox.push_back(List->RowCount()); });
    // Rows are only ever seen complete.
    int incomplete = 0;
    TickWatch ticks;
    ticks.Watch([&] { return List->RowCount(); });
    ticks.OnTick = [&] {
        for (int i = 0; i < List->RowCount(); ++i)
            if (CellOf(i, TSourceTreeList::colCutTime).empty()) ++incomplete;
    };
    CommonLib->AddSourceFiles(List, paths);

    // Probed on the window's thread, the first 400 rows would all come between two ticks. Probed on the
    // adder's thread they come in runs whose length is only what that thread probed while the window's
    // waited for a processor: 137 on a machine running other tests, so no tighter bound is the code's own.
    EXPECT_LT(ticks.MostRowsBetweenTicks(), 400);
    EXPECT_EQ(incomplete, 0);
    ExpectRows(clips);
    EXPECT_EQ(boxes.Seen.Texts(), std::vector<std::string>(2, ReadingError));
    EXPECT_EQ(rowsAtBox, (std::vector<int>{400, 409}));
}

TEST_F(SourceAddingTest, FilesAddedDuringAnAdditionComeAfterItAndClearForgetsWhatIsLeft) {
    const std::vector<Expected> first = ManyClips("first", 60);
    const std::vector<Expected> second = ManyClips("second", 5);
    {
        TickWatch ticks;
        bool dropped = false;
        ticks.OnTick = [&] {
            if (dropped || List->RowCount() < 3) return;
            dropped = true;
            // Like a drop on the window while the first files are still probed: it returns at once.
            Form->FormDropFiles(PathsOf(second));
            EXPECT_LT(List->RowCount(), 60);
        };
        CommonLib->AddSourceFiles(List, PathsOf(first));
        EXPECT_TRUE(dropped);
    }
    std::vector<Expected> all = first;
    all.insert(all.end(), second.begin(), second.end());
    ExpectRows(all);

    List->clear();
    TickWatch ticks;
    int clearedAt = -1;
    ticks.OnTick = [&] {
        if (clearedAt >= 0 || List->RowCount() < 3) return;
        clearedAt = List->RowCount();
        Form->btnClearFileClick();
    };
    CommonLib->AddSourceFiles(List, PathsOf(first));
    EXPECT_GE(clearedAt, 3);
    EXPECT_EQ(List->RowCount(), 0);
    // The list still takes files afterwards.
    CommonLib->AddSourceFiles(List, {first[0].Path});
    EXPECT_EQ(List->RowCount(), 1);
}

TEST_F(SourceAddingTest, ConvertDuringAnAdditionWaitsForTheFilesAndConvertsEachOnce) {
    const std::vector<Expected> clips = ManyClips("conv", 40);
    // No encoder lies in the test's application folder: each start fails at once and says so in the log.
    CommonLib->EncoderName = "no-such-encoder-" + std::to_string(::getpid());
    CustomProc->PauseLength = [](int) { return 0; };
    Form->chkShowOutputDirectory->setChecked(false);
    Form->edtOutputFolder->setText(AppFolder.filePath(QStringLiteral("out")));

    TickWatch ticks;
    int clicks = 0, rowsAtClick = -1;
    bool converted = false;
    ticks.OnTick = [&] {
        if (clicks >= 2 || List->RowCount() < 3) return;
        if (clicks++ == 0) rowsAtClick = List->RowCount();
        Form->btnConvertClick();
        converted = true;
    };
    CommonLib->AddSourceFiles(List, PathsOf(clips));
    EXPECT_TRUE(engine_test::WaitForBatchEnd());
    CustomProc->PauseLength = nullptr;

    ASSERT_TRUE(converted);
    EXPECT_LT(rowsAtClick, 40);
    ExpectRows(clips);
    int parameterLines = 0;
    for (size_t at = 0; (at = Log().find("|parameter: ", at)) != std::string::npos; ++at)
        ++parameterLines;
    EXPECT_EQ(parameterLines, 40);
}

// Files given on the command line ("Open With"): the good ones are added, and those left out are named
// with their reasons in one message, not a box each (nor nothing for a kind we do not convert).
TEST_F(SourceAddingTest, FilesGivenOnTheCommandLineThatCannotBeAddedAreNamedInOneMessage) {
    const std::vector<Expected> clips = ManyClips("startup-", 1);
    const std::string missing = WriteFile("missing-base.mp4", "") + "-gone-";
    const std::string notes = WriteFile("notes.txt", "x");
    const std::string broken = WriteFile("broken.avi", "not a video\n");
    TStringList paths;
    for (int i = 0; i < 5; ++i)
        paths.push_back(missing + std::to_string(i) + ".mp4");
    paths.push_back(notes);
    paths.push_back(clips[0].Path);
    paths.push_back(broken);
    paths.push_back("");
    paths.push_back("relative.mp4");
    Form->show();
    ModalAnswerer<QMessageBox> boxes(std::vector<QMessageBox::StandardButton>{QMessageBox::Ok});
    CommonLib->AddStartupFiles(List, paths);
    ExpectRows(clips);
    std::string expected = "These files were not added to the list:";
    for (int i = 0; i < 5; ++i)
        expected += "\n" + missing + std::to_string(i) + ".mp4 (no such file)";
    expected += "\n" + notes + " (not a kind of file Vantorel converts (.txt))";
    expected += "\n\"\" (an empty name, which names no file)";
    expected += "\nrelative.mp4 (a relative name, and the current folder cannot be named)";
    expected += "\n" + broken + " (cannot be read as a video, or lasts less than a second)";
    EXPECT_EQ(boxes.Seen.Texts(), std::vector<std::string>{expected});
}

TEST_F(SourceAddingTest, AFileWhoseNameIsNotUtf8IsAddedAndKeptByteForByte) {
    // "café" as Latin-1 writes it: the é is one byte that begins no UTF-8 character.
    const std::string clip = ManyClips("latin-", 1)[0].Path;
    const std::string path = clip.substr(0, clip.rfind('/') + 1) + "caf\xe9 clip.mp4";
    std::ofstream(path, std::ios::binary) << ReadAll(clip);
    // The media folder is removed by names read as text, which this name is not.
    const std::unique_ptr<const std::string, void (*)(const std::string*)> removal(
        &path, [](const std::string* file) { std::filesystem::remove(*file); });
    Form->show();
    ModalAnswerer<QMessageBox> boxes;
    CommonLib->AddStartupFiles(List, {path});
    EXPECT_TRUE(boxes.Seen.Texts().empty());
    ASSERT_EQ(List->RowCount(), 1);
    EXPECT_EQ(TSourceTreeList::Cell(List->topLevelItem(0), TSourceTreeList::colFileName), path);
    EXPECT_EQ(LastRowOf(*List, path), 0);
    // Given again, it is the same file and not added twice.
    CommonLib->AddStartupFiles(List, {path});
    EXPECT_EQ(List->RowCount(), 1);

    // The saved list holds the byte as the command line's report writes it, and gives it back.
    TSavedList saved;
    saved.Rows.push_back({List->RowValues(0).Cells, QString(), QString()});
    const QByteArray bytes = SourceListBytes(saved);
    EXPECT_TRUE(bytes.contains("caf\\udce9 clip.mp4")) << bytes.toStdString();
    const TSavedListRead read = ParseSourceList(bytes);
    ASSERT_TRUE(read.List) << read.Problem;
    const TRestoredRow restored = CheckRestoredRow(read.List->Rows.at(0));
    ASSERT_TRUE(restored.Row) << restored.Reason.toStdString();
    EXPECT_EQ(TextToPath(restored.Row->Cells[TSourceTreeList::colFileName]), path);
}

TEST(DroppedFiles, ANameKeepsTheBytesTheFileManagerEncoded) {
    const struct {
        const char* url;
        std::string path;
    } cases[] = {
        {"file:///v/a%20b.mp4", "/v/a b.mp4"},
        {"file:///v/caf%C3%A9.mp4", "/v/caf\xc3\xa9.mp4"},
        {"file:///v/caf%E9.mp4", "/v/caf\xe9.mp4"},
        {"file:///v/100%25.mp4", "/v/100%.mp4"},
    };
    for (const auto& c : cases) {
        QMimeData data;
        data.setUrls({QUrl::fromEncoded(c.url), QUrl(QStringLiteral("https://example.invalid/x.mp4"))});
        const QStringList files = LocalFilesOfDrop(&data);
        ASSERT_EQ(files.size(), 1) << c.url;
        EXPECT_EQ(TextToPath(files[0]), c.path) << c.url;
    }
}
