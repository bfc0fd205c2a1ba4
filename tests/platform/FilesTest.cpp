/*
 * Checks the file helpers against real files and folders: where the home, temporary and resource
 * folders are, and how files are read, listed, written, removed and looked up. Each test builds a
 * small tree in its own folder through put(), calls one group of helpers on it and compares the
 * results with the known contents. Failure is mostly reported as an empty optional or false, so
 * the tests take care to tell "nothing there" from "there but empty". The folder overrides are
 * shared by the whole process and are cleared after each test.
 */
#include "platform/files.h"
#include "support/ScopedEnv.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <sys/stat.h>

namespace fs = std::filesystem;
namespace files = platform::files;

namespace {

// A fresh, empty folder per test under the build's test output.
class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override { dir = freshTestFolder("files"); }
    // All three are cleared whichever of them a test has set, so a test that stops early at a
    // failed assertion can't redirect the next one.
    void TearDown() override {
        files::setHomeForTesting(std::nullopt);
        files::setTemporaryForTesting(std::nullopt);
        files::setResourceFolderForTesting(std::nullopt);
    }
    // Returns the full path, ready to pass to the helpers. Tests also use it for nested names such
    // as "a/inner", so they count on writeFile to make the missing parent folders.
    fs::path put(const fs::path& relative, const std::string& bytes) {
        fs::path path = dir / relative;
        writeFile(path, bytes);
        return path;
    }
    fs::path dir;
};

} // namespace

TEST_F(FilesTest, HomeAndTemporaryFolders) {
    {
        ScopedEnv home("HOME", "/somewhere/home");
        ScopedEnv tmp("TMPDIR", "/somewhere/tmp");
        EXPECT_EQ(files::home(), fs::path("/somewhere/home"));
        EXPECT_EQ(files::temporary(), fs::path("/somewhere/tmp"));

        // An override wins over the environment, and clearing it brings the variables back into
        // use. The values must therefore not be remembered from the first call.
        files::setHomeForTesting(dir / "h");
        files::setTemporaryForTesting(dir / "t");
        EXPECT_EQ(files::home(), dir / "h");
        EXPECT_EQ(files::temporary(), dir / "t");
        files::setHomeForTesting(std::nullopt);
        files::setTemporaryForTesting(std::nullopt);
        EXPECT_EQ(files::home(), fs::path("/somewhere/home"));
    }
    {
        // A relative or missing variable is not trusted.
        ScopedEnv home("HOME", "relative/home");
        ScopedEnv tmp("TMPDIR", nullptr);
        // Which folder serves as the fallback depends on the machine, so the test asks only that
        // it is absolute and not the value that was refused.
        EXPECT_TRUE(files::home().is_absolute());
        EXPECT_NE(files::home(), fs::path("relative/home"));
        EXPECT_EQ(files::temporary(), fs::path("/tmp"));
    }
}

TEST_F(FilesTest, ReadsRangesAtAnyOffset) {
    const fs::path path = put("digits", "0123456789");
    // The largest count shows up careless arithmetic: 3 plus this value wraps round to 2, an end
    // that lies before the start.
    constexpr auto huge = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        std::uint64_t offset, count;
        std::string expected;
    };
    // The file has ten bytes, so offset 10 is exactly its end and 11 is past it. Both give an
    // empty string, as does a count of 0, and a count that reaches too far is cut to what is
    // there.
    const Case cases[] = {
        {0, 4, "0123"}, {8, 10, "89"}, {3, huge, "3456789"}, {3, 0, ""},
        {10, 5, ""},    {11, 1, ""},   {huge, 1, ""},        {huge, huge, ""},
    };
    for (const auto& c : cases) {
        auto got = files::readRange(path, c.offset, c.count);
        // A range past the end is a successful read of nothing, so the optional must be filled. A
        // missing file or a folder, checked below, leaves it empty.
        ASSERT_TRUE(got) << c.offset << "+" << c.count;
        EXPECT_EQ(*got, c.expected) << c.offset << "+" << c.count;
    }
    EXPECT_FALSE(files::readRange(dir / "missing", 0, 4));
    EXPECT_FALSE(files::readRange(dir, 0, 4));
}

TEST_F(FilesTest, WholeReadsRespectTheCap) {
    std::string bytes = "ab";
    bytes += '\0';
    // The literal is split because a hex escape takes in all the hex digits that follow, and "c"
    // and "d" are such digits. With the zero byte added above, the file comes to six bytes.
    bytes += "\xff"
             "cd";
    const fs::path path = put("six", bytes);
    EXPECT_EQ(files::read(path), bytes);
    // The cap includes its own value: six bytes pass a cap of 6 and are refused at 5. By the same
    // rule an empty file passes a cap of 0.
    EXPECT_EQ(files::read(path, 6), bytes);
    EXPECT_FALSE(files::read(path, 5)) << "a file over the cap is refused, not cut";
    EXPECT_EQ(files::read(put("empty", ""), 0), std::string());
    EXPECT_FALSE(files::read(dir / "missing"));
    EXPECT_FALSE(files::read(dir)) << "a folder is not a file";
}

TEST_F(FilesTest, SizesDatesAndKinds) {
    const fs::path path = put("f", "12345");
    // The first entry is the access time and the second the modification time. They differ so that
    // returning the wrong one would be noticed, and the half second shows that fractions are kept.
    const struct timespec times[2] = {{1'700'000'000, 250'000'000}, {1'700'000'123, 500'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

    EXPECT_EQ(files::size(path), 5u);
    ASSERT_TRUE(files::modified(path));
    EXPECT_DOUBLE_EQ(*files::modified(path), 1'700'000'123.5);
    EXPECT_TRUE(files::exists(path));
    EXPECT_FALSE(files::isDirectory(path));
    EXPECT_TRUE(files::exists(dir));
    EXPECT_TRUE(files::isDirectory(dir));
    // A folder exists and has a date, but it has no size here, so callers can't mistake it for a
    // file.
    EXPECT_FALSE(files::size(dir));

    const fs::path missing = dir / "nope";
    EXPECT_FALSE(files::exists(missing));
    EXPECT_FALSE(files::isDirectory(missing));
    EXPECT_FALSE(files::size(missing));
    EXPECT_FALSE(files::modified(missing));
}

TEST_F(FilesTest, ListsFoldersSortedWithDatesWhenAsked) {
    put("b.txt", "b");
    put(".hidden", "h");
    put("a/inner", "x");
    const struct timespec times[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "b.txt").c_str(), times, 0), 0);

    // Hidden names are included, and the content of "a" is not, so the listing covers one level
    // only. The dot sorts before the letters.
    EXPECT_EQ(files::list(dir), (std::vector<std::string>{".hidden", "a", "b.txt"}));

    const auto plain = files::entries(dir, false);
    ASSERT_EQ(plain.size(), 3u);
    // The indexes rely on the sorted order above: 1 is the folder "a" and 2 is "b.txt".
    EXPECT_TRUE(plain[1].isDirectory);
    EXPECT_FALSE(plain[2].isDirectory);
    for (const auto& e : plain)
        EXPECT_FALSE(e.modified) << e.name;

    const auto dated = files::entries(dir, true);
    ASSERT_EQ(dated.size(), 3u);
    EXPECT_EQ(dated[2].name, "b.txt");
    EXPECT_EQ(dated[2].modified, 1'600'000'000.0);
    for (const auto& e : dated)
        EXPECT_TRUE(e.modified) << e.name;

    EXPECT_TRUE(files::list(dir / "missing").empty());
    // A missing folder and a plain file both give an empty list, so callers can't tell them from
    // an empty folder by the list alone.
    EXPECT_TRUE(files::list(dir / "b.txt").empty());
}

TEST_F(FilesTest, AtomicWriteReplacesTheFileWhole) {
    // The old contents are much longer than the new ones, so any remainder of them would show in
    // the comparison below.
    const fs::path path = put("note", std::string(5000, 'x'));
    ASSERT_TRUE(files::writeAtomically(path, "12345", 0640));
    EXPECT_EQ(slurp(path), "12345");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask also covers the set-user, set-group and sticky bits, which must not be set.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    ASSERT_TRUE(files::writeAtomically(dir / "fresh", ""));
    EXPECT_EQ(files::size(dir / "fresh"), 0u);
    EXPECT_EQ(files::list(dir), (std::vector<std::string>{"fresh", "note"})) << "no temporary file is left";

    // Failures leave nothing behind and say so.
    EXPECT_FALSE(files::writeAtomically(dir / "no-such-folder" / "f", "x"));
    fs::create_directories(dir / "folder");
    EXPECT_FALSE(files::writeAtomically(dir / "folder", "x")) << "a folder is not replaced by a file";
    EXPECT_TRUE(files::isDirectory(dir / "folder"));
    // The full listing shows that neither failed call left a temporary file, and that the missing
    // parent folder was not created.
    EXPECT_EQ(files::list(dir), (std::vector<std::string>{"folder", "fresh", "note"}));
}

TEST_F(FilesTest, RemoveIsDoneWhenTheFileIsGone) {
    const fs::path path = put("pid", "42");
    EXPECT_TRUE(files::remove(path));
    EXPECT_FALSE(files::exists(path));
    // The result tells whether the path is free afterwards, not whether this call removed
    // something, so a second call succeeds too.
    EXPECT_TRUE(files::remove(path)) << "already gone";
    fs::create_directories(dir / "folder");
    // The folder is empty, so it is refused for being a folder and not for having contents.
    EXPECT_FALSE(files::remove(dir / "folder"));
}

TEST_F(FilesTest, FindsResourcesInTheOverrideAndRefusesPathTricks) {
    const fs::path resources = dir / "resources";
    put("resources/MarkWeights.json", "{}");
    put("resources/SVGL/slack.png", "png");
    put("resources/SVGL/deep/x.svg", "svg");
    put("resources/LICENSE", "text");
    put("resources/folder.json/inside", "a folder named like a resource");
    put("secret.json", "outside the resources");
    // This file and top.json exist at places that the paths with dots below lead to. The refusals
    // then prove that the form of the path is checked, not just that nothing was found.
    put("resources/SVGL/secret.json", "inside, but reached through ..");
    put("resources/top.json", "inside, but reached through ..");
    files::setResourceFolderForTesting(resources);

    EXPECT_EQ(files::resource("MarkWeights", "json"), resources / "MarkWeights.json");
    EXPECT_EQ(files::resource("slack", "png", "SVGL"), resources / "SVGL" / "slack.png");
    EXPECT_EQ(files::resource("x", "svg", "SVGL/deep"), resources / "SVGL" / "deep" / "x.svg");
    // With an empty extension no dot is added to the name.
    EXPECT_EQ(files::resource("LICENSE", ""), resources / "LICENSE");
    EXPECT_FALSE(files::resource("slack", "png")) << "not in the top folder";
    EXPECT_FALSE(files::resource("folder", "json")) << "a folder is not a resource";

    using namespace std::string_literals;
    struct Trick {
        std::string name, ext, subdirectory;
    };
    // The entries with the s suffix keep their zero byte. As plain literals they would be cut at
    // it and turn into valid requests, for example "slack" with "png". Several others point at
    // real files too: "SVGL/slack" is refused because a name may not hold a separator, and the
    // test folder's own path because a subdirectory must be relative.
    const Trick tricks[] = {
        {"../secret", "json", ""},
        {"secret", "json", ".."},
        {"top", "json", "SVGL/.."},
        {"secret", "json", "SVGL/../SVGL"},
        {"secret", "json", "./SVGL"},
        {"SVGL/slack", "png", ""},
        {"slack", "png/..", "SVGL"},
        {"..", "", ""},
        {".", "", ""},
        {"", "json", ""},
        {"slack\0x"s, "png", "SVGL"},
        {"slack", "png\0"s, "SVGL"},
        {"slack", "png", "SVGL\0"s},
        {"secret", "json", dir.string()},
        {"slack", "png", "/SVGL"},
    };
    for (const auto& t : tricks)
        EXPECT_FALSE(files::resource(t.name, t.ext, t.subdirectory))
            << "[" << t.name << "] [" << t.ext << "] [" << t.subdirectory << "]";
}

TEST_F(FilesTest, FindsResourcesInTheBuildTreeWithoutAnOverride) {
    // No override is set in this test, so the lookup falls back to the resource folder whose path
    // was fixed when the tests were built.
    EXPECT_EQ(files::resource("SimpleIcons", "json"), fs::path(TOVIRA_RESOURCE_DIR) / "SimpleIcons.json");
    EXPECT_FALSE(files::resource("no-such-resource", "json"));
    EXPECT_FALSE(files::resource("SimpleIcons", "json", "../resources")) << "there, but reached through ..";
}
