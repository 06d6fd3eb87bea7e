/*
 * Tests TIniFile: section and key lookup without regard to case, integer and boolean parsing that
 * falls back to defaults, and writes that change only the lines they touch while keeping comments,
 * unknown sections, line endings, byte order mark, Windows-1251 text and stray bytes. Each fixture
 * test works in its own temporary directory, made in SetUp and removed in TearDown; Write puts the
 * given bytes into t.ini there, and Read returns the file's bytes unchanged. Further tests cover
 * WithMissingKeys, which adds only absent keys to raw file bytes, and WriteFileAtomically, which
 * keeps the replaced file's permissions.
 */
#include "ini_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "codepage.h"

namespace trelon {
namespace {

namespace fs = std::filesystem;

class IniFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps parallel runs apart, and the test name keeps tests apart.
        dir_ = fs::temp_directory_path() /
               ("ini_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Write(const std::string& text) {
        std::string p = (dir_ / "t.ini").string();
        // Binary mode writes \r\n and raw bytes unchanged.
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    static std::string Read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    fs::path dir_;
};

TEST_F(IniFile, ReadsValuesWithoutRegardToCase) {
    // Names are looked up in another case than the file uses, the spaces and quotes around
    // "quoted" are stripped, and 0x10 reads as 16.
    TIniFile ini(Write("[Main]\nHighPriority=1\nName = \"quoted\" \n[Com]\nSpeed=0x10\n"));
    EXPECT_TRUE(ini.ReadBool("main", "HIGHPRIORITY", false));
    EXPECT_EQ(ini.ReadString("MAIN", "name", ""), "quoted");
    EXPECT_EQ(ini.ReadInteger("com", "speed", 0), 16);
    EXPECT_EQ(ini.ReadInteger("com", "missing", 7), 7);
}

// Text that is not a whole number gives the default for both reads, as do 20 digits, which exceed
// 2^63 - 1; any number other than zero reads as true.
TEST_F(IniFile, NumbersAndBooleansTable) {
    struct {
        const char* Text;
        long long Int;  // default 5
        bool Bool;      // default true
    } cases[] = {
        {"0", 0, false},   {"1", 1, true},      {"-3", -3, true},
        {"0x0", 0, false}, {"0XfF", 255, true}, {"abc", 5, true},
        {"", 5, true},     {"12abc", 5, true},  {"99999999999999999999", 5, true},
    };
    for (const auto& c : cases) {
        TIniFile ini;
        ini.LoadFromText(std::string("[S]\nK=") + c.Text + "\n");
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(ini.ReadInteger("S", "K", 5), c.Int);
        EXPECT_EQ(ini.ReadBool("S", "K", true), c.Bool);
    }
}

TEST_F(IniFile, WritingKeepsWhatItDoesNotTouch) {
    const std::string text =
        "; settings\n[Main]\nHighPriority=0\n\n[Unknown]\nx=1 ; kept\n[Com]\n; tail\n";
    std::string path = Write(text);
    TIniFile ini(path);
    // "main" updates the existing [Main] line, the new key in [Com] goes in before its "; tail"
    // comment, and [New] is appended at the end.
    ini.WriteBool("main", "HighPriority", true);
    ini.WriteInteger("Com", "ByteTimeoutMultiplier", 3);
    ini.WriteString("New", "Key", "Значение");
    ASSERT_TRUE(ini.UpdateFile()) << ini.LastError();
    EXPECT_EQ(Read(path),
              "; settings\n[Main]\nHighPriority=1\n\n[Unknown]\nx=1 ; kept\n[Com]\n"
              "ByteTimeoutMultiplier=3\n; tail\n[New]\nKey=Значение\n");
    TIniFile again(path);
    EXPECT_EQ(again.ReadString("new", "key", ""), "Значение");
}

// Untouched lines are written as they were read; a value that needs quotes to read back
// (spaces at its ends, or quotes of its own) gets them when it is written.
TEST_F(IniFile, ValuesReadBackAsWritten) {
    // Sep's value is a quoted space, and the quotes must stay for it to read back; ToText returns
    // the input byte for byte.
    const std::string text = "[Main] ; head\nSep = \" \"\nName='x' ; c\n";
    TIniFile ini;
    ini.LoadFromText(text);
    EXPECT_EQ(ini.ReadString("Main", "Sep", ""), " ");
    EXPECT_EQ(ini.ToText(), text);
    // Each value would change when read back if written bare: it has spaces or a tab at an end,
    // quotes of its own, an " = " inside, or nothing at all.
    for (const std::string value :
         {" padded ", "\"quoted\"", "'x'", "tab\t", "", "a = b", "\"x'"}) {
        SCOPED_TRACE(value);
        ini.WriteString("Main", "Name", value);
        TIniFile again;
        again.LoadFromText(ini.ToText());
        EXPECT_EQ(again.ReadString("Main", "Name", "?"), value);
        EXPECT_EQ(again.ReadString("Main", "Sep", ""), " ");
    }
}

TEST_F(IniFile, Cp1251FileStillLoads) {
    // The file is saved in Windows-1251, yet lower-case Cyrillic names still find its section and
    // key.
    std::string path = Write(Utf8ToCp1251("[Поверитель]\nИмя=Иванов\n"));
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("поверитель", "имя", ""), "Иванов");
}

// Files an older program or a damaged disk left: a value written goes in the file's own
// line ending, code page and byte order mark, and every other byte stays as it was.
TEST_F(IniFile, OldAndDamagedFilesKeepTheirBytes) {
    const std::string cp = Utf8ToCp1251("[Стенд]\r\nОператор=Сидоров\r\n");
    // The explicit length of 11 keeps the NUL byte, which would otherwise end the literal.
    const std::string junk("\x01\x00\xFF junk\r\n", 11);
    struct TCase {
        const char* What;
        std::string Before;
        const char* Section;
        const char* Key;
        const char* Value;
        std::string After;
    };
    const TCase cases[] = {
        {"Windows-1251 with Windows line ends", cp + "[A]\r\nk=1\r\n", "A", "n", "Петров",
         cp + "[A]\r\nk=1\r\n" + Utf8ToCp1251("n=Петров") + "\r\n"},
        {"a new section in Windows-1251", cp, "Поверка", "k", "1",
         cp + Utf8ToCp1251("[Поверка]") + "\r\nk=1\r\n"},
        {"a value Windows-1251 cannot hold goes in UTF-8", cp, "A", "k", "値",
         cp + "[A]\r\nk=値\r\n"},
        {"byte order mark and UTF-8", "\xEF\xBB\xBF[A]\r\nk=Иванов\r\n", "A", "k", "Петров",
         "\xEF\xBB\xBF[A]\r\nk=Петров\r\n"},
        {"a line of junk in a UTF-8 file", "[A]\nk=Иванов\n" + junk, "A", "n", "Петров",
         "[A]\nk=Иванов\nn=Петров\n" + junk},
        {"Windows-1251 beside junk", cp + junk, "Стенд", "n", "Иванов",
         Utf8ToCp1251("[Стенд]\r\nОператор=Сидоров\r\nn=Иванов\r\n") + junk},
        {"a last line cut in half stays last", "[A]\r\nk=1\r\nCu", "A", "k", "2",
         "[A]\r\nk=2\r\nCu"},
        {"a cut entry gets its line ending when a line follows", "[A]\r\nk=1", "B", "x", "y",
         "[A]\r\nk=1\r\n[B]\r\nx=y\r\n"},
        {"a cut entry rewritten", "[A]\nk=1", "A", "k", "22", "[A]\nk=22\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        std::string path = Write(c.Before);
        TIniFile ini(path);
        ASSERT_TRUE(ini.Loaded());
        ini.WriteString(c.Section, c.Key, c.Value);
        ASSERT_TRUE(ini.UpdateFile()) << ini.LastError();
        EXPECT_EQ(Read(path), c.After);
        TIniFile again(path);
        EXPECT_EQ(again.ReadString(c.Section, c.Key, ""), c.Value);
        // Russian names read as they were written, not as another code page's letters.
        if (c.Before.find(cp) != std::string::npos) {
            EXPECT_EQ(again.ReadString("стенд", "оператор", ""), "Сидоров");
        }
        // Only the case with [A] before the junk keeps k=Иванов, so the check applies there alone.
        if (c.Before.find(junk) != std::string::npos && c.Before.starts_with("[A]")) {
            EXPECT_EQ(again.ReadString("A", "k", ""), "Иванов");
        }
    }
}

TEST_F(IniFile, AFileThatCannotBeReadIsNotLoaded) {
    // LastError must say why a path that exists could not be read.
    TIniFile ini(dir_.string());  // a folder: opened, but not read
    EXPECT_FALSE(ini.Loaded());
    EXPECT_FALSE(ini.LastError().empty());
    EXPECT_FALSE(TIniFile((dir_ / "missing.ini").string()).Loaded());
}

TEST_F(IniFile, FailedSaveLeavesOldFileAndSaysWhy) {
    std::string path = Write("[A]\nk=1\n");
    TIniFile ini(path);
    ini.WriteString("A", "k", "2");
    // The save into a missing directory fails, the error names the path, and the original file is
    // left as it was.
    EXPECT_FALSE(ini.SaveAs((dir_ / "no_such_dir" / "t.ini").string()));
    EXPECT_NE(ini.LastError().find("no_such_dir"), std::string::npos);
    EXPECT_EQ(Read(path), "[A]\nk=1\n");
}

TEST_F(IniFile, SectionsKeysAndErasure) {
    TIniFile ini;
    ini.LoadFromText("[A]\nx=1\ny=2\n[B]\nz=3\n");
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(ini.ReadSection("a"), (std::vector<std::string>{"x", "y"}));
    // "X" removes x, and "b" removes [B] together with its lines.
    ini.DeleteKey("A", "X");
    ini.EraseSection("b");
    EXPECT_EQ(ini.ToText(), "[A]\ny=2\n");
    EXPECT_FALSE(ini.SectionExists("B"));
    EXPECT_TRUE(ini.ValueExists("A", "y"));
}

TEST(IniMissingKeys, OnlyMissingKeysAreAddedAndEveryOtherByteStays) {
    // B's value holds a space, which the expected output shows written bare.
    const TIniFile::TKeyValues keys = {{"A", "1"}, {"B", "x y"}};
    struct TCase {
        const char* What;
        std::string Before, After;
    };
    const TCase cases[] = {
        {"all there, any case, comments kept", "; c\n[s]\na=0\nb = z\n", "; c\n[s]\na=0\nb = z\n"},
        {"one missing goes after the section's last line, before the blank ones",
         "[s]\nA=5\n\n[t]\nB=1\n", "[s]\nA=5\nB=x y\n\n[t]\nB=1\n"},
        {"no section: added at the end", "[t]\nk=v\n", "[t]\nk=v\n[s]\nA=1\nB=x y\n"},
        {"the file's line ending, a last line without one", "[s]\r\nA=5",
         "[s]\r\nA=5\r\nB=x y\r\n"},
        {"only the first occurrence counts, as for the reader", "[s]\nx=1\n[s]\nA=2\nB=3\n",
         "[s]\nx=1\nA=1\nB=x y\n[s]\nA=2\nB=3\n"},
        {"a commented key is missing", "[S]\n;A=2\nB=1\n", "[S]\n;A=2\nB=1\nA=1\n"},
        {"empty file", "", "[s]\nA=1\nB=x y\n"},
        {"byte order mark", "\xEF\xBB\xBF[s]\nB=1\n", "\xEF\xBB\xBF[s]\nB=1\nA=1\n"},
        {"binary bytes around", std::string("\0\xFF\x01\n[s]\n\x80\x81\n", 11),
         std::string("\0\xFF\x01\n[s]\n\x80\x81\nA=1\nB=x y\n", 21)},
    };
    for (const TCase& c : cases) {
        // Works on raw bytes, without a TIniFile; the bytes outside what it adds must stay
        // identical.
        std::string after = TIniFile::WithMissingKeys(c.Before, "s", keys);
        EXPECT_EQ(after, c.After) << c.What;
        // What it adds is found by the reader, and adding again changes nothing.
        TIniFile ini;
        ini.LoadFromFileBytes(after);
        EXPECT_TRUE(ini.ValueExists("s", "A") && ini.ValueExists("s", "B")) << c.What;
        // A second pass finds both keys present and changes nothing.
        EXPECT_EQ(TIniFile::WithMissingKeys(after, "s", keys), after) << c.What;
    }
    // A Windows-1251 file gets its values in Windows-1251.
    std::string cp = Utf8ToCp1251("[s]\nИмя=Значение\n");
    EXPECT_EQ(TIniFile::WithMissingKeys(cp, "s", {{"A", "Путь"}}), cp + Utf8ToCp1251("A=Путь\n"));
}

TEST_F(IniFile, AtomicWriteKeepsThePermissionsOfTheFileItReplaces) {
    std::string p = Write("old");
    // The mode becomes 0640 (owner read and write, group read), which the replaced file must keep.
    fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(p, "new", &error)) << error;
    EXPECT_EQ(Read(p), "new");
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // A missing parent directory makes it fail, and the error names the path.
    EXPECT_FALSE(WriteFileAtomically((dir_ / "no" / "such").string(), "x", &error));
    EXPECT_NE(error.find("no/such"), std::string::npos);
}

}  // namespace
}  // namespace trelon
