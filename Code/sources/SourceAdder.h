// TSourceAdder: adds files to one source list. A thread of its own probes them one after another while
// the window keeps painting and answering; the rows are appended on the window's thread, in the order the
// files were given, each with all its cells at once.
#pragma once

#include "TextOps.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

class TCommonLib;
class TSourceRows;

class TSourceAdder : public QObject {
    Q_OBJECT
  public:
    // The list's own adder, made on first use; it ends with the list.
    static TSourceAdder* Of(TSourceRows* list, TCommonLib& lib);
    // The list's adder if it has one.
    static TSourceAdder* Find(const TSourceRows* list);

    TSourceAdder(TSourceRows* list, TCommonLib& lib);
    ~TSourceAdder() override;

    // Queues the files behind those still being added and returns when all are in the list. A call made
    // while another one waits (files dropped during an addition) returns at once; the waiting call adds them.
    // With collectFailures, a file that cannot be read as a video gets no box of its own: it is kept for
    // TakeFailures, so that the caller names them all in one message.
    void Add(const TStringList& paths, bool collectFailures = false);
    TStringList TakeFailures();
    // True while files are probed or their rows have still to be appended.
    bool Busy() const { return Pending > 0; }
    // Lets the window work until no file is left to add; false when the program is ending instead.
    bool WaitUntilDone();
    // Forgets the files not yet added.
    void Cancel();

  signals:
    void Finished();

  private:
    struct Probed {
        uint64_t Generation = 0;
        std::string Path;
        int32_t Seconds = 0;
        int64_t DurationMs = 0;
        bool SizeRead = false;
        int64_t Size = 0;
        bool Collect = false;
    };
    struct Job {
        uint64_t Generation = 0;
        std::string Path;
        bool Collect = false;
    };

    void Work();
    void Arrived(const Probed& result);
    void Drain();
    bool Listed(const std::string& path) const;
    void Append(const Probed& result, const std::string& duration);

    // The list, while it lives: it may go while an addition waits for its probes.
    QPointer<QObject> ListAlive;
    TSourceRows* List = nullptr;
    TCommonLib& Lib;
    // Files given and not yet appended or dropped.
    int Pending = 0;
    // Moves on at every Cancel; results of an older generation are dropped, a probe under way gives up.
    std::atomic<uint64_t> Generation{0};
    std::deque<Probed> Ready;
    TStringList Failures;
    bool Draining = false;
    int Waiting = 0;

    std::mutex Lock;
    std::condition_variable Wake;
    std::deque<Job> Jobs;
    std::atomic<bool> Stopping{false};
    std::thread Worker;
};
