#include "settings.h"

#include "common/inifile.h"

#include <QFile>

namespace shell {

namespace {

const char *const kSection = "TForm1";
const char *const kMemoSection = "TForm1.suiMemo3_Lines";

ini::IniFile loadFile(const QString &path)
{
    try {
        return ini::IniFile::load(QFile::encodeName(path).toStdString());
    } catch (const std::exception &) {
        return ini::IniFile::parse({});
    }
}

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
    if (auto v = read(f, kSection, QString::fromLatin1(key)))
        target = (*v == QLatin1String("1") || v->compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
}

void readTime(const ini::IniFile &f, const char *key, QTime &target)
{
    if (auto v = read(f, kSection, QString::fromLatin1(key))) {
        const QTime t = QTime::fromString(*v, QStringLiteral("HH:mm:ss"));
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
    readBool(f, "suiCheckBox2_Checked", s.aktivniEet);
    readTime(f, "casod_Value", s.casod);
    readTime(f, "casdo_Value", s.casdo);

    if (f.hasSection(kMemoSection)) {
        int count = 0;
        if (auto v = f.value(kMemoSection, "Count"))
            count = static_cast<int>(ini::parseInteger(*v).value_or(0));
        QStringList memo;
        for (int i = 0; i < count; ++i)
            memo << read(f, kMemoSection, QStringLiteral("Item%1").arg(i)).value_or(QString());
        s.memo = memo;
    }

    if (auto v = read(f, kSection, QStringLiteral("NormPos"))) {
        const QList<int> n = fourInts(*v);
        if (!n.isEmpty()) {
            s.placement.normal = QRect(QPoint(n[0], n[1]), QPoint(n[2] - 1, n[3] - 1));
            s.placement.valid = s.placement.normal.width() > 0 && s.placement.normal.height() > 0;
        }
    }
    readInt(f, "Flags", s.placement.flags);
    readInt(f, "ShowCmd", s.placement.showCmd);
    readInt(f, "PixelsPerInch", s.placement.pixelsPerInch);
    return s;
}

void saveSettings(const QString &path, const Settings &s)
{
    ini::IniFile f = loadFile(path);
    const auto put = [&](const char *key, const QString &value) { f.setValue(kSection, key, value.toStdString()); };
    const auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    const Placement &p = s.placement;
    put("Flags", QString::number(p.flags));
    put("ShowCmd", QString::number(p.showCmd));
    put("PixelsPerInch", QString::number(p.pixelsPerInch));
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
    put("casod_Value", s.casod.toString(QStringLiteral("HH:mm:ss")));
    put("casdo_Value", s.casdo.toString(QStringLiteral("HH:mm:ss")));
    put("idnt_Text", QString::number(s.idnt));
    put("uctynadok_Checked", flag(s.uctynadok));
    put("panelyon_Checked", flag(s.panelyon));
    put("suiCheckBox2_Checked", flag(s.aktivniEet));

    f.clearSection(kMemoSection);
    f.setValue(kMemoSection, "Count", std::to_string(s.memo.size()));
    for (qsizetype i = 0; i < s.memo.size(); ++i)
        f.setValue(kMemoSection, "Item" + std::to_string(i), s.memo.at(i).toStdString());
    f.save(QFile::encodeName(path).toStdString(), 0600);
}

QString adminHotKey(const QString &path)
{
    const ini::IniFile f = loadFile(path);
    return read(f, kSection, QStringLiteral("AdminHotKey")).value_or(kDefaultAdminHotKey);
}

QString centreText(const QString &typed)
{
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return QStringLiteral("00");
    return t.size() < 2 ? t.rightJustified(2, QLatin1Char('0')) : t;
}

}  // namespace shell
