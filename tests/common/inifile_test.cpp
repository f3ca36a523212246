#include "common/inifile.h"
#include "common/textcodec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct TempDir {
    fs::path path = fs::temp_directory_path() / ("ini-" + std::to_string(::getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
};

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
    EXPECT_EQ(f.value("LogOn", "Password").value(), "");          // present, empty
    EXPECT_FALSE(f.value("LogOn", "Database").has_value());       // missing
    EXPECT_EQ(f.value("LogOn", "User").value(), "late");          // section written twice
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
    f.setValue("tform1", "CST_TEXT", "02");
    f.setValue("TForm1", "fir_Text", "Firma s.r.o.");
    f.clearSection("TForm1.suiMemo3_Lines");
    f.setValue("TForm1.suiMemo3_Lines", "Count", "0");
    f.setValue("New", "Key", " value ");
    f.save(path.string());

    EXPECT_EQ(slurp(path), "; keep me\r\n[Podpisy]\r\nPodpisy=Jan Novák\r\n\r\n[TForm1]\r\ncst_Text=02\r\n"
                           "vys_Text=A\r\nfir_Text=Firma s.r.o.\r\n[TForm1.suiMemo3_Lines]\r\nCount=0\r\n"
                           "[New]\r\nKey=value\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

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
        out << "\xEF\xBB\xBF[LogOn]\r\nUser=Šťřík\r\n";
    }
    EXPECT_EQ(ini::IniFile::load(path.string()).value("LogOn", "User").value(), "Šťřík");

    const auto missing = ini::IniFile::load((dir.path / "none.ini").string());
    EXPECT_FALSE(missing.exists());
    EXPECT_FALSE(missing.value("LogOn", "User").has_value());
}

TEST(TextCodec, TellsUtf8FromWindows1250)
{
    EXPECT_TRUE(textcodec::isValidUtf8("plain"));
    EXPECT_TRUE(textcodec::isValidUtf8("HOTOVĚ €"));
    EXPECT_FALSE(textcodec::isValidUtf8("HOTOV\xCC"));      // "HOTOVĚ" in windows-1250
    EXPECT_FALSE(textcodec::isValidUtf8("\xC0\x80"));       // overlong
    EXPECT_FALSE(textcodec::isValidUtf8("\xED\xA0\x80"));   // surrogate
    EXPECT_EQ(textcodec::toUtf8("HOTOV\xCC"), "HOTOVĚ");
    EXPECT_EQ(textcodec::fromWindows1250("\x80\x84\x9A\xE8"), "€„šč");
}

TEST(IniInteger, DecimalAndHexadecimal)
{
    const struct {
        const char *text;
        std::optional<long long> value;
    } cases[] = {
        {"3306", 3306}, {" 12 ", 12}, {"0x1F", 31}, {"0X1f", 31}, {"$ff", 255}, {"-80", -80},
        {"", std::nullopt}, {"abc", std::nullopt}, {"12a", std::nullopt}, {"0x", std::nullopt},
        {"$", std::nullopt}, {"1.5", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ini::parseInteger(c.text), c.value) << c.text;
}

}  // namespace
