// TSourceListKeeper: keeps the source list on disk as it changes (rows added, removed or cleared, cells
// set, marks set, rows moved), and at start-up offers back the lists that ended instances left unclosed.
// It watches the list's own model, so whatever changes the list is kept, whoever does it.
#pragma once

#include "SourceListStore.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TSourceRows;

class TSourceListKeeper : public QObject {
    Q_OBJECT
  public:
    // The list's file goes in folder (the folder of the log); pid names it.
    TSourceListKeeper(TSourceRows* list, const std::string& folder, int64_t pid);
    ~TSourceListKeeper() override;

    // The unclosed lists found at start-up, newest first, not yet answered.
    const std::vector<TOrphanList>& Orphans() const { return Left; }
    // Asks about each of them in turn: Yes puts its rows back (the files that have gone are named in one
    // message), No discards it. ask puts the question to the user and tells whether the answer was Yes.
    void OfferRecovery(const std::function<bool(const QString& question)>& ask);
    // A clean end: the list is written as closed and this instance's lock goes.
    void Close();
    // Writes the list as it is now and returns when it is on the disk.
    void SaveNow();
    // The file this instance keeps its list in; empty when the folder cannot hold it.
    std::string Path() const;

    // The one keeper of the program, if the program keeps its list.
    static TSourceListKeeper* Current();

    static TSavedList SnapshotOf(const TSourceRows* list);
    // What putting saved rows back did beyond putting them back, each file named with the why where there
    // is one.
    struct TRestoreReport {
        QStringList Missing; // their files have gone
        QStringList Refused; // can never be converted: "path (reason)"
        QStringList Changed; // measured anew against their files: "path (what changed)"
        QStringList Merged;  // listed already, or twice in the saved list: shown once
        bool Empty() const {
            return Missing.isEmpty() && Refused.isEmpty() && Changed.isEmpty() && Merged.isEmpty();
        }
    };
    // Appends the saved rows whose files still exist, can be converted and are not listed yet, each probed
    // as Add Files probes a file: its size and length are the file's now, its cut clamped into that length.
    static TRestoreReport RestoreRows(TSourceRows* list, const TSavedList& saved);
    static QString RestoreQuestion(const TSavedList& saved);
    static QString MissingFilesText(const QStringList& paths);
    // The one message about the rows restored otherwise than saved: those whose files have gone, those
    // refused, those changed, those merged.
    static QString LeftOutText(const TRestoreReport& report);

  private:
    void Changed();

    // The list, while it lives.
    QPointer<QObject> ListAlive;
    TSourceRows* List = nullptr;
    TSourceListFolder Folder;
    std::vector<TOrphanList> Left;
    std::unique_ptr<TSourceListWriter> Writer;
    QTimer Coalesce;
    bool Closed = false;
};
