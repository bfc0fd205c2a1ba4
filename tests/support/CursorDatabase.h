/*
 * Opens or creates a SQLite file, makes sure both tables exist, and holds one connection until
 * destruction. put() fills cursorDiskKV only; ItemTable rows go in through exec() or handle(). A
 * failed open, exec or insert is reported as a gtest failure instead of an exception.
 */
#pragma once
// A Cursor state database for tests, made the way Cursor keeps it: the tables
// ItemTable and cursorDiskKV with JSON text stored as BLOB values.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sqlite3.h>

class CursorDatabase {
  public:
    explicit CursorDatabase(const std::string& path, bool wal = false) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
        exec("PRAGMA synchronous=OFF");
        if (wal) exec("PRAGMA journal_mode=WAL");
        exec("CREATE TABLE IF NOT EXISTS ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB)");
        exec("CREATE TABLE IF NOT EXISTS cursorDiskKV (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB)");
    }
    ~CursorDatabase() { sqlite3_close(db_); }
    CursorDatabase(const CursorDatabase&) = delete;
    CursorDatabase& operator=(const CursorDatabase&) = delete;

    // The table's ON CONFLICT REPLACE lets this plain INSERT overwrite: putting key "a" twice
    // leaves one row, holding the second value.
    void put(const std::string& key, const std::string& json) {
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(
            sqlite3_prepare_v2(db_, "INSERT INTO cursorDiskKV VALUES (?1, ?2)", -1, &statement, nullptr),
            SQLITE_OK);
        sqlite3_bind_text(statement, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_blob(statement, 2, json.data(), static_cast<int>(json.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
        sqlite3_finalize(statement);
    }
    void exec(const std::string& sql) {
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }

    // The connection stays owned by this object. Finalize statements prepared on it before
    // destruction, since sqlite3_close refuses to close while one remains.
    sqlite3* handle() const { return db_; }

  private:
    sqlite3* db_ = nullptr;
};
