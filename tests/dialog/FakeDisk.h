// A disk for the file dialog's tests: folders the test describes, and looks that wait at the
// test's gates until it opens them, as a share that stopped answering makes them wait.
#pragma once

#include "ui/dialog/disk/Looks.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace novenar::testing {

class FakeDisk {
public:
    // What a folder holds: its files and folders, by name.
    struct Folder {
        QStringList Files;
        QStringList Folders;
        bool Found = true;
    };

    FakeDisk() : State(std::make_shared<TState>()) {}
    // Opens every gate, so that no look waits for a test that is over.
    ~FakeDisk() { OpenAll(); }

    void Add(const QString& path, Folder folder)
    {
        const std::lock_guard lock(State->Lock);
        State->Folders[path] = std::move(folder);
    }
    void SetWorkingFolder(const QString& path) { State->Working = path; }
    void SetHome(const QString& path) { State->Home = path; }

    // Looks whose key is closed wait until it opens: "list:/a", "name", "working", "make",
    // "types", "place:0".."place:3", or "sofar:/a" (a listing that hands over its first half,
    // then waits). Closed, "parts:/a" waits for nothing: the listing hands over its first half,
    // then all of it, before it answers whole.
    void Close(const QString& key)
    {
        const std::lock_guard lock(State->Lock);
        State->Closed.insert(key);
    }
    void Open(const QString& key)
    {
        const std::lock_guard lock(State->Lock);
        State->Closed.erase(key);
        State->Changed.notify_all();
    }
    void OpenAll()
    {
        const std::lock_guard lock(State->Lock);
        State->Closed.clear();
        State->Changed.notify_all();
    }
    // How many looks have gone through the gate `key`.
    int Passed(const QString& key) const
    {
        const std::lock_guard lock(State->Lock);
        return State->Passed[key];
    }
    // The folders of the names looked at, as the dialog asked: a null one for the working folder.
    QStringList NameFolders() const
    {
        const std::lock_guard lock(State->Lock);
        return State->NameFolders;
    }

    dialog::TDisk Disk() const
    {
        dialog::TDisk disk;
        disk.List = [state = State](const QString& folder, std::stop_token,
                                    const std::function<void(const dialog::TEntries*)>& going) {
            Folder found;
            {
                const std::lock_guard lock(state->Lock);
                found = state->Folders.count(folder) ? state->Folders.at(folder) : Folder{{}, {}, false};
            }
            dialog::TListing listing;
            listing.Found = found.Found;
            for (const QString& name : found.Folders)
                listing.Entries.push_back({name, QStringLiteral("Folder"), 0, 0, dialog::TKind::Folder});
            for (const QString& name : found.Files)
                listing.Entries.push_back({name, {}, 99, 0, dialog::TKind::File});
            if (state->Held("sofar:" + folder)) {
                const dialog::TEntries half(listing.Entries.begin(), listing.Entries.begin() + listing.Entries.size() / 2);
                going(&half);
                state->Wait("sofar:" + folder);
            }
            if (state->Held("parts:" + folder)) {
                const dialog::TEntries half(listing.Entries.begin(), listing.Entries.begin() + listing.Entries.size() / 2);
                going(&half);
                going(&listing.Entries);
            }
            state->Wait("list:" + folder);
            return listing;
        };
        disk.LookAtName = [state = State](const QString& folder, const QString& typed, const QString& suffix) {
            {
                const std::lock_guard lock(state->Lock);
                state->NameFolders << folder;
            }
            state->Wait("name");
            dialog::TTypedName name;
            name.Path = typed.startsWith(u'/') ? typed : (folder.isNull() ? state->Working : folder) + u'/' + typed;
            {
                const std::lock_guard lock(state->Lock);
                name.Folder = state->Folders.count(name.Path) && state->Folders.at(name.Path).Found;
            }
            if (!name.Folder && !suffix.isEmpty() && !typed.contains(u'.'))
                name.Path += u'.' + suffix;
            return name;
        };
        disk.LookAtPlace = [state = State](dialog::TPlace place) {
            state->Wait(QStringLiteral("place:%1").arg(static_cast<int>(place)));
            return place == dialog::TPlace::Home ? state->Home : QString();
        };
        disk.WorkingFolder = [state = State] {
            state->Wait("working");
            return state->Working;
        };
        disk.MakeFolder = [state = State](const QString& folder, const QString& name) {
            state->Wait("make");
            const std::lock_guard lock(state->Lock);
            state->Folders[folder].Folders << name;
            state->Folders[folder + u'/' + name] = {};
            return true;
        };
        disk.TypesOf = [state = State](const QStringList& names) {
            state->Wait("types");
            QStringList types;
            for (qsizetype i = 0; i < names.size(); ++i)
                types << QStringLiteral("Text");
            return types;
        };
        return disk;
    }

private:
    // Shared with the looks' threads, which may outlive the test's object.
    struct TState {
        mutable std::mutex Lock;
        std::condition_variable Changed;
        std::map<QString, Folder> Folders;
        std::set<QString> Closed;
        std::map<QString, int> Passed;
        QStringList NameFolders;
        QString Working = QStringLiteral("/w");
        QString Home = QStringLiteral("/h");

        bool Held(const QString& key)
        {
            const std::lock_guard lock(Lock);
            return Closed.count(key) > 0;
        }
        void Wait(const QString& key)
        {
            std::unique_lock lock(Lock);
            Changed.wait(lock, [&] { return !Closed.count(key); });
            ++Passed[key];
        }
    };

    std::shared_ptr<TState> State;
};

}  // namespace novenar::testing
