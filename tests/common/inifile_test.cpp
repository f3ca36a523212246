/*
 * Checks reading and rewriting of ini files, the recognition of UTF-8 and windows-1250 text, and
 * the parsing of integers. Most ini tests take the same path: text is parsed or loaded from a
 * temporary folder, values are read or changed, and the result of save() or toString() is compared
 * byte for byte, so an unwanted change anywhere in the file shows. The save tests also compare the
 * folder's listing and the file's mode. Tables of cases carry their preparation or edit as a
 * function and run under SCOPED_TRACE, which names the failing case. Tests that touch the disk
 * work in folders of their own, removed afterwards, so no test depends on another.
 */
#include "common/inifile.h"
#include "common/textcodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path &p)
{
    // Binary mode, so that line ends are compared as they are on disk. A file that cannot be
    // opened reads as an empty string.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct TempDir {
    fs::path path;
    TempDir()
    {
        // mkdtemp replaces the six X in place, so it needs a writable string, which then holds the
        // real name.
        std::string pattern = (fs::temp_directory_path() / "ini-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~TempDir()
    {
        // The overload with an error code does not report failure by throwing; an exception
        // leaving a destructor would end the program.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    // A copy would remove the folder while the other object still uses it.
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
};

void put(const fs::path &p, const std::string &bytes)
{
    // The temporary stream is closed at the end of the statement, so the bytes can be read back at
    // once. An existing file is emptied first and keeps its mode.
    std::ofstream(p, std::ios::binary) << bytes;
}

unsigned modeOf(const fs::path &p)
{
    // stat follows links, so for a link this is the mode of its target. A missing file gives 0,
    // which no case expects.
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::vector<std::string> entries(const fs::path &folder)
{
    // Directory iteration has no fixed order, so the names are sorted to make two listings
    // comparable. Subfolders are listed but not entered.
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(IniFile, ReadsLikeTheWindowsProfileFunctions)
{
    const auto f = ini::IniFile::parse("; comment\r\n"
                                       "[LogOn]\r\n"
                                       "  IP =  10.0.0.5  \r\n"
                                       "sqlport=3307\n"
                                       "Password=\r\n"
                                       "IP=second\r\n"
                                       "no equals sign\r\n"
                                       "[ logon ]\r\n"
                                       "User=late\r\n");
    EXPECT_EQ(f.value("logon", "ip").value(), "10.0.0.5");
    EXPECT_EQ(f.value("LOGON", "SQLport").value(), "3307");
    EXPECT_EQ(f.value("LogOn", "Password").value(), "");     // present, empty
    EXPECT_FALSE(f.value("LogOn", "Database").has_value());  // missing
    EXPECT_EQ(f.value("LogOn", "User").value(), "late");     // section written twice
    // With a third argument the value comes back directly, with that argument standing in for a
    // missing key.
    EXPECT_EQ(f.value("LogOn", "Database", "varnel"), "varnel");
    EXPECT_FALSE(f.value("Other", "IP").has_value());
}

TEST(IniFile, RewriteKeepsEverythingElse)
{
    TempDir dir;
    const auto path = dir.path / "tilo05.INI";
    {
        std::ofstream out(path, std::ios::binary);
        out << "; keep me\r\n[Podpisy]\r\nPodpisy=Jan Novák\r\n\r\n[TForm1]\r\ncst_Text=01\r\nvys_Text=A\r\n"
               "[TForm1.suiMemo3_Lines]\r\nCount=2\r\nItem0=a\r\nItem1=b\r\n";
    }
    auto f = ini::IniFile::load(path.string());
    ASSERT_TRUE(f.exists());
    // Names are matched without regard to case, and the line keeps the spelling it had: the file
    // still says cst_Text, now with 02.
    f.setValue("tform1", "CST_TEXT", "02");
    // A new key goes to the end of its section, after vys_Text and before the next header.
    f.setValue("TForm1", "fir_Text", "Firma s.r.o.");
    // Clearing removes Count, Item0 and Item1 but leaves the header where it was, so the new Count
    // lands under it.
    f.clearSection("TForm1.suiMemo3_Lines");
    f.setValue("TForm1.suiMemo3_Lines", "Count", "0");
    // An unknown section is added at the end of the file. The spaces around the value are dropped,
    // as reading would drop them anyway.
    f.setValue("New", "Key", " value ");
    f.save(path.string());

    EXPECT_EQ(slurp(path), "; keep me\r\n[Podpisy]\r\nPodpisy=Jan Novák\r\n\r\n[TForm1]\r\ncst_Text=02\r\n"
                           "vys_Text=A\r\nfir_Text=Firma s.r.o.\r\n[TForm1.suiMemo3_Lines]\r\nCount=0\r\n"
                           "[New]\r\nKey=value\r\n");
    struct stat st {};
    // save() was given no mode, and the file ends up readable and writable for its owner only.
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Both would read back as something else: a line break splits the value into two lines, and a
    // key "k=v" with value "x" becomes key "k" with value "v=x".
    EXPECT_THROW(f.setValue("A", "k", "two\nlines"), std::invalid_argument);
    EXPECT_THROW(f.setValue("A", "k=v", "x"), std::invalid_argument);
}

TEST(IniFile, ReadsWindows1250AndUtf8)
{
    TempDir dir;
    const auto path = dir.path / "varnel05.ini";
    {
        std::ofstream out(path, std::ios::binary);
        out << "[LogOn]\r\nUser=\x8A\x9D\xF8\xEDk\r\n";  // "Šťřík" in windows-1250
    }
    EXPECT_EQ(ini::IniFile::load(path.string()).value("LogOn", "User").value(), "Šťřík");
    {
        std::ofstream out(path, std::ios::binary);
        // The byte order mark must not stick to the first line, or [LogOn] would not be recognised
        // as a header.
        out << "\xEF\xBB\xBF[LogOn]\r\nUser=Šťřík\r\n";
    }
    EXPECT_EQ(ini::IniFile::load(path.string()).value("LogOn", "User").value(), "Šťřík");

    // A missing file is no error: it loads as an empty set of values, and exists() tells the
    // difference.
    const auto missing = ini::IniFile::load((dir.path / "none.ini").string());
    EXPECT_FALSE(missing.exists());
    EXPECT_FALSE(missing.value("LogOn", "User").has_value());
}

// "Šťřík" and "žluťoučký kůň" in windows-1250 and in UTF-8.
const std::string kCp1250Name = "\x8A\x9D\xF8\xEDk";
// A hex escape takes in all hex digits that follow, so in such strings the next character must not
// be one of 0-9 or a-f.
const std::string kCp1250Horse = "\x9Elu\x9Dou\xE8k\xFD k\xF9\xF2";

TEST(IniFile, DecidesTheEncodingOfEachLine)
{
    struct Case {
        const char *what;
        std::string bytes;
        std::string section;    // holds name=Šťřík
        std::string rewritten;  // what an unchanged save writes back
    };
    // The decision is made line by line, since one file can hold both encodings. Whatever came in,
    // the save writes UTF-8 without a byte order mark and ends each line with CR LF, including a
    // last line that had no end.
    const Case cases[] = {
        {"UTF-8 file with one windows-1250 line", "[A]\r\nname=Šťřík\r\nhorse=" + kCp1250Horse + "\r\nnote=Příliš\r\n",
         "A", "[A]\r\nname=Šťřík\r\nhorse=žluťoučký kůň\r\nnote=Příliš\r\n"},
        {"windows-1250 file with one UTF-8 line",
         "[A]\r\nname=" + kCp1250Name + "\r\nhorse=žluťoučký kůň\r\nnote=P\xF8\xEDli\x9A\r\n", "A",
         "[A]\r\nname=Šťřík\r\nhorse=žluťoučký kůň\r\nnote=Příliš\r\n"},
        {"windows-1250 section name and comment, line feeds only",
         "; pozn\xE1mka\n[\x8Atit]\nname=" + kCp1250Name + "\n", "Štit", "; poznámka\r\n[Štit]\r\nname=Šťřík\r\n"},
        {"byte order mark, last line without a line end", "\xEF\xBB\xBF[A]\r\nname=Šťřík\r\nhorse=" + kCp1250Horse, "a",
         "[A]\r\nname=Šťřík\r\nhorse=žluťoučký kůň\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto path = dir.path / "tilo05.INI";
        put(path, c.bytes);
        const auto f = ini::IniFile::load(path.string());
        // value_or turns a missing key into an ordinary mismatch, so the remaining cases still
        // run.
        EXPECT_EQ(f.value(c.section, "name").value_or("?"), "Šťřík");
        f.save(path.string());
        EXPECT_EQ(slurp(path), c.rewritten);
    }
}

TEST(IniFile, RewriteKeepsEachSectionUnderItsHeader)
{
    struct Case {
        const char *what;
        std::string text;
        std::function<void(ini::IniFile &)> edit;
        std::string rewritten;
    };
    // The edits run between parse() and toString() and may hold checks of their own. An empty
    // header [] is a section with an empty name, which is not the same as the keys before the
    // first header: those can be kept but not looked up.
    const Case cases[] = {
        {"empty header keeps its keys when another section grows", "[A]\r\na=1\r\n[]\r\nb=2\r\n",
         [](ini::IniFile &f) {
             EXPECT_EQ(f.value("", "b").value_or("?"), "2");
             EXPECT_FALSE(f.value("A", "b").has_value());
             f.setValue("A", "c", "3");
         },
         "[A]\r\na=1\r\nc=3\r\n[]\r\nb=2\r\n"},
        {"empty header is a section that can be written", "[]\r\nb=2\r\n[A]\r\na=1\r\n",
         [](ini::IniFile &f) { f.setValue("", "b", "5"); }, "[]\r\nb=5\r\n[A]\r\na=1\r\n"},
        {"a new empty section gets its header", "[A]\r\na=1\r\n", [](ini::IniFile &f) { f.setValue("", "k", "v"); },
         "[A]\r\na=1\r\n[]\r\nk=v\r\n"},
        {"headers stay as written", "[ LogOn ]  \r\nIP=1\r\n[TForm1] ; okno\r\nx=1\r\n",
         [](ini::IniFile &f) { f.setValue("logon", "ip", "2"); }, "[ LogOn ]  \r\nIP=2\r\n[TForm1] ; okno\r\nx=1\r\n"},
        {"keys before the first header belong to no section", "stray=1\r\n[A]\r\na=1\r\n",
         [](ini::IniFile &f) {
             EXPECT_FALSE(f.value("", "stray").has_value());
             f.setValue("A", "a", "2");
         },
         "stray=1\r\n[A]\r\na=2\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto f = ini::IniFile::parse(c.text);
        c.edit(f);
        EXPECT_EQ(f.toString(), c.rewritten);
        // and the rewritten text reads back the same
        EXPECT_EQ(ini::IniFile::parse(f.toString()).toString(), c.rewritten);
    }
    auto f = ini::IniFile::parse("");
    // The bracket would close the header early, so the section could not be found again under its
    // name.
    EXPECT_THROW(f.setValue("A]x", "k", "v"), std::invalid_argument);
}

TEST(IniFile, SaveReplacesTheFileThroughAFreshTemporaryFile)
{
    struct Case {
        const char *what;
        std::function<void(const fs::path &dir)> before;  // the folder as the save finds it
        unsigned mode;                                    // asked of save()
        unsigned expectedMode;
    };
    // A new file gets the mode asked for. For an existing file the narrower one wins: 0644 with
    // 0600 asked gives 0600, and 0640 with 0644 asked stays 0640.
    const Case cases[] = {
        {"new file with a password", [](const fs::path &) {}, 0600, 0600},
        {"new file without secrets", [](const fs::path &) {}, 0644, 0644},
        {"readable file narrowed for a password",
         [](const fs::path &d) {
             put(d / "f.ini", "[A]\r\n");
             ::chmod((d / "f.ini").c_str(), 0644);
         },
         0600, 0600},
        {"the owner's narrower mode kept",
         [](const fs::path &d) {
             put(d / "f.ini", "[A]\r\n");
             ::chmod((d / "f.ini").c_str(), 0640);
         },
         0644, 0640},
        {"links squatting the names a save might pick are left alone",
         [](const fs::path &d) {
             put(d / "victim", "keep");
             // Opening either name for writing would follow the link and overwrite "victim". The
             // process id is the right one because save() runs in this same process.
             for (const std::string &name : {std::string("f.ini.tmp"), "f.ini.tmp" + std::to_string(::getpid())})
                 fs::create_symlink(d / "victim", d / name);
         },
         0600, 0600},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        c.before(dir.path);
        auto before = entries(dir.path);
        // Builds the listing expected after the save: what was there plus f.ini, put in at its
        // sorted place because entries() returns sorted names.
        if (std::find(before.begin(), before.end(), "f.ini") == before.end())
            before.insert(std::upper_bound(before.begin(), before.end(), "f.ini"), "f.ini");
        auto f = ini::IniFile::parse("[A]\r\n");
        f.setValue("A", "Password", "tajne");
        f.save((dir.path / "f.ini").string(), c.mode);
        EXPECT_EQ(slurp(dir.path / "f.ini"), "[A]\r\nPassword=tajne\r\n");
        EXPECT_EQ(modeOf(dir.path / "f.ini"), c.expectedMode);
        EXPECT_EQ(entries(dir.path), before);  // no temporary file left
        if (fs::exists(dir.path / "victim")) {
            EXPECT_EQ(slurp(dir.path / "victim"), "keep");
        }
    }
}

TEST(IniFile, SaveThroughALinkRewritesTheLinkedFile)
{
    TempDir dir;
    fs::create_directory(dir.path / "shared");
    put(dir.path / "shared" / "varnel05.ini", "[LogOn]\r\nIP=1\r\n");
    ::chmod((dir.path / "shared" / "varnel05.ini").c_str(), 0600);
    // Putting a new file in place of the link itself would leave the shared file at IP=1 and cut
    // the connection between the two. The checks therefore want the link still there, the target
    // changed and nothing left beside it.
    fs::create_symlink(dir.path / "shared" / "varnel05.ini", dir.path / "varnel05.ini");

    auto f = ini::IniFile::load((dir.path / "varnel05.ini").string());
    f.setValue("LogOn", "IP", "2");
    f.save((dir.path / "varnel05.ini").string());
    EXPECT_TRUE(fs::is_symlink(dir.path / "varnel05.ini"));
    EXPECT_EQ(slurp(dir.path / "shared" / "varnel05.ini"), "[LogOn]\r\nIP=2\r\n");
    EXPECT_EQ(entries(dir.path / "shared"), std::vector<std::string>{"varnel05.ini"});
}

TEST(IniFile, FailedSaveIsReportedAndLeavesTheOldFileWhole)
{
    struct Case {
        const char *what;
        std::function<fs::path(const fs::path &dir)> target;
    };
    // Each function prepares the folder and returns a path where the save has to fail.
    std::vector<Case> cases = {
        {"folder missing", [](const fs::path &d) { return d / "missing" / "f.ini"; }},
        {"a folder in place of the file",
         [](const fs::path &d) {
             fs::create_directory(d / "f.ini");
             return d / "f.ini";
         }},
        {"a file in place of the folder",
         [](const fs::path &d) {
             put(d / "program", "old");
             return d / "program" / "f.ini";
         }},
    };
    if (::geteuid() != 0) {  // root writes whatever the modes say
        cases.push_back({"file made read-only", [](const fs::path &d) {
                             // Replacing a file by renaming needs write permission on the folder
                             // only, so this case fails as wanted only if save() respects the mode
                             // of the file itself.
                             put(d / "f.ini", "old");
                             ::chmod((d / "f.ini").c_str(), 0400);
                             return d / "f.ini";
                         }});
        cases.push_back({"read-only folder", [](const fs::path &d) {
                             fs::create_directory(d / "ro");
                             // The file has to be written before the folder loses its write
                             // permission.
                             put(d / "ro" / "f.ini", "old");
                             ::chmod((d / "ro").c_str(), 0500);
                             return d / "ro" / "f.ini";
                         }});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path target = c.target(dir.path);
        // Taken after the case has prepared the folder, so that only traces of the save itself
        // make a difference.
        const auto before = entries(dir.path);
        const std::string old = fs::is_regular_file(target) ? slurp(target) : "";
        auto f = ini::IniFile::parse("[A]\r\nk=v\r\n");
        try {
            f.save(target.string());
            // Reached only if save() returned. It records the failure without leaving the loop, so
            // the checks below and the other cases still run.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error &e) {
            // The message has to name the path, so that the user learns which file was not saved.
            EXPECT_NE(std::string(e.what()).find(target.string()), std::string::npos) << e.what();
        }
        EXPECT_EQ(entries(dir.path), before);
        if (fs::is_regular_file(target)) {
            EXPECT_EQ(slurp(target), old);
        }
        // Mode 0500 still allows listing. Afterwards the folder is made writable again, or TempDir
        // could not delete the file in it; in the other cases that chmod finds no such folder and
        // does nothing.
        if (fs::exists(dir.path / "ro")) {
            EXPECT_EQ(entries(dir.path / "ro"), std::vector<std::string>{"f.ini"});
        }
        ::chmod((dir.path / "ro").c_str(), 0700);
    }
}

TEST(TextCodec, TellsUtf8FromWindows1250)
{
    // Plain ASCII is valid UTF-8 too. The byte CC opens a two-byte character, so at the end of the
    // text it is incomplete and the text is taken for windows-1250.
    EXPECT_TRUE(textcodec::isValidUtf8("plain"));
    EXPECT_TRUE(textcodec::isValidUtf8("HOTOVĚ €"));
    EXPECT_FALSE(textcodec::isValidUtf8("HOTOV\xCC"));     // "HOTOVĚ" in windows-1250
    EXPECT_FALSE(textcodec::isValidUtf8("\xC0\x80"));      // overlong
    EXPECT_FALSE(textcodec::isValidUtf8("\xED\xA0\x80"));  // surrogate
    EXPECT_EQ(textcodec::toUtf8("HOTOV\xCC"), "HOTOVĚ");
    EXPECT_EQ(textcodec::fromWindows1250("\x80\x84\x9A\xE8"), "€„šč");
}

TEST(IniInteger, DecimalAndHexadecimal)
{
    // Hexadecimal is marked by 0x, 0X or $: 0x1F is 16 + 15 = 31 and $ff is 15 * 16 + 15 = 255.
    // The text has to be a number as a whole apart from outer spaces, so "12a" gives nothing
    // rather than 12, and so does a prefix without digits.
    const struct {
        const char *text;
        std::optional<long long> value;
    } cases[] = {
        {"3306", 3306},        {" 12 ", 12},         {"0x1F", 31},        {"0X1f", 31},
        {"$ff", 255},          {"-80", -80},         {"", std::nullopt},  {"abc", std::nullopt},
        {"12a", std::nullopt}, {"0x", std::nullopt}, {"$", std::nullopt}, {"1.5", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ini::parseInteger(c.text), c.value) << c.text;
}

}  // namespace
