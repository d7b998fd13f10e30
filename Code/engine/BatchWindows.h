// TBatchWindows: what the batch's edge needs of the windows, without their widgets: the source list as
// values, the choices of the main window and the Options dialog, and the few things it shows. The main
// window provides it.
#pragma once

#include <string>

class QObject;
class TSourceRows;
struct TConversionSettings;
struct TFileResult;

class TBatchWindows {
  public:
    virtual TSourceRows* SourceList() = 0;
    // What the batch's reports are connected to: they stop when the windows are gone.
    virtual QObject* BatchContext() = 0;
    virtual int OutputTypeIndex() const = 0;
    virtual std::string OutputFolderText() const = 0;
    // The texts chosen in the Options dialog.
    virtual void ReadOptionTexts(TConversionSettings& settings) const = 0;
    virtual bool ShowOutputFolderWhenDone() const = 0;
    virtual bool ShutdownWhenDone() const = 0;
    virtual void SetConvertAvailable(bool available) = 0;
    // Makes the progress window, when there is none yet.
    virtual void PrepareProgressWindow() = 0;
    // A file's turn: the progress window shows it and the main window takes no input.
    virtual void ShowFileStarted() = 0;
    virtual void ShowEncoderOutput(const std::string& chunk) = 0;
    // The bars follow the encoder's lines one line late; a file's end brings them up to date.
    virtual void ShowFileEnded(int index, const TFileResult& result) = 0;
    // As between batches: progress hidden, main window taking input.
    virtual void RestoreBatchWindows() = 0;
    virtual void FormClose() = 0;

  protected:
    ~TBatchWindows() = default;
};

// The main window; throws std::logic_error before it exists.
TBatchWindows* BatchWindows();
