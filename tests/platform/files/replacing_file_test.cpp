// What a replaced file keeps and what is never written through: new files
// are the user's alone, a replaced one keeps its mode, group and access
// list, and a name that leads elsewhere than it did, or a link someone else
// made, is left as it is. The cases with two users run as two ordinary
// users of an office group in a folder they share (2775).
#include "platform/files/replacing_file.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "shared_folder_users.h"

namespace {

namespace fs = std::filesystem;
using namespace shared_folder;

class ReplacingFileTest : public ::testing::Test {
protected:
    ReplacingFileTest()
    {
        // mkdtemp rewrites the six X's in place, so the template has to be a writable array rather
        // than a string literal.
        char tmpl[] = "/tmp/replacing_file_test.XXXXXX";
        // mkdtemp makes the folder 0700; it is widened to 0755 right after, so the ordinary users
        // the link tests act as can reach the folders inside it.
        root = ::mkdtemp(tmpl);
        ::chmod(root.c_str(), 0755);
        // Both folder paths end in a slash, so the tests append names to them directly.
        dir = root + "/shared/";
        makeSharedFolder(dir);
        // home is 0700, owned by kAnna with group kOffice, so only kAnna can enter it; the link
        // tests put her startup file there.
        home = root + "/anna/";
        ::mkdir(home.c_str(), 0700);
        ::chown(home.c_str(), kAnna, kOffice);
    }
    ~ReplacingFileTest() override
    {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        fs::remove_all(root, ec);
    }

    // Replaces `path` with `text`; "" or the failure's message.
    static std::string replace(const std::string& path, const std::string& text, platform::ExpectedFile expected = {})
    {
        // Only platform::Error becomes a message; any other exception leaves the helper and fails
        // the test. The second constructor argument is passed as empty braces, and expected
        // defaults to an empty ExpectedFile, as in the "first write" case below.
        try {
            platform::ReplacingFile file(path, {}, expected);
            file.write(text);
            file.commit();
        } catch (const platform::Error& e) {
            return e.what();
        }
        return "";
    }

    // The tests use the number of names to see that no temporary file is left beside the one
    // replaced.
    std::vector<std::string> names(const std::string& folder) const
    {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    std::string root, dir, home;
};

// lstat rather than stat, so for a link the link itself is described; the struct starts zeroed.
struct stat statOf(const std::string& path)
{
    struct stat st{};
    ::lstat(path.c_str(), &st);
    return st;
}

TEST_F(ReplacingFileTest, createsFilesForTheUserAloneAndKeepsTheModeAndGroupOfAReplacedOne)
{
    // With umask 022 a plain create would give 0644, so expecting 0600 shows the new file's mode
    // does not come from the umask. Only EXPECTs come before the old umask is put back, so it is
    // restored even when a check fails.
    const mode_t saved = ::umask(022);
    const std::string fresh = root + "/fresh.dat";
    EXPECT_EQ(replace(fresh, "nuovo"), "");
    EXPECT_EQ(statOf(fresh).st_mode & 07777, 0600u) << "not 0644: the register is nobody else's";

    // A register shared with the office through its group.
    const std::string shared = root + "/shared.dat";
    // Giving the file to kOffice works only for root or for an owner who is in that group, so the
    // group is checked only when running as root; the mode 0640 is checked in every case.
    writeBytes(shared, "vecchio");
    ::chown(shared.c_str(), ::geteuid(), kOffice);
    ::chmod(shared.c_str(), 0640);
    EXPECT_EQ(replace(shared, "nuovo"), "");
    EXPECT_EQ(readBytes(shared), "nuovo");
    EXPECT_EQ(statOf(shared).st_mode & 07777, 0640u);
    if (::geteuid() == 0) {
        EXPECT_EQ(statOf(shared).st_gid, kOffice);
    }
    ::umask(saved);
}

// An access list as the kernel stores it: version 2, then (tag, permissions,
// id) for the owner, one more user, the group, the mask and the others.
std::string accessList(uid_t extraUser)
{
    std::string blob;
    // Both writers push the low byte first: put32(2) appends 02 00 00 00, and put16(6) appends 06
    // 00.
    const auto put32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) blob.push_back(char((v >> (8 * i)) & 0xFF)); };
    const auto put16 = [&](std::uint16_t v) { for (int i = 0; i < 2; ++i) blob.push_back(char((v >> (8 * i)) & 0xFF)); };
    // Each entry is eight bytes, so the whole list is 4 + 5 × 8 = 44 bytes.
    const auto entry = [&](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) { put16(tag); put16(perm); put32(id); };
    put32(2);
    entry(0x01, 6, 0xFFFFFFFF);   // owner rw
    entry(0x02, 4, extraUser);     // one more user r
    entry(0x04, 0, 0xFFFFFFFF);   // group none
    entry(0x10, 4, 0xFFFFFFFF);   // mask r
    entry(0x20, 0, 0xFFFFFFFF);   // others none
    return blob;
}

TEST_F(ReplacingFileTest, keepsTheAccessListTheUserGaveTheFile)
{
    const std::string path = root + "/acl.dat";
    writeBytes(path, "vecchio");
    const std::string list = accessList(kBruno);
    // setxattr fails where the file system keeps no access lists; the test is then skipped, not
    // failed.
    if (::setxattr(path.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) != 0)
        GTEST_SKIP() << "no access lists on this file system";
    EXPECT_EQ(replace(path, "nuovo"), "");
    // The buffer is 64 bytes larger than the list that was set, so a longer stored list would
    // still be read whole and show up as a mismatch.
    std::string after(list.size() + 64, '\0');
    const ssize_t n = ::getxattr(path.c_str(), "system.posix_acl_access", after.data(), after.size());
    ASSERT_GT(n, 0) << "the access list is gone";
    // Trimmed to the n bytes getxattr returned, so the comparison is byte for byte with what was
    // set, the kBruno entry included.
    after.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(after, list);
}

// What the name leads to when the replacement starts, against what the
// writer knew of it.
struct NameCase {
    const char* name;
    // Makes the file as the case needs it and returns what the writer knows of it, recorded by
    // ExpectedFile::at or left empty.
    std::function<platform::ExpectedFile(const std::string& path)> arrange;
    // Whether the write must succeed; why is compared only when it must not.
    bool replaced;
    std::string why;  // the refusal's reason, between the name and ": non viene sovrascritto"
};

TEST_F(ReplacingFileTest, replacesOnlyTheFileItKnew)
{
    // ExpectedFile::at records whatever the name leads to when it is called; "first write" passes
    // an empty ExpectedFile, and the replacement goes ahead over the file that is there.
    const NameCase cases[] = {
        {"the same file", [](const std::string& p) { writeBytes(p, "letto"); return platform::ExpectedFile::at(p); },
         true, ""},
        {"first write", [](const std::string& p) { writeBytes(p, "letto"); return platform::ExpectedFile{}; }, true, ""},
        {"gone meanwhile: made anew",
         [](const std::string& p) {
             // The record is taken and then the file is removed, so the name leads to nothing when
             // the replacement starts, and the file is made anew.
             writeBytes(p, "letto");
             const auto known = platform::ExpectedFile::at(p);
             fs::remove(p);
             return known;
         },
         true, ""},
        {"another file in its place",
         [](const std::string& p) {
             // Writing beside the name and renaming over it puts a different file under the same
             // name, instead of rewriting the recorded one in place.
             writeBytes(p, "letto");
             const auto known = platform::ExpectedFile::at(p);
             writeBytes(p + ".new", "altro");
             fs::rename(p + ".new", p);
             return known;
         },
         false, "è stato sostituito da un altro file dopo che il programma lo ha letto o scritto"},
        {"a file where there was none",
         [](const std::string& p) {
             // The record is taken while the name leads to nothing, and only then does a file
             // appear there.
             const auto known = platform::ExpectedFile::at(p);
             writeBytes(p, "altro");
             return known;
         },
         false, "è stato creato da altri mentre il programma era aperto"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = root + "/name.dat";
        // Clears what the previous case left; fs::remove returns false instead of throwing when
        // there is nothing to remove.
        fs::remove(path);
        const platform::ExpectedFile known = c.arrange(path);
        const std::string before = readBytes(path);
        const std::string error = replace(path, "nuovo", known);
        if (c.replaced) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(readBytes(path), "nuovo");
        } else {
            // A refusal is worded as the quoted path, the case's reason and the fixed ending, and
            // the file keeps the bytes it had before.
            EXPECT_EQ(error, "Il file \"" + path + "\" " + c.why + ": non viene sovrascritto");
            EXPECT_EQ(readBytes(path), before);
        }
        // root should hold three entries, shared, anna and name.dat, whether the write succeeded
        // or was refused; a leftover temporary would make four.
        EXPECT_EQ(names(root).size(), 3u) << "no temporary left beside the file";
    }
}

// Construction passes its check, since the file is still the recorded one. The swap happens after
// write and before commit, so the refusal shows that commit looks at the name again, and the other
// file stays as it was.
TEST_F(ReplacingFileTest, checksTheNameAgainJustBeforeReplacingIt)
{
    const std::string path = root + "/slow.dat";
    writeBytes(path, "letto");
    std::string error;
    try {
        platform::ReplacingFile file(path, {}, platform::ExpectedFile::at(path));
        file.write("nuovo");
        // Someone puts a file of theirs there while the text is written.
        writeBytes(path + ".new", "altro");
        fs::rename(path + ".new", path);
        file.commit();
    } catch (const platform::Error& e) {
        error = e.what();
    }
    EXPECT_EQ(error, "Il file \"" + path + "\" è stato sostituito da un altro file dopo che il programma lo ha letto o "
                     "scritto: non viene sovrascritto");
    EXPECT_EQ(readBytes(path), "altro");
}

// sameAsReplaced compares the written text with the current file; "ugual" is a prefix of the old
// bytes and still counts as different.
TEST_F(ReplacingFileTest, tellsWhetherTheNewTextIsTheOldFileByteForByte)
{
    const std::string path = root + "/same.dat";
    writeBytes(path, "uguale");
    for (const auto& [text, same] : {std::pair<std::string, bool>{"uguale", true}, {"diverso", false}, {"ugual", false}}) {
        // Each ReplacingFile goes out of scope without commit, and the last check shows the file
        // is then left untouched.
        platform::ReplacingFile file(path);
        file.write(text);
        EXPECT_EQ(file.sameAsReplaced(), same) << text;
    }
    EXPECT_EQ(readBytes(path), "uguale") << "nothing committed";
}

// A link in the shared folder, as each of the two users may leave it,
// and what Anna's write through the name does.
struct LinkCase {
    const char* name;
    // linkOwner makes the symlink. targetIsAnnas picks kAnna's startup file in her home or a
    // kBruno file in the shared folder. followed says whether kAnna's write goes through. why may
    // hold "{target}", which is filled in with the target path.
    uid_t linkOwner;
    bool targetIsAnnas;
    bool followed;
    std::string why;
};

TEST_F(ReplacingFileTest, neverFollowsALinkOfAnotherUserNorIntoAnotherUsersFile)
{
    if (!canActAsUsers()) GTEST_SKIP() << "needs root to act as two ordinary users";
    const LinkCase cases[] = {
        {"Anna's own link to her file", kAnna, true, true, ""},
        {"Bruno's link to Anna's startup file", kBruno, true, false,
         "è un collegamento creato da un altro utente (\"utente 64102\")"},
        {"Anna's link to Bruno's file", kAnna, false, false, "è un collegamento a \"{target}\", un file di un altro utente (\"utente 64102\")"},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses the same link name in the shared folder; fs::remove on a symlink removes
        // the link, not its target.
        const std::string link = dir + "Scaddata.dat";
        const std::string target = c.targetIsAnnas ? home + ".bashrc" : dir + "bruno.dat";
        fs::remove(link);
        // The target is written, given an owner and a mode afresh in each case, so a case that
        // writes through it cannot change what the next one sees.
        writeBytes(target, "echo ciao\n");
        ::chown(target.c_str(), c.targetIsAnnas ? kAnna : kBruno, kOffice);
        ::chmod(target.c_str(), 0664);
        // The link is made while acting as linkOwner, so the link itself belongs to that user.
        ASSERT_TRUE(runAs(c.linkOwner, [&] { return ::symlink(target.c_str(), link.c_str()) == 0; }));
        // Taken before the write, so the inode and owner can be compared afterwards.
        const struct stat before = statOf(target);

        std::string error = "not run";
        // The callback runs as kAnna and reports through files. The message goes to the shared
        // folder when the outcome is unexpected, and the ASSERT shows it; it goes to her home
        // whenever a refusal is expected, and is read back below.
        ASSERT_TRUE(runAs(kAnna, [&] {
            const std::string e = replace(link, "registro");
            const bool asExpected = c.followed ? e.empty() : !e.empty();
            if (!asExpected) writeBytes(dir + "error.txt", e);
            if (!c.followed) writeBytes(home + "error.txt", e);
            return asExpected;
        })) << readBytes(dir + "error.txt");
        if (c.followed) {
            EXPECT_EQ(readBytes(target), "registro");
            EXPECT_EQ(statOf(target).st_mode & 0777, 0664u);
        } else {
            std::string why = c.why;
            // "{target}" is eight characters long and is replaced by the actual target path.
            if (const auto at = why.find("{target}"); at != std::string::npos) why.replace(at, 8, target);
            EXPECT_EQ(readBytes(home + "error.txt"), "Il file \"" + link + "\" " + why + ": non viene sovrascritto");
            EXPECT_EQ(readBytes(target), "echo ciao\n");
            // The same inode and owner mean the target was neither replaced by a new file nor
            // handed to kAnna.
            EXPECT_EQ(statOf(target).st_ino, before.st_ino);
            EXPECT_EQ(statOf(target).st_uid, before.st_uid) << "never handed over to the one who ran the program";
        }
        EXPECT_TRUE(S_ISLNK(statOf(link).st_mode)) << "the link stays a link";
        // Removed so the next case cannot read a stale message.
        fs::remove(home + "error.txt");
    }
}

} // namespace
