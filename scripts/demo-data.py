#!/usr/bin/env python3
"""Prints SQL that fills a demo cash book: two centres, their voucher types
(some marked for EET) and a month of vouchers up to today."""
import datetime
import random

random.seed(5)
today = datetime.date.today()
out = []
q = lambda s: "'" + s.replace("\\", "\\\\").replace("'", "''") + "'"

types = [
    # centre, movement, code, description, cash account, base, vat, rounding, rate, tax code, eet
    ("01", "P", "TR", "Tržba za zboží", "211100", "604100", "343121", "648100", "V", "", "A"),
    ("01", "P", "TS", "Tržba za služby", "211100", "602100", "343121", "648100", "V", "", "A"),
    ("01", "P", "VK", "Vklad do pokladny", "211100", "261000", "", "", "0", "", "N"),
    ("01", "V", "NM", "Nákup materiálu", "211100", "501100", "343111", "648100", "V", "", "N"),
    ("01", "V", "PH", "Pohonné hmoty", "211100", "501200", "343111", "648100", "V", "", "N"),
    ("01", "V", "OD", "Odvod tržby na účet", "211100", "261000", "", "", "0", "", "N"),
    ("02", "P", "TR", "Tržba prodejna Brno", "211200", "604100", "343121", "648100", "V", "", "A"),
    ("02", "P", "VK", "Vklad do pokladny", "211200", "261000", "", "", "0", "", "N"),
    ("02", "V", "NM", "Drobný nákup", "211200", "501100", "343111", "648100", "V", "", "N"),
    ("02", "V", "PO", "Poštovné", "211200", "518100", "", "", "0", "", "N"),
]
for t in types:
    out.append("insert into pokl_typd (stredisko, typ, zkratka, popis, pokladna, zaklad, dph, zaok, sazba, koddp, eet) "
               "values (%s);" % ", ".join(q(v) for v in t))

texts = {
    "TR": ["Prodej zboží", "Tržba hotově", "Prodej - pečivo", "Prodej - nápoje"],
    "TS": ["Oprava kola", "Servis", "Broušení nožů"],
    "VK": ["Vklad z banky"],
    "NM": ["Kancelářské potřeby", "Úklidové prostředky", "Spojovací materiál"],
    "PH": ["Nafta Škoda Octavia", "Benzín Fabia"],
    "OD": ["Odvod tržby"],
    "PO": ["Známky", "Balík Česká pošta"],
}
partners = ["Jan Novák", "Marie Svobodová", "Petr Dvořák", "ŽELEZÁŘSTVÍ Čermák", "Alza.cz a.s.", ""]
dics = ["", "", "", "CZ25596641", "CZ27082440"]

for centre, first_day in (("01", 30), ("02", 20)):
    cidok = 0
    for back in range(first_day, -1, -1):
        day = today - datetime.timedelta(days=back)
        if day.weekday() == 6 and back != 0:
            continue
        for k in range(random.randint(2, 5)):
            cidok += 1
            movement = "P" if random.random() < 0.65 else "V"
            codes = [t for t in types if t[0] == centre and t[1] == movement]
            typ = random.choice(codes)
            moment = datetime.datetime.combine(day, datetime.time(8 + k * 2, random.randint(0, 59), random.randint(0, 59)))
            lines = random.choice([1, 1, 1, 2, 3])
            payment = "HOTOVĚ" if typ[10] == "N" or random.random() < 0.75 else "KARTOU"
            number = "%04d9%s%03d" % (day.year, centre[-2:], cidok)
            dic = random.choice(dics)
            for cislo in range(1, lines + 1):
                amount = random.choice([120, 250, 399, 480, 1200, 1850, 3490, 64, 89])
                if typ[2] == "VK":
                    amount = 5000
                # Rate class "V" is 21 %; "0" types carry no VAT.
                rate = 21 if typ[8] == "V" else 0
                base = round(amount / 1.21, 2) if rate else amount
                out.append(
                    "insert into pokladna (cislo, pokdoklad, cidok, cidokrok, pohyb, typ, text, predko, dic, zedne, datum, "
                    "kc, zakl, dan, dph, platba, castka, stredisko, nstredisko, vystavil, eet, ucet1, ucet2) values "
                    "(%d, %s, %d, %d, %s, %s, %s, %s, %s, %s, %s, %d, %.2f, %.2f, %d, %s, %d, %s, %s, %s, %s, %s, %s);"
                    % (cislo, q(number), cidok, cidok, q(movement), q(typ[2]), q(random.choice(texts[typ[2]])),
                       q(random.choice(partners)), q(dic), q(day.isoformat()), q(moment.isoformat(" ")), amount,
                       base, amount - base, rate, q(payment), amount,
                       q(centre), q(centre), q("Eva Malá"), q(typ[10]), q(typ[4]), q(typ[5])))
print("\n".join(out))
