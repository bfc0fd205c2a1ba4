#pragma once
// CursorReadings: Cursor context readings kept between calls.
//
// Cursor's state database grows to gigabytes, and one query over its
// conversations costs a noticeable fraction of a second, while the figures
// change only when Cursor writes. A reading is therefore kept together with
// the stamps (device, inode, size, modification time) of the database file
// and of its write-ahead log ("-wal", absent or present) taken just before the
// query ran. A later reading of the same name in the same database whose
// stamps are all unchanged is answered from memory; any change (a commit
// lands in the log, a checkpoint writes the main file, the file is replaced)
// runs the query again. A database that cannot be stamped is never answered
// from memory.
//
// Only the readings of the newest stamps are kept per database: a change
// drops every older reading of that database.
//
// One owner; its operations run on one thread (the main thread for `read`).
// Queries started by `read` run on the shared background executor and hand
// their answers back to the main thread; they may outlive the object.

#include "chat/ChatContext.h"
#include "platform/files.h"
#include "platform/loop/Task.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

class CursorReadings {
  public:
    CursorReadings();

    // The reading of the most recently updated conversation named `name` in
    // `database` (`AgentContext::cursor`), from memory when the database has
    // not changed since it was read. On the caller's thread.
    std::optional<ChatContext> readNow(const std::string& database, const std::string& name);

    // The same, as a task on the main thread: the stamps are compared at once
    // and only a changed database is queried, on the shared background
    // executor.
    platform::Task<std::optional<ChatContext>> read(std::string database, std::string name);

    // The stamps of a database and its write-ahead log; none when the
    // database file itself has none.
    struct Stamps {
        platform::files::Stamp database;
        std::optional<platform::files::Stamp> log;
        bool operator==(const Stamps&) const = default;
    };
    static std::optional<Stamps> stampsOf(const std::string& database);

  private:
    struct Kept {
        Stamps stamps;
        std::map<std::string, std::optional<ChatContext>> readings; // by conversation name
    };
    using Memory = std::map<std::string, Kept>; // by database path

    static const std::optional<ChatContext>* recall(const Memory& memory, const std::string& database,
                                                    const std::string& name, const Stamps& stamps);
    static void keep(Memory& memory, const std::string& database, const std::string& name,
                     const Stamps& stamps, const std::optional<ChatContext>& reading);
    static platform::Task<std::optional<ChatContext>> query(std::shared_ptr<Memory> memory,
                                                            std::string database, std::string name);

    // Shared with the queries in flight, which may finish after the owner is gone.
    std::shared_ptr<Memory> memory_;
};
