#include "ConsoleBatch.h"

#include "AcceptedFiles.h"
#include "AdvanceSystem.h"
#include "BatchEstimate.h"
#include "CommandLine.h"
#include "ConsoleReport.h"
#include "ConversionBatch.h"
#include "DataFolders.h"
#include "IniFiles32.h"
#include "MediaProbe.h"
#include "OptionChoice.h"
#include "Platform.h"
#include "ProgramArguments.h"
#include "ProgressRefresh.h"
#include "SourceRows.h"
#include "Unit_AppFunc.h"
#include "Unit_ConfigInfo.h"
#include "Unit_Convert.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kUsageError = 2;
constexpr int kFailed = 1;
// How long an encoder asked to stop may take to tidy up before it is ended by force.
constexpr int kForceEndMs = 10000;
const std::string RelativeToUnknownFolder = "is a relative name, and the current folder cannot be named (too "
                                            "long a path, or removed); give a full path";
const std::string EmptyName = "is an empty name, which names no file";

void PrintLine(std::FILE* stream, const std::string& line) {
    std::fputs((line + "\n").c_str(), stream);
    std::fflush(stream);
}

std::string ConfigPath(const std::string& fileName) {
    return DataFoldersFor(TAppFunc().GetAppDir()).Config + fileName;
}

// An error that escapes an event handler ends the batch (it has reported so) and is told here, instead of
// ending the program without a word.
class TConsoleApplication : public QCoreApplication {
  public:
    using QCoreApplication::QCoreApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QCoreApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            PrintLine(stderr, std::string("vantorel: ") + error.what());
        } catch (...) {
            PrintLine(stderr, "vantorel: an unknown error occurred");
        }
        exit(kFailed);
        return false;
    }
};

// What the options choose, looked up and checked before any file is touched.
struct TConsoleSettings {
    int OutputType = 0;
    int Quality = 0;
    std::string ProfileName; // for a saved profile
    std::string OutputFolder;
    std::string Error;
};

TConsoleSettings ResolveSettings(const TProgramArguments& arguments, const std::string& here) {
    TConsoleSettings settings;
    settings.OutputType =
        arguments.OutputType >= 0 ? arguments.OutputType : OptionDefaultIndex(OutputFileTypeList);
    settings.Quality = OptionDefaultIndex(QualityNameList);
    if (!arguments.Quality.empty()) {
        TStringList profiles;
        TIniFile32(ConfigPath(ProfileFile)).ReadSections(&profiles);
        settings.Quality = QualityIndexOf(arguments.Quality, profiles);
        if (settings.Quality < 0) {
            settings.Error = UnknownQualityError(arguments.Quality);
            return settings;
        }
        if (settings.Quality >= QualityCount) {
            settings.ProfileName = profiles[size_t(settings.Quality - QualityCount)];
            // A profile the window could not apply either is refused before anything is converted: not
            // applied at all, it would leave whatever was chosen before it.
            std::string value;
            settings.Error = SavedProfileRefusal(ConfigPath(ProfileFile), settings.ProfileName, &value);
            if (!settings.Error.empty()) {
                settings.Error = "vantorel: " + settings.Error;
                return settings;
            }
            try {
                TOptionChoice probe = StartupOptionChoice();
                ApplyQualityTo(probe, settings.OutputType, settings.Quality, value);
            } catch (const EConvertError& error) {
                settings.Error =
                    "vantorel: the profile '" + settings.ProfileName + "' cannot be used: " + error.what();
                return settings;
            }
        }
    }
    settings.OutputFolder = arguments.OutputFolder.empty() ? TFrmMainForm::DefaultOutputFolder().toStdString()
                                                           : FullPathFromHere(arguments.OutputFolder, here);
    if (settings.OutputFolder.empty()) {
        settings.Error = "vantorel: --output " + arguments.OutputFolder + " " + RelativeToUnknownFolder;
        return settings;
    }
    // Made now, as the window's batch makes it, so that a folder that cannot be made fails no file at all.
    std::error_code error, looked;
    std::filesystem::create_directories(settings.OutputFolder, error);
    if (error == std::errc::filename_too_long)
        settings.Error =
            "vantorel: --output is a path longer than the system's limit: " + settings.OutputFolder;
    else if (!std::filesystem::is_directory(settings.OutputFolder, looked))
        settings.Error = "vantorel: --output cannot be made a folder: " + settings.OutputFolder;
    else if (!FolderIsWritable(settings.OutputFolder))
        settings.Error = "vantorel: --output is a folder you may not write to: " + settings.OutputFolder;
    return settings;
}

// The files as rows of the window's list would hold them: the whole file, or the part --from and --to ask
// for, clamped to its length; an end at the file's end reaches its last frame, as in the window.
void PrepareFiles(const TProgramArguments& arguments, const std::string& here, std::vector<TBatchRow>& rows,
                  std::vector<TConsoleFileEnd>& refused) {
    TMediaProbe probe;
    std::set<std::string> seen;
    for (const std::string& given : arguments.Files) {
        const std::string path = FullPathFromHere(given, here);
        if (path.empty()) {
            refused.push_back({given, std::string(), TFileOutcome::Failed,
                               given.empty() ? EmptyName : RelativeToUnknownFolder, 0});
            continue;
        }
        // Named twice, converted once, as the list takes a file once.
        if (!seen.insert(path).second) continue;
        std::string reason = FileRefusal(path);
        TFileCut cut;
        int64_t milliseconds = 0;
        if (reason.empty()) {
            milliseconds = probe.DurationMs(path);
            if (milliseconds < 1000)
                reason = "cannot be read as a video, or lasts less than a second";
            else
                cut = CutForFile(arguments, milliseconds / 1000);
            if (reason.empty() && !cut.Ok) reason = cut.Reason;
        }
        if (!reason.empty()) {
            refused.push_back({path, std::string(), TFileOutcome::Failed, reason, 0});
            continue;
        }
        const int64_t length = SecondsToConvert(cut.Start, cut.End, milliseconds / 1000, milliseconds);
        rows.push_back({path, SecondsToTimeText(cut.Start), std::to_string(length)});
    }
}

// The settings of one file, read when its turn comes: a saved profile is read again each time, as the
// window's batch reads it before each file.
TConversionSettings SettingsOf(const TConsoleSettings& chosen) {
    TOptionChoice choice = StartupOptionChoice();
    std::string value;
    TConversionSettings settings;
    // Deleted or spoilt since the start: its files fail with the reason, rather than being converted with
    // other settings than the ones asked for.
    if (!chosen.ProfileName.empty()) {
        settings.Unusable = SavedProfileRefusal(ConfigPath(ProfileFile), chosen.ProfileName, &value);
        if (!settings.Unusable.empty()) return settings;
    }
    try {
        ApplyQualityTo(choice, chosen.OutputType, chosen.Quality, value);
    } catch (const EConvertError&) {
        // Changed into something unusable since the start: the fields before the bad one stay applied.
    }
    settings.OutputType = chosen.OutputType;
    settings.VideoSize = OptionItemText(VideoSizeList, choice.Fields[0]);
    settings.FrameRate = OptionItemText(FrameRateList, choice.Fields[1]);
    settings.VideoBitrate = OptionItemText(VideoBitrateList, choice.Fields[2]);
    settings.AudioBitrate = OptionItemText(AudioBitrateList, choice.Fields[3]);
    settings.AudioChannels = OptionItemText(AudioChannelsList, choice.Fields[4]);
    settings.SampleRate = OptionItemText(SampleRateList, choice.Fields[5]);
    settings.Aspect = OptionItemText(AspectRatioList, choice.Aspect);
    settings.Volume = OptionItemText(VolumeList, choice.Volume);
    settings.OutputFolder = chosen.OutputFolder;
    return settings;
}

// The audio of a .rm file is AC-3, which has no rate below 32000 Hz: a lower one asked for is written at
// 32000 Hz, and said so rather than left for the user to find in the file.
std::string SampleRateNote(const TConversionSettings& settings) {
    int32_t rate = 0;
    if (settings.OutputType != 0 || !TryStrToInt(settings.SampleRate, rate) || rate >= 32000 || rate <= 0)
        return std::string();
    return "vantorel: note: .rm files carry AC-3 audio, which has no rate below 32000 Hz: " +
           settings.SampleRate + " Hz is written as 32000 Hz";
}

// Tells the terminal how the batch goes: the live line, a line per finished file, JSON when asked.
class TConsoleReporter {
  public:
    TConsoleReporter(bool json, int fileCount) : Json(json), FileCount(fileCount) {
        Live = Platform::IsTerminal(2);
        Clock.start();
    }

    void Started(int index, const TBatchRow& row, bool audio) {
        Index = index;
        Source = row.Path;
        Audio = audio;
        Cut = std::max<int64_t>(0, std::stoll(row.CutSecondsText.empty() ? "0" : row.CutSecondsText));
        Encoded = 0;
        FileClock.start();
        ShowLive();
    }

    void Chunk(const std::string& chunk) {
        int32_t seconds = 0;
        if (ParseEncodedSeconds(chunk, Audio, seconds)) Encoded = seconds;
        ShowLive();
    }

    // A file the batch ran is timed from its start; one refused or never reached took no time.
    void Ended(const TConsoleFileEnd& end, bool ran = false) {
        TConsoleFileEnd timed = end;
        if (ran && FileClock.isValid()) timed.Seconds = double(FileClock.elapsed()) / 1000.0;
        Ends.push_back(timed);
        if (Live) std::fputs(LiveLineClear().c_str(), stderr);
        PrintLine(stderr, FileEndLine(timed));
        if (Json) PrintLine(stdout, FileEndJson(timed));
    }

    int Finish(bool interrupted) {
        PrintLine(stderr, SummaryLine(Ends));
        return BatchExitStatus(Ends, interrupted);
    }

    size_t Reported() const { return Ends.size(); }

  private:
    void ShowLive() {
        if (!Live) return;
        const int percent = Cut > 0 ? int(std::min<int64_t>(100, Encoded * 100 / Cut)) : 0;
        // Each file weighs the same, as on the window's batch bar.
        Estimate.Update(double(Clock.elapsed()) / 1000.0, int64_t(Index) * 100 + percent,
                        int64_t(FileCount) * 100);
        const std::string left = Estimate.SecondsLeft() >= 0 ? TimeLeftText(Estimate.SecondsLeft()) : "";
        std::fputs(
            LiveLine(Index + 1, FileCount, Source, percent, left, Platform::TerminalColumns(2)).c_str(),
            stderr);
        std::fflush(stderr);
    }

    bool Json = false;
    bool Live = false;
    int FileCount = 0;
    int Index = 0;
    std::string Source;
    bool Audio = false;
    int64_t Cut = 0, Encoded = 0;
    QElapsedTimer Clock, FileClock;
    TBatchEstimate Estimate;
    std::vector<TConsoleFileEnd> Ends;
};

// The output a converted file was written to: the line's last argument.
std::string OutputOfLine(const std::string& line) {
    const TStringList words = SplitCommandLine(line);
    return words.empty() ? std::string() : words.back();
}

// The batch without windows: no pauses between files or between two reads of the encoder's output (those
// are the window's, for its windows to catch up), and the encoder at the caller's own priority.
void SetUpBatch(TConversionBatch& batch, const TConsoleSettings& chosen) {
    batch.ExeFolder = TAppFunc().GetAppDir();
    batch.ReadSettings = [&chosen](const TBatchRow&) { return SettingsOf(chosen); };
    batch.PauseLength = [](int) { return 0; };
    batch.MakeRunner = [] {
        auto runner = std::make_unique<TAdvanceSystem>();
        runner->BelowWindows = false;
        runner->PausedAfterChunk = false;
        return runner;
    };
}

// Ctrl+C, SIGTERM and a closed terminal, as Stop in the window: no further start, and the running encoder
// is asked to end (it removes its unfinished output itself); one that does not is ended by force after a
// while, or at once when asked twice.
class TConsoleStop {
  public:
    TConsoleStop(int pipe, bool interrupted, TConversionBatch& batch)
        : Interrupted(interrupted), Pipe(pipe), Batch(batch) {
        Force.setSingleShot(true);
        Force.setInterval(kForceEndMs);
        QObject::connect(&Force, &QTimer::timeout, [this] { Batch.EndEncoder(true); });
        if (Pipe >= 0) {
            Notifier = std::make_unique<QSocketNotifier>(Pipe, QSocketNotifier::Read);
            QObject::connect(Notifier.get(), &QSocketNotifier::activated, [this] { Take(); });
        }
    }

    // Acts on a stop signal that has come in; false when none has.
    bool Take() {
        bool caught = false;
        while (Pipe >= 0 && Platform::TakeCaughtSignal(Pipe) != 0)
            caught = true;
        if (!caught) return false;
        if (Interrupted) {
            // Asked twice: the user will not wait for the encoder to tidy up.
            Batch.EndEncoder(true);
            return true;
        }
        Interrupted = true;
        Batch.RequestStop();
        Batch.EndEncoder();
        Force.start();
        return true;
    }

    bool Interrupted = false;

  private:
    int Pipe = -1;
    TConversionBatch& Batch;
    QTimer Force;
    std::unique_ptr<QSocketNotifier> Notifier;
};

// Every file the batch reports goes to the terminal; when it has finished, the event loop ends with the
// batch's exit status.
void ReportBatch(TConversionBatch& batch, TConsoleReporter& reporter, TConsoleStop& stop, bool audio,
                 size_t refusedCount) {
    QObject::connect(&batch, &TConversionBatch::FileStarted,
                     [&, audio](int index) { reporter.Started(index, batch.CurrentRow(), audio); });
    QObject::connect(&batch, &TConversionBatch::OutputChunk,
                     [&](const std::string& chunk) { reporter.Chunk(chunk); });
    QObject::connect(&batch, &TConversionBatch::FileEnded, [&](int, const TFileResult& result) {
        // Ctrl+C on a terminal reaches the encoder too, and its end may be seen before the signal is: a
        // file that ends badly once a stop has come in was stopped, not failed.
        stop.Take();
        TFileResult told = result;
        if (stop.Interrupted && told.Outcome == TFileOutcome::Failed)
            told = {result.Path, TFileOutcome::Stopped, ""};
        const std::string output =
            told.Outcome == TFileOutcome::Done ? OutputOfLine(batch.CurrentCommand().Line) : std::string();
        reporter.Ended({told.Path, output, told.Outcome, told.Reason, 0}, true);
    });
    QObject::connect(&batch, &TConversionBatch::Finished, [&, refusedCount](const TBatchReport& report) {
        // The files the batch never took are told after those it took, in order.
        for (size_t i = reporter.Reported() - refusedCount; i < report.Files.size(); ++i)
            reporter.Ended(
                {report.Files[i].Path, std::string(), report.Files[i].Outcome, report.Files[i].Reason, 0});
        int status = reporter.Finish(stop.Interrupted);
        if (report.EndedByError && status == 0) status = kFailed;
        QCoreApplication::exit(status);
    });
}

int Convert(const TProgramArguments& arguments) {
    const std::string here = CurrentFolder();
    const TConsoleSettings chosen = ResolveSettings(arguments, here);
    if (!chosen.Error.empty()) {
        PrintLine(stderr, chosen.Error);
        return kUsageError;
    }
    // Caught from here on: a Ctrl+C while the files are read still stops before anything starts.
    const int stopPipe = Platform::CatchStopSignals();

    std::vector<TBatchRow> rows;
    std::vector<TConsoleFileEnd> refused;
    PrepareFiles(arguments, here, rows, refused);
    TConsoleReporter reporter(arguments.Json, int(rows.size()));
    for (const TConsoleFileEnd& end : refused)
        reporter.Ended(end);
    const bool interrupted = stopPipe >= 0 && Platform::TakeCaughtSignal(stopPipe) != 0;
    if (rows.empty() || interrupted) {
        for (const TBatchRow& row : rows)
            reporter.Ended({row.Path, std::string(), TFileOutcome::NotReached, std::string(), 0});
        return reporter.Finish(interrupted);
    }

    if (const std::string note = SampleRateNote(SettingsOf(chosen)); !note.empty()) PrintLine(stderr, note);
    TConversionBatch batch;
    SetUpBatch(batch, chosen);
    TConsoleStop stop(stopPipe, interrupted, batch);
    ReportBatch(batch, reporter, stop, chosen.OutputType == 1, refused.size());
    batch.Start(rows);
    return QCoreApplication::exec();
}

int RunCommand(int argc, char* argv[]) {
    TConsoleApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vantorel"));
    const TProgramArguments arguments = ParseProgramArguments(TStringList(argv + 1, argv + argc));
    if (!arguments.Error.empty()) {
        PrintLine(stderr, arguments.Error);
        return kUsageError;
    }
    if (arguments.Mode == TProgramMode::Help) {
        std::fputs(ProgramHelpText().c_str(), stdout);
        return 0;
    }
    if (arguments.Mode == TProgramMode::Version) {
        PrintLine(stdout, std::string("vantorel ") + VANTOREL_VERSION);
        return 0;
    }
    try {
        return Convert(arguments);
    } catch (const std::exception& error) {
        // An unreadable profile file.
        PrintLine(stderr, std::string("vantorel: ") + error.what());
        return kFailed;
    }
}

// A report that could not be written (a full disk, a closed output) is a failure, not a success.
int WithReportKept(int status) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
    PrintLine(stderr, "vantorel: the report could not be written to standard output");
    return status == 0 ? kFailed : status;
}

} // namespace

int RunWithoutWindow(int argc, char* argv[]) {
    return WithReportKept(RunCommand(argc, argv));
}
