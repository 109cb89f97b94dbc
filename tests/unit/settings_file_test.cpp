// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <optional>

#include "support/child_process.h"
#include "support/temp_folder.h"
#include "widgets/ini_text.h"

// Checks the settings file from the inside out: how SettingsInteger parses a number, how
// WithIniValue edits the text, and how SettingsFile reads and writes real files. One table of
// edits drives both the text function and the file, so the two must agree byte for byte. Later
// tests cover permissions, symbolic links and defaults. Failing writes go through TryWrite, whose
// outcome fits in an int so that a child process running as another user can return it, and
// ExpectUnableToWrite then checks that nothing was changed or left behind.
TEST(SettingsInteger, DecimalWithinInt32OrHexPatternElseDefault) {
    // No text here stands for -99, so that result means the default was used. "0075" is decimal
    // 75, where octal would give 61. Hex digits are a bit pattern: 0xFFFFFFFF has all 32 bits set
    // and reads as -1. A ninth digit is refused even when the value would be only 1, and so are a
    // sign before hex and a leading blank.
    const struct {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"500", 500},
        {"+7", 7},
        {"-1", -1},
        {"0075", 75},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", -99},  // out of range
        {"-2147483649", -99},
        {"0x200", 512},
        {"0X1f4", 500},
        {"$1F4", 500},
        {"0xFFFFFFFF", -1},  // eight digits taken as a 32-bit pattern
        {"$80000000", INT32_MIN},
        {"0x000000001", -99},  // nine digits
        {"0x", -99},
        {"$", -99},
        {"0xG1", -99},
        {"-0x10", -99},
        {"", -99},
        {"Custom", -99},
        {"12a", -99},
        {"1.5", -99},
        {" 12", -99},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SettingsInteger(c.text, -99), c.expected) << "text '" << c.text << "'";
    }
}

using namespace std::string_literals;

// One edit of a file: the whole text before and after.
struct EditCase {
    const char* name;
    // A std::string, because some rows hold NUL bytes at which a C string would end. Those rows
    // also need the s suffix on their literals to keep what follows the NUL.
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

// Holds what a rewrite could easily lose: comments, blanks around "=" and at the end of a line, an
// empty line and a comment between two sections. It must stay above kEditCases, which is
// initialised from it.
const std::string kTechniciansFile =
    "; Vantrel tool settings, edited by hand\n"
    "[COMMS]\n"
    "# the USB adapter on the left\n"
    "RTUPORT = COM3\n"
    "RTUBAUD=57600\n"
    "\n"
    "INTERVAL=200   \n"
    "; options follow\n"
    "[OPTIONS]\n"
    "OUTPUT_CYCLE=ENABLED\n"
    "; end of file\n";

// Replaces the first match only. If `from` is missing, find gives npos and replace throws; in the
// table below that happens before main and ends the whole program, so a row has to match the
// file's text.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
}

// A new key goes after the section's last entry, or straight after the header if there is none, so
// comments leading to the next section stay with that section. In "[COMMS]\n;RTUPORT=COM1\n" the
// key therefore lands above the comment. A new section goes at the end, but before a lone "[" or a
// NUL byte, since behind those it would not be read as that section. Where a NUL cuts a line
// short, a line break is put in before the new key.
const EditCase kEditCases[] = {
    {"changes only the key's line", kTechniciansFile, "COMMS", "RTUBAUD", "19200",
     Replaced(kTechniciansFile, "RTUBAUD=57600", "RTUBAUD=19200")},
    {"keeps the key's own spelling and blanks", kTechniciansFile, "comms", "rtuport", "COM12",
     Replaced(kTechniciansFile, "RTUPORT = COM3", "RTUPORT = COM12")},
    {"adds a missing key after the section's last entry", kTechniciansFile, "OPTIONS",
     "PRESSURE_RANGE", "LOCKED",
     Replaced(kTechniciansFile, "ENABLED\n", "ENABLED\nPRESSURE_RANGE=LOCKED\n")},
    {"adds a key before comments that lead to the next section", kTechniciansFile, "COMMS", "EXTRA",
     "1", Replaced(kTechniciansFile, "200   \n", "200   \nEXTRA=1\n")},
    {"adds a missing section at the end", kTechniciansFile, "SETTINGS", "TEMP", "C",
     kTechniciansFile + "[SETTINGS]\nTEMP=C\n"},
    {"ends an unfinished last line first", "[COMMS]\nRTUPORT=COM1", "SETTINGS", "TEMP", "C",
     "[COMMS]\nRTUPORT=COM1\n[SETTINGS]\nTEMP=C\n"},
    {"adds to a section whose last line is unfinished", "[COMMS]\nRTUPORT=COM1", "COMMS", "RTUBAUD",
     "9600", "[COMMS]\nRTUPORT=COM1\nRTUBAUD=9600\n"},
    {"keeps Windows line breaks", "[COMMS]\r\nRTUPORT=COM1\r\n", "COMMS", "RTUBAUD", "9600",
     "[COMMS]\r\nRTUPORT=COM1\r\nRTUBAUD=9600\r\n"},
    {"reads a section behind a byte order mark", "\xEF\xBB\xBF[COMMS]\nRTUPORT=COM1\n", "COMMS",
     "RTUPORT", "COM2", "\xEF\xBB\xBF[COMMS]\nRTUPORT=COM2\n"},
    {"changes the last of duplicate keys, the one that is read",
     "[COMMS]\nRTUPORT=COM1\nRTUPORT=COM2\n", "COMMS", "RTUPORT", "COM3",
     "[COMMS]\nRTUPORT=COM1\nRTUPORT=COM3\n"},
    {"a key in another section is not the key", "[OTHER]\nRTUPORT=X\n[COMMS]\n", "COMMS", "RTUPORT",
     "COM5", "[OTHER]\nRTUPORT=X\n[COMMS]\nRTUPORT=COM5\n"},
    {"a commented-out key is not the key", "[COMMS]\n;RTUPORT=COM1\n", "COMMS", "RTUPORT", "COM5",
     "[COMMS]\nRTUPORT=COM5\n;RTUPORT=COM1\n"},
    {"sets an empty value", "[COMMS]\nRTUPORT=\n", "COMMS", "RTUPORT", "COM5",
     "[COMMS]\nRTUPORT=COM5\n"},
    {"creates the first section of an empty file", "", "COMMS", "RTUPORT", "COM5",
     "[COMMS]\nRTUPORT=COM5\n"},
    // A line of only "[" takes the next line that is not blank as its section name.
    {"a lone [ names its section on the next line", "[\n\n COMMS ]\nRTUPORT=COM1\n", "COMMS",
     "RTUPORT", "COM5", "[\n\n COMMS ]\nRTUPORT=COM5\n"},
    {"the line after a lone [ is no key", "[COMMS]\n[\nRTUPORT=COM1\n", "COMMS", "RTUPORT", "COM5",
     "[COMMS]\nRTUPORT=COM5\n[\nRTUPORT=COM1\n"},
    {"a new section goes before a lone [ at the end", "X=1\n[ \n\n", "COMMS", "RTUPORT", "COM5",
     "X=1\n[COMMS]\nRTUPORT=COM5\n[ \n\n"},
    {"keys after a [ line without ] are in no section", "[COMMS]\nX=1\n[OPTIONS\nRTUPORT=COM1\n",
     "COMMS", "RTUPORT", "COM5", "[COMMS]\nX=1\nRTUPORT=COM5\n[OPTIONS\nRTUPORT=COM1\n"},
    // Nothing after a NUL byte is read, so nothing there counts as a setting.
    {"adds a section before a NUL byte", "[A]\nX=1\n\0[COMMS]\nRTUPORT=COM1\n"s, "COMMS", "RTUPORT",
     "COM5", "[A]\nX=1\n[COMMS]\nRTUPORT=COM5\n\0[COMMS]\nRTUPORT=COM1\n"s},
    {"ends the line a NUL byte cuts short", "[COMMS]\nX=1\0\nRTUPORT=COM1\n"s, "COMMS", "RTUPORT",
     "COM5", "[COMMS]\nX=1\nRTUPORT=COM5\n\0\nRTUPORT=COM1\n"s},
    {"a new section goes before a lone [ cut short by a NUL byte", "[\0\n"s, "COMMS", "RTUPORT",
     "COM5", "[COMMS]\nRTUPORT=COM5\n[\0\n"s},
    {"changes the key that is read, before a NUL byte", "[COMMS]\nRTUPORT=COM1\n\0RTUPORT=COM2"s,
     "COMMS", "RTUPORT", "COM5", "[COMMS]\nRTUPORT=COM5\n\0RTUPORT=COM2"s},
};

class SettingsFileTest : public ::testing::Test {
protected:
    // The three members are initialised in this order, each from the one before, so they must not
    // be rearranged. GoogleTest builds a new fixture for each test, so each one starts without a
    // tool.ini.
    TempFolder folder_;
    std::string iniPath_ = folder_.PathOf("tool.ini");
    SettingsFile ini_{iniPath_};
};

TEST_F(SettingsFileTest, WriteChangesOneKeyAndTheKeyReadsBack) {
    for (const EditCase& c : kEditCases) {
        SCOPED_TRACE(c.name);
        // Checks the text function by itself first, so a failure shows whether the edit or the
        // file handling is at fault.
        EXPECT_EQ(WithIniValue(c.before, c.section, c.key, c.value), c.after);

        TempFolder::WriteFile(iniPath_, c.before);
        ini_.IniWriteString(c.section, c.key, c.value);
        EXPECT_EQ(TempFolder::ReadFile(iniPath_), c.after);
        // Proves that reading picks the same line that writing changed, for example the last of
        // two duplicate keys.
        EXPECT_EQ(ini_.IniReadString(c.section, c.key, "default"), c.value);
    }
}

TEST_F(SettingsFileTest, WriteLeavesEveryOtherSettingReadingAsBefore) {
    TempFolder::WriteFile(iniPath_, kTechniciansFile);
    ini_.IniWriteString("COMMS", "RTUBAUD", "19200");
    EXPECT_EQ(ini_.IniReadString("COMMS", "RTUPORT", ""), "COM3");
    // The default of 75 differs from the stored 200, so a failed read would show. The blanks after
    // the number in the file must not get in its way.
    EXPECT_EQ(ini_.IniReadInteger("COMMS", "INTERVAL", 75), 200);
    EXPECT_EQ(ini_.IniReadString("OPTIONS", "OUTPUT_CYCLE", ""), "ENABLED");
}

TEST_F(SettingsFileTest, WriteCreatesAMissingFile) {
    ini_.IniWriteString("COMMS", "RTUPORT", "/dev/ttyUSB0");
    EXPECT_EQ(TempFolder::ReadFile(iniPath_), "[COMMS]\nRTUPORT=/dev/ttyUSB0\n");
    // The second write finds the file made by the first and has to keep its key.
    ini_.IniWriteString("COMMS", "RTUBAUD", "115200");
    EXPECT_EQ(ini_.IniReadString("COMMS", "RTUPORT", ""), "/dev/ttyUSB0");
    EXPECT_EQ(ini_.IniReadInteger("COMMS", "RTUBAUD", 0), 115200);
}

TEST_F(SettingsFileTest, WriteKeepsTheFilesPermissions) {
    TempFolder::WriteFile(iniPath_, "[COMMS]\n");
    // A mode that a newly created file would not usually get, so a write that replaces the file
    // has to carry it over.
    ASSERT_EQ(chmod(iniPath_.c_str(), 0640), 0);
    ini_.IniWriteString("COMMS", "RTUPORT", "COM2");
    struct stat status {};
    ASSERT_EQ(stat(iniPath_.c_str(), &status), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(status.st_mode & 0777, 0640u);
}

// The installed tool's settings file is a link into /etc/vantrel-tool: a
// write replaces the file the link points to, in that folder, and keeps the link.
TEST_F(SettingsFileTest, WriteThroughASymbolicLinkChangesItsTargetAndKeepsTheLink) {
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(folder_.PathOf("etc"))));
    const std::string target = folder_.PathOf("etc/tool.ini");
    TempFolder::WriteFile(target, "[COMMS]\nRTUPORT=COM1\n");
    // The link's target is relative and is resolved from the link's own folder, not from the
    // working directory of the test.
    ASSERT_EQ(symlink("etc/tool.ini", iniPath_.c_str()), 0);

    ini_.IniWriteString("COMMS", "RTUPORT", "ttyUSB1");
    EXPECT_EQ(TempFolder::ReadFile(target), "[COMMS]\nRTUPORT=ttyUSB1\n");
    // A replacement made at the link's own path would leave a regular file here, while the target
    // kept its old text.
    EXPECT_TRUE(QFileInfo(QString::fromStdString(iniPath_)).isSymLink());
    EXPECT_EQ(ini_.IniReadString("COMMS", "RTUPORT", ""), "ttyUSB1");
}

TEST_F(SettingsFileTest, ReadYieldsTheDefaultForMissingFileSectionOrKey) {
    EXPECT_EQ(ini_.IniReadString("COMMS", "RTUPORT", "COM1"), "COM1");  // no file
    // Section and key are in lower case with blanks around the value, yet COM4 must come back
    // without them.
    TempFolder::WriteFile(iniPath_, "[comms]\nrtuport = COM4 \n[OPTIONS]\n");
    EXPECT_EQ(ini_.IniReadString("COMMS", "RTUPORT", "COM1"), "COM4");  // any letter case
    EXPECT_EQ(ini_.IniReadString("COMMS", "RTUBAUD", "57600"), "57600");
    EXPECT_EQ(ini_.IniReadString("SETTINGS", "TEMP", "F"), "F");
    // The path is a folder here: reading gives the default instead of an error.
    EXPECT_EQ(SettingsFile(folder_.Path()).IniReadString("COMMS", "RTUPORT", "COM1"), "COM1");
}

TEST_F(SettingsFileTest, EveryReadSeesTheFileAsItIsNow) {
    TempFolder::WriteFile(iniPath_, "[COMMS]\nRTUBAUD=9600\n");
    EXPECT_EQ(ini_.IniReadInteger("COMMS", "RTUBAUD", 0), 9600);
    // The file is changed without going through ini_, so a value kept from the first read would
    // still give 9600.
    TempFolder::WriteFile(iniPath_, "[COMMS]\nRTUBAUD=19200\n");
    EXPECT_EQ(ini_.IniReadInteger("COMMS", "RTUBAUD", 0), 19200);
}

// What became of a write of RTUPORT, as a child process can report it.
enum class WriteOutcome { Written = 0, UnableToWrite = 1, WrongMessage = 2 };

// Catches only SettingsWriteError; another exception passes through to the caller. The message is
// compared in full, so it has to name the path exactly as it was given.
WriteOutcome TryWrite(const std::string& path) {
    try {
        SettingsFile(path).IniWriteString("COMMS", "RTUPORT", "COM9");
        return WriteOutcome::Written;
    } catch (const SettingsWriteError& e) {
        return std::string(e.what()) == "Unable to write to " + path ? WriteOutcome::UnableToWrite
                                                                     : WriteOutcome::WrongMessage;
    }
}

// Expects the write to fail with the path in the message, leaving the file
// or the folder as it was and no temporary file behind. With `as`, the write
// is made by a child process running as that user.
void ExpectUnableToWrite(const std::string& path, const std::string& folder,
                         std::optional<child_process::Unprivileged> as = std::nullopt) {
    // Taken before the attempt, so that a temporary file left by the failed write shows up as an
    // extra name.
    const QStringList filesBefore = QDir(QString::fromStdString(folder)).entryList(QDir::Files);
    const std::string contentsBefore = TempFolder::ReadFile(path);
    // A child process can hand back only a number, so both branches turn the outcome into an int
    // and are compared the same way.
    const int outcome =
        as ? child_process::Run([&] { return static_cast<int>(TryWrite(path)); }, as)
           : static_cast<int>(TryWrite(path));
    EXPECT_EQ(outcome, static_cast<int>(WriteOutcome::UnableToWrite)) << "writing to " << path;
    EXPECT_EQ(TempFolder::ReadFile(path), contentsBefore);
    EXPECT_EQ(QDir(QString::fromStdString(folder)).entryList(QDir::Files), filesBefore);
}

TEST_F(SettingsFileTest, WriteToAPathInAMissingFolderFails) {
    // A missing file is created, but a missing folder above it is an error. The folder that is
    // watched is the existing parent.
    ExpectUnableToWrite(folder_.PathOf("missing/tool.ini"), folder_.Path());
}

TEST_F(SettingsFileTest, WriteToAPathThatIsAFolderFails) {
    const std::string path = folder_.PathOf("tool.ini");
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(path)));
    ExpectUnableToWrite(path, folder_.Path());
    // The listing above holds files only, so the folder itself needs this check of its own.
    EXPECT_TRUE(QFileInfo(QString::fromStdString(path)).isDir());
}

// Permission bits do not stop root: run as root, the writes are made by a
// child process as user nobody, who then owns the folder and the file.
class ReadOnlySettingsTest : public SettingsFileTest {
protected:
    void SetUp() override {
        TempFolder::WriteFile(iniPath_, kTechniciansFile);
        // An ordinary user is held back by the permission bits, so writer_ stays empty and the
        // test process does the writing itself.
        if (geteuid() != 0) return;
        writer_ = child_process::FindUnprivileged();
        if (!writer_) GTEST_SKIP() << "no user nobody to write as";
        // Both must belong to the writer: the file so that its own bits apply to that user, and
        // the folder because creating or replacing a file needs write permission there.
        for (const std::string& path : {folder_.Path(), iniPath_})
            ASSERT_EQ(chown(path.c_str(), writer_->uid, writer_->gid), 0) << path;
    }
    // Gives the folder its write permission back before the fixture is destroyed; with 0555 an
    // ordinary user could not remove the file inside it.
    void TearDown() override { chmod(folder_.Path().c_str(), 0700); }

    // Empty means that the writes are made by this process.
    std::optional<child_process::Unprivileged> writer_;
};

TEST_F(ReadOnlySettingsTest, WriteToAReadOnlyFileFails) {
    // The folder stays writable, and renaming a new file over the old one needs only the folder's
    // permission. The failure expected here therefore depends on the file's own mode being
    // respected.
    ASSERT_EQ(chmod(iniPath_.c_str(), 0444), 0);
    ExpectUnableToWrite(iniPath_, folder_.Path(), writer_);
}

TEST_F(ReadOnlySettingsTest, WriteInAReadOnlyFolderFails) {
    // The reverse case: the file's mode is left alone, but no new entry can be made beside it.
    ASSERT_EQ(chmod(folder_.Path().c_str(), 0555), 0);
    ExpectUnableToWrite(iniPath_, folder_.Path(), writer_);
}

// The same writer succeeds where nothing holds it back, so the two failures
// above are the permission bits' doing.
TEST_F(ReadOnlySettingsTest, TheWriterCanWriteAWritableFile) {
    const auto write = [&] { return static_cast<int>(TryWrite(iniPath_)); };
    // Chooses the writer in the same way as ExpectUnableToWrite, so the results can be compared.
    const int outcome = writer_ ? child_process::Run(write, writer_) : write();
    EXPECT_EQ(outcome, static_cast<int>(WriteOutcome::Written));
    // Read back by the test process itself, so success does not rest on the child's word alone.
    EXPECT_EQ(SettingsFile(iniPath_).IniReadString("COMMS", "RTUPORT", ""), "COM9");
}
