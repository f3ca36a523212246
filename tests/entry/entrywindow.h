#pragma once
// The entry window typed into as a cashier does, and a program folder's
// sender: regpost, its regpost.ini and the pokl_eet row of centre 01.

#include "common/inifile.h"
#include "entry/voucherentrywindow.h"
#include "support/eetsim.h"
#include "support/regpostfolder.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <functional>

// Failures show texts, not their code units.
inline void PrintTo(const QString &s, std::ostream *out)
{
    *out << '"' << s.toStdString() << '"';
}

namespace entry_test {

// Runs `action`; when the entry window under `owner` comes up modally
// meanwhile, `step` works in it (a window left open is closed). True when it
// came up.
inline bool withEntryWindow(QObject &owner, const std::function<void()> &action,
                            const std::function<void(VoucherEntryWindow &)> &step)
{
    bool shown = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *d = owner.findChild<VoucherEntryWindow *>();
        if (shown || !d || !d->isVisible())
            return;
        shown = true;
        poll.stop();
        step(*d);
        if (d->isVisible())
            d->done(7);
    });
    poll.start();
    action();
    return shown;
}

// A receipt line: movement P, type index, text and base.
inline void typeReceipt(VoucherEntryWindow &w, int type, const QString &base, const QString &text = "Tržba")
{
    w.movementBox->setCurrentIndex(0);
    w.typeBox->setCurrentIndex(type);
    w.descriptionEdit->setText(text);
    w.baseEdit->setText(base);
    w.baseLeft();
}

// A receipt of 121 at 21 % (base 100, VAT 21) of the EET type at index 1.
inline void typeEetReceipt(VoucherEntryWindow &w)
{
    w.movementBox->setCurrentIndex(0);
    w.typeBox->setCurrentIndex(1);
    w.rateBox->setEditText("21");  // a locked rate is typed over by the panel
    w.descriptionEdit->setText("Tržba");
    w.totalEdit->setText("121");
    w.totalLeft();
    w.baseEdit->setText("100");
    w.vatEdit->setText("21");
    w.vatLeft();
    // Rate 21 through "DPH v záznamu" of the folded panel.
    w.panelToggle->toggle();
    w.lineRateBox->setEditText("21");
    w.panelToggle->toggle();
}

// An EET service address where nothing listens.
inline std::string deadServiceUrl()
{
    return "https://127.0.0.1:" + std::to_string(eetsim_test::unusedPort()) + "/eet/services/EETServiceSOAP/v3";
}

// regpost.ini as installed beside regpost (database keys, the CA of the
// service), mode 0600.
inline void writeSenderIni(const std::filesystem::path &ini, const db::ConnectOptions &o, const std::string &caFile,
                           const std::string &url = "stale")
{
    const std::string text = regpost_test::iniText(
        {{"MySql",
          {{"IP", o.host},
           {"Port", std::to_string(o.port)},
           {"User", o.user},
           {"Password", o.password},
           {"Database", o.database}}},
         {"EET", {{"CaSoubor", caFile}, {"PodpisCA", eetsim_test::EetSim::signatureCaFile()}, {"URL", url}}}});
    std::filesystem::remove(ini);
    const int fd = ::open(ini.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
}

// Points an installed regpost.ini at another service, its other keys kept.
inline void pointSenderAt(const std::filesystem::path &ini, const std::string &url, const std::string &caFile)
{
    auto file = ini::IniFile::load(ini.string());
    file.setValue("EET", "URL", url);
    file.setValue("EET", "CaSoubor", caFile);
    file.setValue("EET", "PodpisCA", eetsim_test::EetSim::signatureCaFile());
    file.save(ini.string(), 0600);
}

// The EET identification of centre 01 with the service at url.
inline void insertPoklEet(db::Connection &c, const std::string &url)
{
    c.execute("insert into pokl_eet (stredisko, url, timeout, certheslo, certsoubor, overeni, dic, idprovoz, idkasa) "
              "values ('01', ?, 2000, 'eet', ?, 0, 'CZ00000019', '11', 'K1')",
              {db::text(url), db::text(eetsim_test::playgroundCertificate())});
}

}  // namespace entry_test
