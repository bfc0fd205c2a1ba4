#include "chat/CursorReadings.h"
#include "chat/AgentContext.h"

#include "support/CursorDatabase.h"
#include "support/TempHome.h"
#include "support/VirtualLoopTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include <sys/stat.h>

namespace {

ChatContext agent(std::int64_t tokens, std::int64_t window) {
    return ChatContext(tokens, window, std::nullopt, false, false);
}

std::string conversation(const std::string& name, std::int64_t tokens) {
    return R"({"name":")" + name + R"(","lastUpdatedAt":1772359200000,"contextTokensUsed":)" +
           std::to_string(tokens) + R"(,"contextTokenLimit":200000})";
}

// Sets a file's modification time back to what a stamp recorded.
void restoreModified(const std::string& path, const platform::files::Stamp& stamp) {
    timespec times[2];
    times[0].tv_sec = static_cast<time_t>(stamp.modifiedSeconds);
    times[0].tv_nsec = static_cast<long>(stamp.modifiedNanoseconds);
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class CursorReadingsTest : public VirtualLoopTest {
  protected:
    TempHome home;
    const std::string path = AgentContext::cursorDatabase(home.home());
};

} // namespace

TEST_F(CursorReadingsTest, UnchangedDatabaseIsAnsweredFromMemory) {
    CursorDatabase db(path);
    db.put("composerData:01", conversation("Refactor auth", 84000));
    db.put("composerData:02", conversation("Other", 1000));
    CursorReadings readings;
    EXPECT_EQ(readings.readNow(path, "Refactor auth"), agent(84000, 200000));
    EXPECT_EQ(readings.readNow(path, "Missing"), std::nullopt);

    // The row changes on disk in place, and the file's stamp is put back: the
    // database looks unchanged, so the kept answers stand (a fresh query sees
    // the new figure, which shows they come from memory).
    const auto before = CursorReadings::stampsOf(path);
    ASSERT_TRUE(before);
    db.exec("UPDATE cursorDiskKV SET value = replace(value, '84000', '85000') WHERE key = 'composerData:01'");
    db.put("composerData:03", conversation("Missing", 7000));
    restoreModified(path, before->database);
    ASSERT_EQ(CursorReadings::stampsOf(path), before) << "the change kept the file's size";
    EXPECT_EQ(AgentContext::cursor(path, "Refactor auth"), agent(85000, 200000));
    EXPECT_EQ(readings.readNow(path, "Refactor auth"), agent(84000, 200000));
    EXPECT_EQ(readings.readNow(path, "Missing"), std::nullopt) << "a kept absence is an answer too";
    // A name not read before is queried, and kept beside the others.
    EXPECT_EQ(readings.readNow(path, "Other"), agent(1000, 200000));

    // A new modification time is a change: every name is read again.
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    TempHome::touch(path, static_cast<double>(st.st_mtim.tv_sec) + 1.5);
    EXPECT_EQ(readings.readNow(path, "Refactor auth"), agent(85000, 200000));
    EXPECT_EQ(readings.readNow(path, "Missing"), agent(7000, 200000));

    // A database replaced by another file (a new inode) is read again too.
    const auto kept = CursorReadings::stampsOf(path);
    ASSERT_TRUE(kept);
    db.exec("UPDATE cursorDiskKV SET value = replace(value, '85000', '86000') WHERE key = 'composerData:01'");
    std::filesystem::rename(path, path + ".old");
    std::filesystem::copy_file(path + ".old", path);
    restoreModified(path, kept->database);
    ASSERT_NE(CursorReadings::stampsOf(path), kept);
    EXPECT_EQ(readings.readNow(path, "Refactor auth"), agent(86000, 200000));

    // Without a database file nothing is kept or answered.
    CursorReadings fresh;
    const std::string missing = home.path("nowhere/state.vscdb");
    EXPECT_EQ(CursorReadings::stampsOf(missing), std::nullopt);
    EXPECT_EQ(fresh.readNow(missing, "Refactor auth"), std::nullopt);
}

TEST_F(CursorReadingsTest, CommitsInTheWriteAheadLogAreChanges) {
    CursorDatabase live(path, /*wal=*/true);
    live.exec("PRAGMA wal_autocheckpoint=0");
    live.put("composerData:01", conversation("Live", 300));
    CursorReadings readings;
    EXPECT_EQ(readings.readNow(path, "Live"), agent(300, 200000));
    const auto before = CursorReadings::stampsOf(path);
    ASSERT_TRUE(before && before->log) << "the commit waits in the log";

    // Cursor commits again: only the log changes, and the reading follows it.
    live.put("composerData:01", conversation("Live", 4000));
    const auto after = CursorReadings::stampsOf(path);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->database, before->database);
    EXPECT_NE(after->log, before->log);
    EXPECT_EQ(readings.readNow(path, "Live"), agent(4000, 200000));
}

TEST_F(CursorReadingsTest, TasksAnswerFromMemoryAtOnce) {
    {
        CursorDatabase db(path);
        db.put("composerData:01", conversation("Refactor auth", 84000));
    }
    auto readings = std::make_unique<CursorReadings>();
    auto first = readings->read(path, "Refactor auth");
    loop().drain();
    ASSERT_TRUE(first.isDone());
    EXPECT_EQ(first.result(), agent(84000, 200000));

    // The same database again: finished before anything runs on the loop.
    auto again = readings->read(path, "Refactor auth");
    EXPECT_TRUE(again.isDone());
    EXPECT_EQ(again.result(), agent(84000, 200000));

    // A query still running when its owner goes keeps its answer to itself.
    {
        CursorDatabase db(path);
        db.put("composerData:01", conversation("Refactor auth", 90000));
    }
    auto late = readings->read(path, "Refactor auth");
    readings.reset();
    loop().drain();
    ASSERT_TRUE(late.isDone());
    EXPECT_EQ(late.result(), agent(90000, 200000));
}
