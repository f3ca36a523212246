/*
 * Loads the main window's settings from an ini file and saves them back, and holds the helpers for
 * the values that need checking: memo text, window position and centre code. Loading starts from
 * the defaults in Settings and replaces what the file holds in usable form. Saving reads the file
 * again and sets its own keys on top, so loadSettings and writeSettings must agree on key names
 * and formats. Errors while saving come back as a SaveResult.
 */
#include "settings.h"

#include "common/inifile.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace shell {

namespace {

const char *const kSection = "TForm1";
const char *const kMemoSection = "TForm1.suiMemo3_Lines";

ini::IniFile loadFile(const QString &path)
{
    return ini::IniFile::loadOrEmpty(QFile::encodeName(path).toStdString());
}

// Text in the file is UTF-8, which is what the QString conversions here and in writeSettings use.
// nullopt means the key is absent, and the readers below then leave their target alone.
std::optional<QString> read(const ini::IniFile &f, const char *section, const QString &key)
{
    if (auto v = f.value(section, key.toStdString()))
        return QString::fromStdString(*v);
    return std::nullopt;
}

void readText(const ini::IniFile &f, const char *key, QString &target)
{
    if (auto v = read(f, kSection, QString::fromLatin1(key)))
        target = *v;
}

void readBool(const ini::IniFile &f, const char *key, bool &target)
{
    // A value that is present but neither "1" nor "true" means false; it doesn't keep the default.
    if (auto v = read(f, kSection, QString::fromLatin1(key)))
        target = (*v == QLatin1String("1") || v->compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
}

void readTime(const ini::IniFile &f, const char *key, QTime &target)
{
    if (auto v = read(f, kSection, QString::fromLatin1(key))) {
        const QTime t = QTime::fromString(*v, QStringLiteral("HH:mm:ss"));
        // A time that can't be read, such as "25:00:00", keeps the default.
        if (t.isValid())
            target = t;
    }
}

void readInt(const ini::IniFile &f, const char *key, int &target)
{
    if (auto v = f.value(kSection, key))
        if (auto n = ini::parseInteger(*v))
            target = static_cast<int>(*n);
}

// All or nothing: "10, 20,300,400" gives four numbers, while "1,2,3" and "1,,3,4" give an empty
// list, which the caller takes as no value.
QList<int> fourInts(const QString &text)
{
    QList<int> out;
    for (const QString &part : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (!ok)
            return {};
        out << n;
    }
    return out.size() == 4 ? out : QList<int>{};
}

}  // namespace

Settings loadSettings(const QString &path)
{
    Settings s;
    const ini::IniFile f = loadFile(path);
    readText(f, "vys_Text", s.vys);
    readText(f, "cst_Text", s.cst);
    readText(f, "cpc_Text", s.cpc);
    readBool(f, "suiCheckBox1_Checked", s.centrum);
    if (auto v = read(f, kSection, QStringLiteral("idnt_Text"))) {
        bool ok = false;
        const int n = v->toInt(&ok);
        // Values outside 1 to 9, such as "0" or "12", and text that is no number keep the default.
        if (ok && n >= 1 && n <= 9)
            s.idnt = n;
    }
    readText(f, "ic_Text", s.ic);
    readText(f, "dic_Text", s.dic);
    readText(f, "fir_Text", s.fir);
    readText(f, "uli_Text", s.uli);
    readText(f, "pos_Text", s.pos);
    readBool(f, "suiButton4_Enabled", s.typesButtonEnabled);
    readBool(f, "uctynadok_Checked", s.uctynadok);
    readBool(f, "panelyon_Checked", s.panelyon);
    readBool(f, "suiCheckBox2_Checked", s.eetActive);
    readTime(f, "casod_Value", s.timeFrom);
    readTime(f, "casdo_Value", s.timeTo);

    // A memo section replaces the default memo even when its count is 0; without the section the
    // default stays.
    if (f.hasSection(kMemoSection)) {
        // A memo of kMemoMaxChars characters has at most one line more. A
        // larger count is a damaged file: its lines are read up to what the
        // memo takes, and none are made up after the last one it holds.
        constexpr long long kMaxLines = kMemoMaxChars + 1;
        long long count = 0;
        if (auto v = f.value(kMemoSection, "Count"))
            count = std::max(0LL, ini::parseInteger(*v).value_or(0));
        const bool damaged = count > kMaxLines;
        count = std::min(count, kMaxLines);
        QStringList lines;
        // `length` counts the characters read plus one break per line, and the loop ends once it
        // passes the limit, since left() below would cut off anything further. `held` is the
        // number of lines up to the last one really found in the file.
        qsizetype length = 0, held = 0;
        for (int i = 0; i < count && length <= kMemoMaxChars; ++i) {
            const auto line = read(f, kMemoSection, QStringLiteral("Item%1").arg(i));
            // A missing item becomes an empty line, so the lines after it keep their places.
            lines << line.value_or(QString());
            length += lines.last().size() + 1;
            if (line)
                held = lines.size();
        }
        if (damaged)
            lines = lines.mid(0, held);
        const QString text = lines.join(QLatin1Char('\n')).left(kMemoMaxChars);
        // Splitting an empty string would give one empty line, so a memo without lines is handled
        // apart.
        s.memo = lines.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }

    if (auto v = read(f, kSection, QStringLiteral("NormPos"))) {
        const QList<int> n = fourInts(*v);
        if (!n.isEmpty()) {
            // The file holds right and bottom as the first pixel outside, while QRect's corners
            // are inclusive, hence the -1. "100,50,900,650" becomes a window of 800 by 600;
            // writeSettings adds the 1 again.
            s.placement.normal = QRect(QPoint(n[0], n[1]), QPoint(n[2] - 1, n[3] - 1));
            s.placement.valid = s.placement.normal.width() > 0 && s.placement.normal.height() > 0;
        }
    }
    readInt(f, "Flags", s.placement.flags);
    readInt(f, "ShowCmd", s.placement.showCmd);
    readInt(f, "PixelsPerInch", s.placement.pixelsPerInch);
    return s;
}

namespace {

// Starts from the file as it stands, so keys not set here, such as AdminHotKey, are carried over.
void writeSettings(const QString &path, const Settings &s)
{
    ini::IniFile f = loadFile(path);
    const auto put = [&](const char *key, const QString &value) { f.setValue(kSection, key, value.toStdString()); };
    const auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    const Placement &p = s.placement;
    put("Flags", QString::number(p.flags));
    put("ShowCmd", QString::number(p.showCmd));
    put("PixelsPerInch", QString::number(p.pixelsPerInch));
    // A constant; loadSettings doesn't read it.
    put("MinMaxPos", QStringLiteral("-1,-1,-1,-1"));
    put("NormPos", QStringLiteral("%1,%2,%3,%4")
                       .arg(p.normal.left())
                       .arg(p.normal.top())
                       .arg(p.normal.right() + 1)
                       .arg(p.normal.bottom() + 1));
    put("cst_Text", s.cst);
    put("cpc_Text", s.cpc);
    put("vys_Text", s.vys);
    put("ic_Text", s.ic);
    put("dic_Text", s.dic);
    put("fir_Text", s.fir);
    put("pos_Text", s.pos);
    put("uli_Text", s.uli);
    put("suiCheckBox1_Checked", flag(s.centrum));
    put("suiButton4_Enabled", flag(s.typesButtonEnabled));
    put("casod_Value", s.timeFrom.toString(QStringLiteral("HH:mm:ss")));
    put("casdo_Value", s.timeTo.toString(QStringLiteral("HH:mm:ss")));
    put("idnt_Text", QString::number(s.idnt));
    put("uctynadok_Checked", flag(s.uctynadok));
    put("panelyon_Checked", flag(s.panelyon));
    put("suiCheckBox2_Checked", flag(s.eetActive));

    // Cleared first, or items of a longer earlier memo would remain beyond the new count.
    f.clearSection(kMemoSection);
    f.setValue(kMemoSection, "Count", std::to_string(s.memo.size()));
    for (qsizetype i = 0; i < s.memo.size(); ++i)
        f.setValue(kMemoSection, "Item" + std::to_string(i), s.memo.at(i).toStdString());
    f.save(QFile::encodeName(path).toStdString(), 0600);
}

}  // namespace

// Turns a std::exception from writing into a failed result with its message, so the caller tests
// the result and needs no try block.
SaveResult saveSettings(const QString &path, const Settings &s)
{
    try {
        writeSettings(path, s);
        return {true, {}};
    } catch (const std::exception &e) {
        return {false, QString::fromLocal8Bit(e.what())};
    }
}

QStringList memoLines(const QString &text)
{
    // split would return one empty line here, not an empty list.
    if (text.isEmpty())
        return {};
    // "\r\n" must stand first so that the pair counts as one break: "a\r\nb" gives two lines, not
    // three.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|[\r\n\\x{2028}\\x{2029}]"));
    return text.split(lineBreak);
}

// Returns the saved rectangle unchanged when enough of its title bar lies on one screen. Otherwise
// it is fitted into the screen it overlaps most, or the first one if it overlaps none. Saved at
// (1900, 100) with 800 by 600 on a single 1920 by 1080 screen, just 20 px of the title bar show,
// so it moves to (1120, 100).
QRect placeOnScreens(const QRect &saved, const QList<QRect> &screens)
{
    if (screens.isEmpty() || saved.isEmpty())
        return saved;
    // The title bar sits just above the client area; a grip of this size on
    // one screen is enough to drag the window.
    const int grip = std::min(100, saved.width());
    const int titleBar = 30;
    const QRect *best = &screens.first();
    long long bestArea = 0;
    for (const QRect &screen : screens) {
        const QRect band = QRect(saved.left(), saved.top() - titleBar, saved.width(), titleBar) & screen;
        if (band.width() >= grip && band.height() == titleBar)
            return saved;
        const QRect overlap = saved & screen;
        // Widened before multiplying, so that large rectangles don't overflow int.
        const long long area = static_cast<long long>(overlap.width()) * overlap.height();
        if (area > bestArea) {
            bestArea = area;
            best = &screen;
        }
    }
    const QRect &target = *best;
    // Shrinking comes before the clamps: std::clamp needs its lower bound to be no greater than
    // the upper one, which a window larger than the screen would break.
    const QSize size = saved.size().boundedTo(QSize(target.width(), target.height() - titleBar));
    const int x = std::clamp(saved.left(), target.left(), target.right() + 1 - size.width());
    const int y = std::clamp(saved.top(), target.top() + titleBar, target.bottom() + 1 - size.height());
    return QRect(QPoint(x, y), size);
}

// Reads the file anew on each call; the default applies when the key is absent.
QString adminHotKey(const QString &path)
{
    const ini::IniFile f = loadFile(path);
    return read(f, kSection, QStringLiteral("AdminHotKey")).value_or(kDefaultAdminHotKey);
}

// Brings a typed centre to its stored form: empty gives "00", "7" gives "07", "007" gives "07" and
// "0123" gives "123". Text that isn't all digits is just trimmed and cut to three characters.
QString centreText(const QString &typed)
{
    QString t = typed.trimmed();
    if (t.isEmpty())
        return QStringLiteral("00");
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (digits.match(t).hasMatch()) {
        // Stops at two characters, so "000" ends as "00" and not as an empty text.
        while (t.size() > 2 && t.startsWith(QLatin1Char('0')))
            t.remove(0, 1);
        t = t.rightJustified(2, QLatin1Char('0'));
    }
    return t.left(3);
}

}  // namespace shell
