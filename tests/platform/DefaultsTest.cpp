/*
 * Checks that a settings store keeps its values, and the bytes it can't make sense of, through
 * relaunches, damaged files, failed reads and failed writes. Most tests follow one path: bytes or
 * values go in through one Defaults object, then a second object is built on the same path, which
 * can only know what reached the disk. The file is read during construction and written by the
 * setters, so a log capture, a lowered limit or a changed umask must be in place before the object
 * is made. The folder overrides, the injected write error and the standard store are shared by the
 * whole process, so tests that touch them put them back.
 */
#include "platform/defaults.h"
#include "platform/files.h"
#include "platform/log.h"
#include "support/ScopedEnv.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::Defaults;
using platform::DefaultsValue;

namespace {

// The fixture names a defaults file but does not create it, so a test starts with an empty store
// unless it calls put() first.
class DefaultsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = freshTestFolder("defaults");
        file = dir / "defaults.json";
    }
    // Both overrides are static and outlive the test object. Left set, they would send later tests
    // in the same process to this test's folder.
    void TearDown() override {
        Defaults::setFolderForTesting(std::nullopt);
        platform::files::setHomeForTesting(std::nullopt);
    }
    // The stream is a temporary, so it is flushed and closed when the statement ends and a
    // Defaults built on the next line sees all the bytes. Binary mode keeps them exactly as given,
    // and opening cuts off whatever the file held before.
    void put(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Matches on the start of the name only, because the part after the dash differs from file to
    // file. Searching backwards from position 0 can match nowhere but at the start, so the test is
    // a plain "begins with".
    std::vector<std::string> asideFiles() const {
        std::vector<std::string> names;
        for (const auto& name : platform::files::list(dir))
            if (name.rfind("defaults.json.unreadable-", 0) == 0) names.push_back(name);
        return names;
    }
    fs::path dir, file;
};

// The string is built byte by byte because it holds a zero byte, where a plain literal would be
// cut. The bytes from 0x80 up, in this order, are not valid UTF-8 either, so data can't pass
// through the file as ordinary JSON text.
std::string bytesWithEverything() {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

// One value of every kind, with the edges of each.
std::vector<std::pair<std::string, DefaultsValue>> everyKind() {
    // JSON has no date or binary kind, so these two need a marked form in the file. Placing them
    // in a dictionary inside another dictionary proves that the form is written and read at depth,
    // not just at the top level.
    DefaultsValue::Dictionary inner{{"when", DefaultsValue::date(1.5)},
                                    {"blob", DefaultsValue::data("\x01\x02")}};
    DefaultsValue::Dictionary outer{{"inner", DefaultsValue::dictionary(inner)},
                                    {"n", DefaultsValue::integer(-3)},
                                    {"names", DefaultsValue::strings({"a", "b"})},
                                    {"flag", DefaultsValue::boolean(false)}};
    // The edges are those that a careless trip through text would lose. The largest integer has
    // more digits than a double can hold, 3.0 could come back as the integer 3, 5e-324 is the
    // smallest positive double, and infinity has no JSON number. Empty strings, data, lists and
    // dictionaries must come back as present but empty, and quotes, backslashes and newlines need
    // escaping in keys and values alike.
    return {
        {"sendAutomatically", DefaultsValue::boolean(true)},
        {"pinHintDone", DefaultsValue::boolean(false)},
        {"int.max", DefaultsValue::integer(std::numeric_limits<std::int64_t>::max())},
        {"int.min", DefaultsValue::integer(std::numeric_limits<std::int64_t>::min())},
        {"int.zero", DefaultsValue::integer(0)},
        {"menuNudge", DefaultsValue::real(-12.125)},
        {"double.whole", DefaultsValue::real(3.0)},
        {"double.tenth", DefaultsValue::real(0.1)},
        {"double.tiny", DefaultsValue::real(5e-324)},
        {"double.inf", DefaultsValue::real(-std::numeric_limits<double>::infinity())},
        {"tileOrigin.0F5C7E5A-1E8B-4C50-9C27-6D7C2A9A5B11", DefaultsValue::string("{120.5, 300}")},
        {"string.empty", DefaultsValue::string("")},
        {"string.unicode", DefaultsValue::string("Grüße \"quoted\" \\ 🧭\n")},
        {"savedTiles", DefaultsValue::data(R"([{"id":"x"}])")},
        {"data.binary", DefaultsValue::data(bytesWithEverything())},
        {"data.empty", DefaultsValue::data("")},
        {"analytics.crashesSeen", DefaultsValue::date(1'800'000'000.123456)},
        {"date.whole", DefaultsValue::date(1'700'000'000.0)},
        {"lessonTiles", DefaultsValue::strings({"A", "", "ü"})},
        {"strings.empty", DefaultsValue::strings({})},
        {"dictionary", DefaultsValue::dictionary(outer)},
        {"dictionary.empty", DefaultsValue::dictionary({})},
        {"key with spaces and a \"quote\"", DefaultsValue::integer(1)},
    };
}

} // namespace

TEST_F(DefaultsTest, EveryKindSurvivesARelaunch) {
    const auto values = everyKind();
    {
        // The inner scope destroys the first store before the second one opens the same file, as a
        // real relaunch would.
        Defaults defaults(file);
        for (const auto& [key, value] : values)
            defaults.set(key, value);
        // NaN is unequal to itself, so it can't go in the list that is compared with ==. It is set
        // apart here and checked with isnan below.
        defaults.setDouble("double.nan", std::nan(""));
    }
    Defaults relaunched(file);
    // A store built without a path keeps its values in memory only. It goes through the same
    // checks to show that both sorts of store hand back equal values.
    Defaults memory;
    for (const auto& [key, value] : values)
        memory.set(key, value);
    memory.setDouble("double.nan", std::nan(""));
    // restart() must lose nothing in either store. The one in memory has no file to take its
    // values from again, so it has to hold on to them.
    memory.restart();
    relaunched.restart();

    for (Defaults* d : {&relaunched, &memory}) {
        for (const auto& [key, value] : values) {
            const auto got = d->get(key);
            // The assertion stops the test before an empty optional is dereferenced in the
            // comparison.
            ASSERT_TRUE(got) << key;
            EXPECT_TRUE(*got == value) << key << " came back as " << Defaults::encode({{key, *got}});
        }
        ASSERT_TRUE(d->getDouble("double.nan"));
        EXPECT_TRUE(std::isnan(*d->getDouble("double.nan")));
        // The extra one is the NaN entry. The exact count also shows that no stray keys came back
        // from the file.
        EXPECT_EQ(d->keys().size(), values.size() + 1);
    }
    // The typed readers give the same values.
    EXPECT_EQ(relaunched.getBool("sendAutomatically"), true);
    EXPECT_EQ(relaunched.getInteger("int.min"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(relaunched.getDouble("menuNudge"), -12.125);
    EXPECT_EQ(relaunched.getString("string.unicode"), "Grüße \"quoted\" \\ 🧭\n");
    EXPECT_EQ(relaunched.getData("data.binary"), bytesWithEverything());
    EXPECT_EQ(relaunched.getDate("analytics.crashesSeen"), 1'800'000'000.123456);
    EXPECT_EQ(relaunched.getStrings("lessonTiles"), (std::vector<std::string>{"A", "", "ü"}));
    const auto dictionary = relaunched.getDictionary("dictionary");
    ASSERT_TRUE(dictionary);
    EXPECT_EQ(dictionary->at("inner").asDictionary()->at("blob").asData(), "\x01\x02");
}

TEST_F(DefaultsTest, ReadsByKindWithNumberBridging) {
    using V = DefaultsValue;
    // An empty optional means that the typed reader must return nothing for the stored kind. The
    // five plain flags say only whether the other readers return a value, not which one.
    struct Case {
        V stored;
        std::optional<bool> asBool;
        std::optional<std::int64_t> asInteger;
        std::optional<double> asDouble;
        bool asString, asData, asDate, asStrings, asDictionary;
    };
    // Only integers and reals bridge to each other; a boolean is not a number here, and the string
    // "1" is not one either. Reals are cut toward zero, so -2.9 reads as -2, where rounding down
    // would give -3. The value 9.3e18 is above the largest 64-bit integer, about 9.22e18, so it
    // has no integer reading, while -9223372036854775808.0 is exactly the smallest one and still
    // fits.
    const Case cases[] = {
        {V::boolean(true), true, {}, {}, false, false, false, false, false},
        {V::integer(1), {}, 1, 1.0, false, false, false, false, false},
        {V::real(2.9), {}, 2, 2.9, false, false, false, false, false},
        {V::real(-2.9), {}, -2, -2.9, false, false, false, false, false},
        {V::real(9.3e18), {}, {}, 9.3e18, false, false, false, false, false},
        {V::real(-9223372036854775808.0),
         {},
         std::numeric_limits<std::int64_t>::min(),
         -9223372036854775808.0,
         false,
         false,
         false,
         false,
         false},
        {V::real(std::numeric_limits<double>::infinity()),
         {},
         {},
         std::numeric_limits<double>::infinity(),
         false,
         false,
         false,
         false,
         false},
        {V::string("1"), {}, {}, {}, true, false, false, false, false},
        {V::data("1"), {}, {}, {}, false, true, false, false, false},
        {V::date(5.0), {}, {}, {}, false, false, true, false, false},
        {V::strings({"1"}), {}, {}, {}, false, false, false, true, false},
        {V::dictionary({}), {}, {}, {}, false, false, false, false, true},
    };
    Defaults defaults;
    for (const auto& c : cases) {
        // The same key is used in every round, so each set also has to replace a value of a
        // different kind.
        defaults.set("k", c.stored);
        const std::string what = Defaults::encode({{"k", c.stored}});
        EXPECT_EQ(defaults.getBool("k"), c.asBool) << what;
        EXPECT_EQ(defaults.getInteger("k"), c.asInteger) << what;
        EXPECT_EQ(defaults.getDouble("k"), c.asDouble) << what;
        EXPECT_EQ(defaults.getString("k").has_value(), c.asString) << what;
        EXPECT_EQ(defaults.getData("k").has_value(), c.asData) << what;
        EXPECT_EQ(defaults.getDate("k").has_value(), c.asDate) << what;
        EXPECT_EQ(defaults.getStrings("k").has_value(), c.asStrings) << what;
        EXPECT_EQ(defaults.getDictionary("k").has_value(), c.asDictionary) << what;
    }
    EXPECT_FALSE(defaults.get("absent"));
    // This tests that the optional is empty, not that a boolean is false. A stored false would
    // come back as a filled optional and fail here, which is how callers tell "off" from "not
    // set".
    EXPECT_FALSE(defaults.getBool("absent"));
}

TEST_F(DefaultsTest, RemoveForgetsTheKeyForGood) {
    {
        Defaults defaults(file);
        // The store has no file yet, and removing an unknown key is no change, so it must not
        // bring one into being.
        defaults.remove("never.there");
        EXPECT_FALSE(fs::exists(file)) << "removing nothing writes nothing";
        defaults.setString("tileOrigin.A", "{1, 2}");
        defaults.setBool("reported.access_granted", true);
        defaults.remove("tileOrigin.A");
        EXPECT_FALSE(defaults.contains("tileOrigin.A"));
        EXPECT_FALSE(defaults.getString("tileOrigin.A"));
    }
    Defaults relaunched(file);
    EXPECT_FALSE(relaunched.contains("tileOrigin.A"));
    // Comparing the whole key list shows that the removal itself was written and that its
    // neighbour stayed.
    EXPECT_EQ(relaunched.keys(), (std::vector<std::string>{"reported.access_granted"}));
}

TEST_F(DefaultsTest, AnUnreadableFileIsKeptAsideNotOverwritten) {
    // Three ways to have nothing readable: text that is not JSON, an empty file, and valid JSON
    // whose top level is an array or a string instead of an object. The fourth, {"a" 1}, is an
    // object that breaks before its first entry is complete, so there is nothing to save from it.
    const std::string contents[] = {"not json at all", "[1, 2, 3]", "", "{\"a\" 1}", "\"text\""};
    for (const auto& bytes : contents) {
        // Each round starts from an empty folder, otherwise the files kept aside in earlier rounds
        // would spoil the count of one.
        fs::remove_all(dir);
        fs::create_directories(dir);
        put(file, bytes);
        platform::CapturedLog log;
        Defaults defaults(file);
        EXPECT_TRUE(defaults.keys().empty());

        const auto aside = asideFiles();
        ASSERT_EQ(aside.size(), 1u) << bytes.substr(0, 20);
        EXPECT_EQ(slurp(dir / aside[0]), bytes) << "the bytes are all still there";
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0], "defaults: " + file.string() + " could not be read; kept aside as " +
                                      (dir / aside[0]).string());

        // The first write after the failed load must go to the normal path and leave the kept copy
        // as it was.
        defaults.setBool("pinHintDone", true);
        EXPECT_EQ(slurp(dir / aside[0]), bytes);
        EXPECT_EQ(Defaults(file).getBool("pinHintDone"), true);
    }
}

TEST_F(DefaultsTest, AValueThatDoesNotReadCostsOnlyItself) {
    // Nested far deeper than anything this store writes, yet valid JSON.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // Each fault stays within one entry, so the reader can still tell where that entry ends: the
    // brackets of [1,,2] balance although its content is wrong. The numbers 1e400 and -1e999 are
    // well-formed but beyond the range of a double. The bytes \xe9 and \xff are not UTF-8 where
    // they stand, one in a value and one in a key.
    const std::string bytes = "{\"bad\": \"caf\xe9\", \"broken\": [1,,2], \"deep\": " + deep +
                              ", \"far\": 1e400, \"later\": {\"type\": \"date\", \"value\": -1e999},\n"
                              " \"menuNudge\": 2.5, \"\xff\": true, \"savedTiles\": {\"type\": \"data\", "
                              "\"value\": \"W10=\"}}";
    put(file, bytes);
    platform::CapturedLog log;
    Defaults defaults(file);
    EXPECT_TRUE(asideFiles().empty());
    EXPECT_EQ(defaults.getString("bad"), "caf\uFFFD");
    EXPECT_EQ(defaults.getBool("\uFFFD"), true);
    EXPECT_EQ(defaults.getDouble("menuNudge"), 2.5);
    // Data is stored as base64 text under a type marker, and "W10=" stands for the two bytes "[]".
    EXPECT_EQ(defaults.getData("savedTiles"), "[]");
    // The keys come sorted, not in file order. The replacement character is last because its UTF-8
    // form begins with a byte above the ASCII letters. The four entries that were not understood
    // are left out.
    EXPECT_EQ(defaults.keys(), (std::vector<std::string>{"bad", "menuNudge", "savedTiles", "\uFFFD"}));
    // entry() gives the text of a value as the file has it, even for keys that keys() does not
    // report. That is how 1e400 can be seen unchanged although no double holds it.
    EXPECT_EQ(defaults.entry("far"), "1e400");
    EXPECT_EQ(defaults.entry("broken"), "[1,,2]");
    EXPECT_EQ(defaults.entry("menuNudge"), "2.5");
    EXPECT_FALSE(defaults.entry("absent"));
    EXPECT_TRUE(
        log.contains("defaults: " + file.string() +
                     " holds text that is not UTF-8; it is read with U+FFFD in place of the bad bytes"));
    // Each unread entry gets its own message naming its key, so the user can find it in the file.
    for (const char* key : {"broken", "deep", "far", "later"})
        EXPECT_TRUE(log.contains(std::string("defaults: the value under ") + key +
                                 " is not understood; it is kept as it is"))
            << key;

    // Written back as they are until their keys are set.
    defaults.setBool("showTitles", true);
    // Setting a key whose old text was not understood replaces that text. From here on "broken" is
    // an ordinary integer, while "deep", "far" and "later" stay as raw text.
    defaults.setInteger("broken", 3);
    const std::string onDisk = slurp(file);
    // The whole nested text is compared, so a writer that shortened it or gave up part way would
    // be caught.
    EXPECT_NE(onDisk.find("\"deep\":" + deep + ","), std::string::npos);
    // The spaces inside the braces of "later" survive, while the spacing around the entries is the
    // writer's own. This shows that the value was copied as text and not parsed and printed again.
    EXPECT_NE(onDisk.find(R"("far":1e400,"later":{"type": "date", "value": -1e999},)"), std::string::npos);
    Defaults relaunched(file);
    EXPECT_EQ(relaunched.keys(),
              (std::vector<std::string>{"bad", "broken", "menuNudge", "savedTiles", "showTitles", "\uFFFD"}));
    EXPECT_EQ(relaunched.entry("far"), "1e400");
    EXPECT_TRUE(asideFiles().empty());
}

TEST_F(DefaultsTest, ABrokenFileIsKeptAsideAndWhatComesBeforeTheDamageIsRead) {
    // The colon after "c" is missing. Counting from zero, the 3 that stands in its place is byte
    // 23, the position named in the log line below. Entry "d" is well-formed but comes after the
    // damage, so it is not read.
    const std::string bytes = R"({"a": 1, "b": "x", "c" 3, "d": 4})";
    put(file, bytes);
    platform::CapturedLog log;
    {
        Defaults defaults(file);
        EXPECT_EQ(defaults.keys(), (std::vector<std::string>{"a", "b"}));
        const auto aside = asideFiles();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(slurp(dir / aside[0]), bytes);
        // Comparing the full list of lines also proves that nothing else was logged, such as a
        // second message for the entry "c".
        EXPECT_EQ(log.lines(), std::vector<std::string>{
                                   "defaults: " + file.string() + " is damaged at byte 23; kept aside as " +
                                   (dir / aside[0]).string() + ", the 2 entries before the damage are read"});
    }
    // Written at once: a relaunch finds them without any change made in between.
    EXPECT_EQ(Defaults(file).keys(), (std::vector<std::string>{"a", "b"}));
    // The file written after the damage is valid, so opening it again sets nothing more aside.
    EXPECT_EQ(asideFiles().size(), 1u);
}

// A file past the whole-file cap because of one bloated value: that value stays unread in
// the file kept aside, every other value is read.
TEST_F(DefaultsTest, AFileOverTheReadCapLosesOnlyItsOversizedValue) {
    // The value alone is longer than the cap, so the file is too large however little the other
    // entries add.
    const std::string bloated(platform::files::defaultReadCap + 1024, 'x');
    {
        // The scope closes the stream, so the file is complete on disk before the store opens it.
        std::ofstream out(file, std::ios::binary);
        out << R"({"analytics.queue": ")" << bloated << R"(", "menuNudge": 4, )"
            << R"("savedTiles": {"type": "data", "value": "W10="}, "showTitles": true})";
    }
    platform::CapturedLog log;
    Defaults defaults(file);
    EXPECT_EQ(defaults.keys(), (std::vector<std::string>{"menuNudge", "savedTiles", "showTitles"}));
    EXPECT_EQ(defaults.getData("savedTiles"), "[]");
    const auto aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u);
    // The kept file is still over the cap, so the large value was not cut away from it.
    EXPECT_GT(fs::file_size(dir / aside[0]), platform::files::defaultReadCap);
    EXPECT_TRUE(
        log.contains("defaults: the value under analytics.queue is too large to read; it is kept in " +
                     (dir / aside[0]).string()));
    // A new store reads the value from the file that took the old one's place, so the entries that
    // could be read were written back without any setter being called.
    EXPECT_EQ(Defaults(file).getInteger("menuNudge"), 4);
    // The three small entries need well under 200 bytes, so the bloated value can't have been
    // written back.
    EXPECT_LT(fs::file_size(file), 200u);
}

TEST_F(DefaultsTest, AFileThatCannotBeReadStaysWhereItIsAndIsNotWrittenOver) {
    // Too many open files: the soft limit lowered to the lowest free descriptor.
    put(file, R"({"showTitles": true})");
    {
        platform::CapturedLog log;
        struct rlimit before;
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
        // open() returns the lowest free descriptor, and closing it frees that number again. The
        // soft limit is one above the highest number allowed, so setting it to this number makes
        // the next open fail. With 0 to 4 in use, for example, the probe gets 5, and a limit of 5
        // permits only 0 to 4.
        const int lowest = ::open("/dev/null", O_RDONLY);
        ASSERT_GE(lowest, 0);
        ::close(lowest);
        struct rlimit tight = before;
        tight.rlim_cur = static_cast<rlim_t>(lowest);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
        // Only the construction runs under the tight limit. It is lifted right after, because the
        // checks below open files and folders themselves.
        Defaults defaults(file);
        ::setrlimit(RLIMIT_NOFILE, &before);

        EXPECT_TRUE(asideFiles().empty());
        EXPECT_FALSE(defaults.contains("showTitles"));
        defaults.setBool("pinHintDone", true);
        EXPECT_EQ(defaults.getBool("pinHintDone"), true) << "kept in memory";
        // The limit is back to normal by now, so a write could succeed. It is refused because the
        // store never learned what the file holds, and writing would destroy the unseen showTitles
        // entry.
        EXPECT_FALSE(defaults.synchronize());
        EXPECT_EQ(defaults.writeFault(), "the file could not be read, so nothing is written over it");
        EXPECT_EQ(slurp(file), R"({"showTitles": true})");
        EXPECT_EQ(log.lines(),
                  std::vector<std::string>{"defaults: " + file.string() +
                                           " could not be read (Too many open files); it stays as "
                                           "it is and changes stay in memory"});
    }
    // A folder where the file should be reads with an error too.
    fs::remove(file);
    // Something is placed inside the folder so that the check below can tell whether the store
    // moved, emptied or replaced it.
    fs::create_directories(file / "inside");
    Defaults folder(file);
    folder.setBool("pinHintDone", true);
    EXPECT_TRUE(fs::is_directory(file / "inside"));
    EXPECT_TRUE(asideFiles().empty());
    EXPECT_FALSE(folder.isWritten());
}

TEST_F(DefaultsTest, TheFoldersItMakesAreTheUsersAloneWhateverTheUmask) {
    // A umask of 0 takes nothing away, so modes that are too open would show. A umask of 0277
    // takes away even the owner's write bit: 0700 would become 0500 and 0600 would become 0400, so
    // the mode passed at creation is not enough on its own.
    for (const mode_t mask : {mode_t(0), mode_t(0277)}) {
        SCOPED_TRACE(mask);
        // Folders left from the first round would keep their mode, and the second umask would then
        // test nothing.
        fs::remove_all(dir / "made");
        const fs::path nested = dir / "made" / "tovira" / "defaults.json";
        // The umask belongs to the whole process, so it is put back before any assertion can leave
        // the test early.
        const mode_t before = ::umask(mask);
        Defaults defaults(nested);
        defaults.setBool("showTitles", true);
        ::umask(before);
        EXPECT_TRUE(defaults.isWritten());
        struct stat st;
        // Both levels are checked, since a helper that makes missing parents could give the right
        // mode to the last folder only.
        for (const fs::path& made : {dir / "made", dir / "made" / "tovira"}) {
            ASSERT_EQ(::stat(made.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
        }
        ASSERT_EQ(::stat(nested.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // A folder that was there already keeps its mode.
    fs::permissions(dir, fs::perms(0755));
    Defaults(dir / "defaults.json").setBool("showTitles", true);
    EXPECT_EQ(fs::status(dir).permissions(), fs::perms(0755));
}

TEST_F(DefaultsTest, ASecondUnreadableFileGetsItsOwnAsideName) {
    // The two loads run back to back, so the second must find a name that is still free, or it
    // would overwrite the bytes kept from the first.
    put(file, "first");
    (void)Defaults(file);
    put(file, "second");
    (void)Defaults(file);
    const auto aside = asideFiles();
    ASSERT_EQ(aside.size(), 2u);
    // The order of the aside names need not be the order in which they were made, so the contents
    // are sorted before they are compared.
    std::vector<std::string> kept{slurp(dir / aside[0]), slurp(dir / aside[1])};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"first", "second"}));
}

TEST_F(DefaultsTest, EntriesItDoesNotUnderstandAreKeptVerbatim) {
    // "later" has a type marker that the store does not know, and "mixed" is a list that is not
    // made of strings alone. Both are valid JSON, so the file as a whole counts as readable.
    put(file, R"({"menuNudge": 2, "later": {"type": "mystery", "value": [1]}, "mixed": ["a", 1]})");
    platform::CapturedLog log;
    Defaults defaults(file);
    EXPECT_EQ(defaults.getDouble("menuNudge"), 2.0);
    EXPECT_FALSE(defaults.contains("later"));
    EXPECT_FALSE(defaults.contains("mixed"));
    EXPECT_TRUE(log.contains("defaults: the value under later is not understood; it is kept as it is"));
    EXPECT_TRUE(log.contains("defaults: the value under mixed is not understood; it is kept as it is"));

    defaults.setBool("showTitles", false);
    // The comparison is made on parsed JSON, so it checks the kept values and does not depend on
    // spacing or the order of keys.
    auto onDisk = nlohmann::json::parse(slurp(file));
    EXPECT_EQ(onDisk["later"], nlohmann::json::parse(R"({"type": "mystery", "value": [1]})"));
    EXPECT_EQ(onDisk["mixed"], nlohmann::json::parse(R"(["a", 1])"));
    EXPECT_EQ(onDisk["showTitles"], false);

    defaults.setInteger("mixed", 4);
    // contains() denies this key, yet remove() still has to drop its kept text from the file, as
    // the last check shows.
    defaults.remove("later");
    Defaults relaunched(file);
    EXPECT_EQ(relaunched.getInteger("mixed"), 4);
    EXPECT_FALSE(nlohmann::json::parse(slurp(file)).contains("later"));
}

TEST_F(DefaultsTest, WritesReplaceTheFileWholeAndLeaveNoTemporaryFiles) {
    Defaults defaults(file);
    // The first value makes the file long. If later, shorter contents were written over it in
    // place without cutting it, the rest of this text would remain at the end.
    defaults.setString("big", std::string(100000, 'x'));
    defaults.setInteger("small", 1);
    for (int i = 0; i < 20; ++i)
        defaults.setInteger("count", i);
    defaults.remove("big");

    const std::string onDisk = slurp(file);
    EXPECT_LT(onDisk.size(), 100u) << "the old, longer contents are gone entirely";
    EXPECT_EQ(Defaults::decode(onDisk), (DefaultsValue::Dictionary{{"small", DefaultsValue::integer(1)},
                                                                   {"count", DefaultsValue::integer(19)}}));
    // The exact listing after more than twenty writes shows that each temporary file was renamed
    // or removed.
    EXPECT_EQ(platform::files::list(dir), std::vector<std::string>{"defaults.json"});
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "only the user reads the settings";

    // Setting the value a key already holds writes nothing; each real change is a new file.
    const auto inode = st.st_ino;
    // The inode number tells a rewritten file from an untouched one. A replacement is made while
    // the old file still exists, so the two can't share a number.
    defaults.setInteger("count", 19);
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, inode);
    defaults.setInteger("count", 20);
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_NE(st.st_ino, inode);

    // synchronize() puts the values back even when the file vanished underneath.
    fs::remove(file);
    // Nothing is waiting to be written here, as the last set already reached the disk.
    // synchronize() therefore has to notice or ignore that and write all the same.
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(Defaults(file).getInteger("count"), 20);
}

TEST_F(DefaultsTest, AFailedWriteIsLoggedOnceAndRetried) {
    // A plain file stands where the parent folder has to be, so the folder can't be made and every
    // write to the path below it fails.
    put(dir / "blocker", "a file where the folder should be");
    const fs::path blocked = dir / "blocker" / "defaults.json";
    platform::CapturedLog log;
    Defaults defaults(blocked);
    EXPECT_TRUE(defaults.isWritten()) << "nothing changed yet";
    defaults.setInteger("a", 1);
    defaults.setInteger("b", 2);
    EXPECT_EQ(defaults.getInteger("b"), 2) << "the value is kept in memory";
    EXPECT_FALSE(defaults.isWritten());
    // Setting an equal value normally needs no write. It must not mark the store as written here,
    // because the value it equals exists only in memory.
    defaults.setInteger("b", 2); // the same value again: still not on disk
    EXPECT_FALSE(defaults.isWritten());
    EXPECT_FALSE(defaults.synchronize());
    EXPECT_EQ(defaults.writeFault(), "Not a directory");
    // Several failed attempts in a row leave a single line, so a lasting fault does not fill the
    // log.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"defaults: could not write " + blocked.string() +
                                                    " (Not a directory); changes stay in memory until a "
                                                    "write succeeds"});
    fs::remove(dir / "blocker");
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_TRUE(defaults.isWritten());
    EXPECT_FALSE(defaults.writeFault());
    // Key "a" was set during the first failed write. Finding it here shows that one later success
    // writes all the pending values, not just the newest.
    EXPECT_EQ(Defaults(blocked).getInteger("a"), 1);

    // A full disk, injected.
    Defaults::failWritesForTesting(ENOSPC);
    // Only this one set runs with the injected error, which is lifted before anything else is
    // written.
    defaults.setInteger("a", 2);
    Defaults::failWritesForTesting(std::nullopt);
    EXPECT_EQ(defaults.writeFault(), "No space left on device");
    // The file still holds the old value, so a write that fails leaves the previous contents
    // whole.
    EXPECT_EQ(Defaults(blocked).getInteger("a"), 1);
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(Defaults(blocked).getInteger("a"), 2);
}

TEST_F(DefaultsTest, ConcurrentWritersNeverLoseTheNewestState) {
    Defaults defaults(file);
    constexpr int threads = 4, each = 25;
    std::vector<std::thread> workers;
    // The thread number is captured by value because the loop changes it while the threads run.
    // The rest is captured by reference and stays alive until the joins below.
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < each; ++i) {
                // Every write has its own key, such as "t2.7" holding 7, so no thread can hide the
                // loss of another's value.
                defaults.setInteger("t" + std::to_string(t) + "." + std::to_string(i), i);
                (void)defaults.getInteger("t0.0");
            }
        });
    // All threads must be finished before the file is counted, and before the store they refer to
    // is destroyed.
    for (auto& w : workers)
        w.join();
    // 4 threads with 25 keys each make 100. The count comes from the file, so an older state
    // written after a newer one would leave it short.
    EXPECT_EQ(Defaults(file).keys().size(), std::size_t(threads * each));
}

TEST_F(DefaultsTest, TheStandardStoreLivesInTheConfigurationFolder) {
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "/conf");
        EXPECT_EQ(Defaults::folder(), fs::path("/conf/tovira"));
    }
    {
        // A relative path in the variable is ignored, and the folder falls back to .config under
        // the home folder, which is overridden so that the real one is not used.
        ScopedEnv xdg("XDG_CONFIG_HOME", "relative");
        platform::files::setHomeForTesting(dir / "home");
        EXPECT_EQ(Defaults::folder(), dir / "home" / ".config" / "tovira");
        EXPECT_EQ(Defaults::standardFile(), dir / "home" / ".config" / "tovira" / "defaults.json");
    }

    // Moving the standard store keeps the same object; its values follow its file.
    Defaults::setFolderForTesting(dir / "a");
    // The reference is taken once and used through all the moves below, as it would be by code
    // that holds on to the standard store.
    Defaults& standard = Defaults::standard();
    EXPECT_EQ(standard.file(), dir / "a" / "defaults.json");
    standard.setBool("loginItemOffered", true);
    EXPECT_EQ(Defaults(dir / "a" / "defaults.json").getBool("loginItemOffered"), true)
        << "the folder is made when first written";

    Defaults::setFolderForTesting(dir / "b");
    EXPECT_EQ(&Defaults::standard(), &standard);
    // Folder "b" has no file, so the store must be empty after the move. Going back to "a" finds
    // the value again, which shows that the move dropped it from memory only.
    EXPECT_FALSE(standard.contains("loginItemOffered"));
    Defaults::setFolderForTesting(dir / "a");
    EXPECT_EQ(standard.getBool("loginItemOffered"), true);

    Defaults::useInMemoryStandardForTesting();
    EXPECT_FALSE(standard.file());
    EXPECT_TRUE(standard.keys().empty());
    // With no file behind it, the standard store must keep this value through restart(), since
    // there is nowhere to read it from again.
    standard.setInteger("x", 1);
    standard.restart();
    EXPECT_EQ(standard.getInteger("x"), 1);
}
