// The batch without any window: fixed settings, a scripted runner and pauses that take no time.
#include "ConversionBatch.h"
#include "engine_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using namespace engine_test;

namespace {

// What the fake encoder does for a source file: its chunks, then its end; a hanging run ends only when
// the test ends it.
struct TFakeScript {
    // Chunks are passed to the batch's Chunk callback in order, before the end; for a hanging
    // script they are passed at once, still inside Start.
    std::vector<std::string> Chunks;
    // EndText and Message go to Ended as its two arguments; the expectations show them as "Failed:
    // <Message> (<EndText>)", and two empty texts give "Converted."
    std::string EndText, Message;
    // A hanging run keeps its callbacks in TFakeRuns::Hanging and never calls Ended itself; the
    // test or OnHang has to end it.
    bool Hang = false;
    // The line is recorded before this flag is checked, so a refused start still shows up in
    // TFakeRuns::Lines.
    bool Refuse = false;
};

// Shared by the fixture and every runner MakeRunner creates, so scripts and recorded lines outlive
// each short-lived runner.
struct TFakeRuns {
    // A name matches only when it follows a slash and is followed by a closing quote and a blank,
    // which is the quoted input path: "/a.avi\" " is found in Line("a.avi", "a.rm"), but the
    // output path ends the line with no blank after its quote. A file without a script gets the
    // default, no chunks and empty end texts, which the batch reports as converted.
    std::map<std::string, TFakeScript> Scripts; // by the file name the line ends with
    std::vector<std::string> Lines;
    // Callbacks of the latest hanging run, through which the test reports its end.
    TRunCallbacks Hanging;
    // Queued with zero delay, so it runs from the event loop after Start has returned, never
    // inside it.
    std::function<void()> OnHang;
};

class TFakeRunner : public TEncoderRunner {
  public:
    explicit TFakeRunner(TFakeRuns& runs) : Runs(runs) {}
    bool Start(const std::string& line, const std::string&, TRunCallbacks callbacks) override {
        Runs.Lines.push_back(line);
        TFakeScript script;
        for (const auto& [name, s] : Runs.Scripts)
            if (line.find("/" + name + "\" ") != std::string::npos) script = s;
        if (script.Refuse) return false;
        if (script.Hang) {
            Runs.Hanging = callbacks;
            for (const std::string& chunk : script.Chunks)
                callbacks.Chunk(chunk);
            // With Context as the receiver, a queued call is dropped if the runner is destroyed
            // before it fires.
            if (Runs.OnHang) QTimer::singleShot(0, &Context, Runs.OnHang);
            return true;
        }
        // Callbacks and script are captured by value because Start's locals are gone when the
        // timer fires; the batch sees this run's chunks and end only while WaitForEnd processes
        // events.
        QTimer::singleShot(0, &Context, [callbacks, script] {
            for (const std::string& chunk : script.Chunks)
                callbacks.Chunk(chunk);
            callbacks.Ended(script.EndText, script.Message);
        });
        return true;
    }

  private:
    TFakeRuns& Runs;
    // Used only as the receiver of this runner's queued calls.
    QObject Context;
};

class ConversionBatch : public ::testing::Test {
  protected:
    void SetUp() override {
        // App.Path ends with a slash, so this is a folder inside the app folder; Line and the log
        // add the "/" before the file name.
        Out = App.Path + "out";
        Batch.ExeFolder = App.Path;
        Batch.EncoderName = "evc";
        // Returns a copy of Settings as they are at the moment of the call, so a test that changes
        // Settings between two batches changes what the next file gets.
        Batch.ReadSettings = [this](const TBatchRow& row) {
            SettingsReadFor.push_back(row.Path);
            return Settings;
        };
        Batch.MakeRunner = [this] { return std::make_unique<TFakeRunner>(Runs); };
        // Records each pause the batch asks for and returns 0, so no time passes; the expectations
        // show 2000 then 3000 for each file started.
        Batch.PauseLength = [this](int ms) {
            Pauses.push_back(ms);
            return 0;
        };
        // No polling by default: the encoder counts as gone at once. One test replaces this to
        // count polls.
        Batch.EncoderStillRunning = [] { return false; };
        // Each signal is appended as text so a test can compare the whole order at once; OnStarted
        // lets a test act at the very moment a file starts.
        QObject::connect(&Batch, &TConversionBatch::FileStarted, [this](int i) {
            Signals.push_back("started " + std::to_string(i));
            if (OnStarted) OnStarted(i);
        });
        QObject::connect(&Batch, &TConversionBatch::OutputChunk,
                         [this](const std::string& chunk) { Signals.push_back("chunk " + chunk); });
        QObject::connect(&Batch, &TConversionBatch::FileEnded, [this](int i, const TFileResult& r) {
            Signals.push_back("ended " + std::to_string(i) + " " + OutcomeText(r));
        });
        QObject::connect(&Batch, &TConversionBatch::Finished, [this](const TBatchReport& report) {
            Signals.push_back("finished");
            Report = report;
        });
        // These values appear verbatim in Line: OutputType 0 gives "-vcodec rv20" and a ".rm"
        // name, Volume "200" gives "-vol 200", and AudioChannels "2 (Stereo)" gives "-ac 2".
        Settings.OutputType = 0;
        Settings.VideoBitrate = "768";
        Settings.VideoSize = "320x240";
        Settings.FrameRate = "25";
        Settings.Aspect = "4:3";
        Settings.AudioBitrate = "128";
        Settings.Volume = "200";
        Settings.AudioChannels = "2 (Stereo)";
        Settings.SampleRate = "44100";
        Settings.OutputFolder = Out;
    }

    TBatchRow Row(const std::string& name, const std::string& start = "00:00:00", const std::string& cut = "5") {
        return {App.Path + "clips/" + name, start, cut};
    }

    // The expected encoder line; the start is always 00:00:00, and only the cut length varies.
    std::string Line(const std::string& name, const std::string& output, const std::string& cut = "5") const {
        return App.Path + "evc -y -i \"" + App.Path + "clips/" + name +
               "\" -vcodec rv20 -b 768 -s 320x240 -r 25 -aspect 4:3 -ab 128 -vol 200 -ac 2 -ar 44100 -ss "
               "00:00:00 -t " + cut + " \"" + Out + "/" + output + "\"";
    }

    void RunToEnd(std::vector<TBatchRow> rows) {
        ASSERT_TRUE(Batch.Start(std::move(rows)));
        WaitForEnd();
    }

    // WaitForMoreEvents blocks until an event arrives, so the loop does not spin; the 30 s cap
    // turns a batch that never finishes into a failed assertion instead of a hung test.
    void WaitForEnd() {
        QElapsedTimer clock;
        clock.start();
        while (Batch.IsRunning() && clock.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ASSERT_FALSE(Batch.IsRunning());
    }

    // Declared first so it is destroyed last, after the batch that writes into its folder and log.
    TempAppFolder App;
    std::string Out;
    TConversionBatch Batch;
    TConversionSettings Settings;
    TFakeRuns Runs;
    std::vector<int> Pauses;
    std::vector<std::string> Signals, SettingsReadFor;
    std::function<void(int)> OnStarted;
    TBatchReport Report;
};

} // namespace

TEST_F(ConversionBatch, ConvertsFailsAndStopsWithItsSignalsLinesLogAndReport) {
    Runs.Scripts["b.avi"] = {{"evc: error: cannot read the input\n"}, "exit status 1", "cannot read the input"};
    Runs.Scripts["c.avi"] = {{"frame=1 q=1 size=1kB time=1.0 bitrate=1\r"}, "", "", true};
    // The stop comes while c's encoder runs; the runner then reports the end the stop brought about.
    Runs.OnHang = [this] {
        // The stop is requested before the end arrives, and the expectations then show the file as
        // "Stopped." instead of failed, although the end text is "signal 15".
        Batch.RequestStop();
        Runs.Hanging.Ended("signal 15", "");
    };
    RunToEnd({Row("a.avi"), Row("b.avi"), Row("c.avi", "00:00:00", "90"), Row("d.avi")});

    // d.avi never starts: the stop during c ends the batch with no "started 3".
    EXPECT_EQ(Signals, (std::vector<std::string>{
                           "started 0", "ended 0 Converted.", "started 1",
                           "chunk evc: error: cannot read the input\n",
                           "ended 1 Failed: cannot read the input (exit status 1)", "started 2",
                           "chunk frame=1 q=1 size=1kB time=1.0 bitrate=1\r", "ended 2 Stopped.", "finished"}));
    EXPECT_EQ(Runs.Lines, (std::vector<std::string>{Line("a.avi", "a.rm"), Line("b.avi", "b.rm"),
                                                    Line("c.avi", "c.rm", "90")}));
    // The settings were read once per file, when its turn came; never for the file not reached.
    EXPECT_EQ(SettingsReadFor.size(), 3u);
    const std::string out = Out + "/";
    EXPECT_EQ(LogMessages(App.Log()),
              (std::vector<std::string>{
                  "Output directory " + out, "parameter: " + Line("a.avi", "a.rm"), "Output directory " + out,
                  "parameter: " + Line("b.avi", "b.rm"),
                  "Encoder error. ->" + App.Path + "clips/b.avi (exit status 1): cannot read the input",
                  "Output directory " + out, "parameter: " + Line("c.avi", "c.rm", "90"),
                  "Encoder stopped. ->" + App.Path + "clips/c.avi"}));
    // Two pauses, 2000 and 3000, for each of the three files started, so six in all; d, never
    // reached, gets none.
    EXPECT_EQ(Pauses, (std::vector<int>{2000, 3000, 2000, 3000, 2000, 3000}));
    ASSERT_EQ(Report.Files.size(), 4u);
    const TFileOutcome outcomes[] = {TFileOutcome::Done, TFileOutcome::Failed, TFileOutcome::Stopped,
                                     TFileOutcome::NotReached};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(Report.Files[i].Outcome, outcomes[i]) << i;
    EXPECT_TRUE(Report.StopRequested);
    EXPECT_FALSE(Report.EndedByError);
    // Counts from the outcomes: a converted, b failed, and c stopped plus d not reached make 2 not
    // converted.
    EXPECT_EQ(BatchNotice(Report).Body, "1 file converted, 1 failed, 2 not converted.\nFailed:\nb.avi");
    // Nothing of the batch holds an output name afterwards: the names it never wrote are free again.
    EXPECT_FALSE(std::filesystem::exists(out + "c.rm"));
}

TEST_F(ConversionBatch, AStopBeforeTheFirstStartStartsNoEncoderAndReachesNoOtherFile) {
    // Stopping inside FileStarted of file 0 comes before any encoder line is made.
    OnStarted = [this](int) { Batch.RequestStop(); };
    RunToEnd({Row("a.avi"), Row("b.avi"), Row("c.avi")});
    EXPECT_TRUE(Runs.Lines.empty());
    EXPECT_EQ(Signals, (std::vector<std::string>{"started 0", "ended 0 Stopped.", "finished"}));
    // The two pauses of the first file still happen although no encoder is started.
    EXPECT_EQ(Pauses, (std::vector<int>{2000, 3000}));
    EXPECT_EQ(BatchNotice(Report).Summary, "Conversion stopped");
    EXPECT_EQ(BatchNotice(Report).Body, "0 files converted, 0 failed, 3 not converted.");
    // A second batch runs as the first should have.
    Signals.clear();
    // Cleared so the second batch is not stopped too; it shows that the earlier stop request does
    // not carry over.
    OnStarted = nullptr;
    RunToEnd({Row("a.avi")});
    EXPECT_EQ(Signals, (std::vector<std::string>{"started 0", "ended 0 Converted.", "finished"}));
}

TEST_F(ConversionBatch, WaitsForItsEncodersWithPollsAndTakesNoSecondStartMeanwhile) {
    int polls = 0;
    // True for the first three polls and false on the fourth; each true poll costs one 100 ms
    // pause, giving 2000, 3000, 100, 100, 100.
    Batch.EncoderStillRunning = [&] { return ++polls <= 3; };
    ASSERT_TRUE(Batch.Start({Row("a.avi")}));
    // Refused while the first batch runs, so only a.avi's line is started.
    EXPECT_FALSE(Batch.Start({Row("b.avi")}));
    WaitForEnd();
    EXPECT_EQ(Pauses, (std::vector<int>{2000, 3000, 100, 100, 100}));
    EXPECT_EQ(Runs.Lines.size(), 1u);
}

TEST_F(ConversionBatch, AnEncoderThatCannotStartOrAnOutputTypeWithoutALineIsAFailedFile) {
    Runs.Scripts["a.avi"].Refuse = true;
    // An output type for which no command line is made, so the runner is never asked and Refuse is
    // not reached in this run.
    Settings.OutputType = 7;
    RunToEnd({Row("a.avi")});
    // No line: nothing to start and no start error; the file is failed with its reason.
    EXPECT_EQ(LogMessages(App.Log()),
              (std::vector<std::string>{"Output directory " + Out + "/", "Create convert parameter failure.",
                                        "parameter: "}));
    // Index 1, because entry 0 is "started 0".
    EXPECT_EQ(Signals[1], "ended 0 Failed: no encoder command line could be made for it");

    // Settings are read again when the file's turn comes, so this type now makes a line and the
    // refusing runner is reached.
    Settings.OutputType = 0;
    Signals.clear();
    RunToEnd({Row("a.avi")});
    EXPECT_EQ(LogMessages(App.Log()).back(), "Encoder start error. ->" + App.Path + "clips/a.avi");
    EXPECT_EQ(Signals[1], "ended 0 Failed: the encoder could not be started");
}

TEST_F(ConversionBatch, AnEmptyListEndsAtOnceWithAnEmptyReport) {
    // No file means no FileStarted, no pause and no "Output directory" entry, so the log stays
    // empty.
    RunToEnd({});
    EXPECT_EQ(Signals, std::vector<std::string>{"finished"});
    EXPECT_TRUE(Report.Files.empty());
    EXPECT_EQ(App.Log(), "");
}

// The platform's captured process as the runner: a batch without windows ends its own encoder on a stop.
TEST_F(ConversionBatch, WithTheRealRunnerAStopEndsTheEncoderItStarted) {
    // A name of its own, which the final IsProcessRunning check looks for.
    Batch.EncoderName = UniqueProcessName("vtbatch");
    InstallStub(App.Path, Batch.EncoderName);
    // With both hooks cleared, the batch uses the platform's captured process and its own check
    // for a running encoder.
    Batch.MakeRunner = nullptr;
    Batch.EncoderStillRunning = nullptr;
    ::setenv("ENGINE_STUB_SCRIPT", "on-term progress:600 hang", 1);
    bool asked = false;
    // Only the first chunk triggers the stop; later chunks from the same encoder are ignored.
    QObject::connect(&Batch, &TConversionBatch::OutputChunk, [&](const std::string&) {
        if (asked) return;
        asked = true;
        Batch.RequestStop();
        Batch.EndEncoder();
    });
    RunToEnd({Row("a.avi"), Row("b.avi")});
    ::unsetenv("ENGINE_STUB_SCRIPT");
    EXPECT_TRUE(asked);
    ASSERT_EQ(Report.Files.size(), 2u);
    EXPECT_EQ(Report.Files[0].Outcome, TFileOutcome::Stopped);
    EXPECT_EQ(Report.Files[1].Outcome, TFileOutcome::NotReached);
    EXPECT_EQ(LogMessages(App.Log()).back(), "Encoder stopped. ->" + App.Path + "clips/a.avi");
    // Once the batch has finished, no process with the encoder's name is left running.
    EXPECT_EQ(TSysFunc().IsProcessRunning(Batch.EncoderName), 0u);
}
