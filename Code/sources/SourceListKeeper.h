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
    // Appends the saved rows whose files still exist and are not listed yet; returns the paths left out
    // because their files have gone.
    // Rows that can never be converted are left out too, each named in `refused` with its reason.
    static QStringList RestoreRows(TSourceRows* list, const TSavedList& saved,
                                   QStringList* refused = nullptr);
    static QString RestoreQuestion(const TSavedList& saved);
    static QString MissingFilesText(const QStringList& paths);
    // The one message about the rows left out: those whose files have gone, then those refused.
    static QString LeftOutText(const QStringList& missing, const QStringList& refused);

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
