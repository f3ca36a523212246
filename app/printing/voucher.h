// The cash voucher: one stored voucher with its firm header, a block per
// line with the amount in words and the VAT note, the total, the VAT
// recapitulation, the signatures, the EET codes of a registered sale and a
// cut line.
#pragma once

#include "db/db.h"
#include "pagemodel.h"

#include <QDateTime>
#include <QImage>
#include <QString>

#include <optional>
#include <vector>

namespace printing {

// One row of pokladna of the voucher.
struct VoucherLine {
    QString pokdoklad, pohyb, identifik, vystavil, typ, text, predko;
    double phm = 0;
    int dph = 0;
    double zakl = 0, dan = 0, kc = 0;
    QString ucet1, ucet2, nstredisko, dic;
    QDateTime datum;
    QString eet, kasa, provoz, bkp, pkp, rezim;
    std::optional<QString> fik;  // nothing until the fiscal code has come
};

// The firm as the settings file keeps it (section "TForm1", as last saved).
struct FirmHeader {
    QString firm, street, town, ic, dic;
};

struct VoucherPrint {
    FirmHeader firm;
    QString memo;                    // "Další popis", carriage returns already blanks
    bool accountsOnVoucher = false;  // " účty, stř. na doklad"
    bool signatures = false;         // "Podpisy" is "A"
    QImage logo;                     // logo.bmp; null: no logo
    int year = 0;                    // of the product line
    std::vector<VoucherLine> lines;
};

FirmHeader readFirmHeader(const QString &settingsFile);
// The hand-set key "Podpisy" of the section "Podpisy" is exactly "A".
bool readSignatures(const QString &settingsFile);
// The memo's lines as the header prints them: each carriage return a blank.
QString memoText(const QStringList &lines);

// Copies the fiscal code the sender stored in eet onto every line of the
// voucher, then reads its lines in the server's order. Throws db::Error.
std::vector<VoucherLine> readVoucher(db::Connection &connection, const QString &pokdoklad);

// The page model; no page for a voucher without lines.
Report voucherReport(const VoucherPrint &voucher);

// The EET mode as the receipt states it, from the line's rezim.
QString eetMode(const QString &rezim);

}  // namespace printing
