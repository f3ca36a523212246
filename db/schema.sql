-- Tables of the cash-register module of Varnel05.
-- Run once against an empty database: mariadb DBNAME < schema.sql
-- The tables use cp1250 so the other modules of the suite read them as
-- before; clients connect in utf8mb4 and the server converts.

CREATE TABLE IF NOT EXISTS pokladna (
  id          INT NOT NULL AUTO_INCREMENT,
  cislo       INT NOT NULL DEFAULT 0,
  pokdoklad   VARCHAR(10) NOT NULL DEFAULT '',
  cidok       INT NOT NULL DEFAULT 0,
  cidokrok    INT(5) NOT NULL DEFAULT 0,
  pohyb       CHAR(1) NOT NULL DEFAULT '',
  typ         VARCHAR(3) NOT NULL DEFAULT '',
  text        VARCHAR(60) NOT NULL DEFAULT '',
  identifik   VARCHAR(60) NOT NULL DEFAULT '',
  poradovec   VARCHAR(15) NOT NULL DEFAULT '',
  dic         VARCHAR(12) NOT NULL DEFAULT '',
  zedne       DATE NOT NULL,
  datum       DATETIME NULL,
  kc          DOUBLE NOT NULL DEFAULT 0,
  zakl        DOUBLE NOT NULL DEFAULT 0,
  dan         DOUBLE NOT NULL DEFAULT 0,
  dph         SMALLINT NOT NULL DEFAULT 0,
  zaok        DOUBLE NOT NULL DEFAULT 0,
  platba      VARCHAR(10) NULL,
  castka      DOUBLE NOT NULL DEFAULT 0,
  dolar       DOUBLE NOT NULL DEFAULT 0,
  libra       DOUBLE NOT NULL DEFAULT 0,
  frank       DOUBLE NOT NULL DEFAULT 0,
  euro        DOUBLE NOT NULL DEFAULT 0,
  predko      VARCHAR(30) NOT NULL DEFAULT '',
  ucet1       VARCHAR(15) NULL,
  ucet2       VARCHAR(15) NULL,
  ucet3       VARCHAR(15) NULL,
  ucet4       VARCHAR(15) NULL,
  koddp       CHAR(4) NOT NULL DEFAULT '',
  stredisko   VARCHAR(3) NOT NULL DEFAULT '',
  nstredisko  VARCHAR(4) NOT NULL DEFAULT '',
  vystavil    VARCHAR(30) NOT NULL DEFAULT '',
  rada2       SMALLINT NOT NULL DEFAULT 0,
  eet         CHAR(1) NOT NULL DEFAULT 'N',
  phm         DOUBLE NOT NULL DEFAULT 0,
  datumzauct  DATETIME NULL,
  jmeno       VARCHAR(30) NOT NULL DEFAULT '',
  zkratka     VARCHAR(5) NOT NULL DEFAULT '',
  mesic       CHAR(2) NULL,
  rok         CHAR(2) NULL,
  kasa        VARCHAR(10) NULL,
  provoz      VARCHAR(10) NULL,
  fik         VARCHAR(100) NULL,
  pkp         VARCHAR(350) NULL,
  bkp         VARCHAR(64) NULL,
  rezim       VARCHAR(15) NULL,
  PRIMARY KEY (id),
  -- cash and card balances of a centre (covering: no row is read)
  KEY ix_pokladna_saldo (stredisko, rada2, platba, pohyb, kc),
  -- the balance a new voucher starts from (every line of the centre)
  KEY ix_pokladna_stav (stredisko, pohyb, kc),
  -- period totals and the selection by entry time of a centre
  KEY ix_pokladna_obdobi (stredisko, datum, rada2, platba, pohyb, kc),
  -- selection by entry time over all centres
  KEY ix_pokladna_datum (datum),
  -- receipt and expenditure lists, in their order
  KEY ix_pokladna_seznam (stredisko, pohyb, datum, pokdoklad),
  -- the same over all centres
  KEY ix_pokladna_seznam_vse (pohyb, datum, pokdoklad),
  -- next voucher number of a centre
  KEY ix_pokladna_cidok (stredisko, cidok),
  -- next number within a year, selection by voucher date
  KEY ix_pokladna_zedne (stredisko, zedne, cidok, cidokrok),
  -- cash book balances by voucher date of a centre (covering: no row is read)
  KEY ix_pokladna_zedne_saldo (stredisko, zedne, rada2, platba, pohyb, kc),
  KEY ix_pokladna_zedne_vse (zedne),
  -- one voucher by its number
  KEY ix_pokladna_doklad (pokdoklad),
  -- newest line of a centre (the key ends in id)
  KEY ix_pokladna_stredisko (stredisko)
) ENGINE=InnoDB DEFAULT CHARSET=cp1250 COLLATE=cp1250_general_ci;

CREATE TABLE IF NOT EXISTS pokl_typd (
  id          INT NOT NULL AUTO_INCREMENT,
  stredisko   VARCHAR(3) NOT NULL DEFAULT '',
  typ         CHAR(1) NOT NULL DEFAULT '',
  zkratka     VARCHAR(5) NOT NULL DEFAULT '',
  popis       VARCHAR(60) NOT NULL DEFAULT '',
  pokladna    VARCHAR(15) NOT NULL DEFAULT '',
  zaklad      VARCHAR(15) NOT NULL DEFAULT '',
  dph         VARCHAR(15) NOT NULL DEFAULT '',
  zaok        VARCHAR(15) NOT NULL DEFAULT '',
  sazba       CHAR(1) NOT NULL DEFAULT '0',
  koddp       CHAR(4) NOT NULL DEFAULT '',
  vs          CHAR(1) NOT NULL DEFAULT 'N',
  eet         CHAR(1) NOT NULL DEFAULT 'N',
  PRIMARY KEY (id),
  KEY ix_pokl_typd_stredisko (stredisko, typ)
) ENGINE=InnoDB DEFAULT CHARSET=cp1250 COLLATE=cp1250_general_ci;

CREATE TABLE IF NOT EXISTS pokl_eet (
  stredisko   VARCHAR(3) NOT NULL,
  url         VARCHAR(255) NOT NULL DEFAULT '',
  timeout     INT NOT NULL DEFAULT 2000,
  certheslo   VARCHAR(100) NOT NULL DEFAULT '',
  certsoubor  VARCHAR(255) NOT NULL DEFAULT '',
  overeni     INT NOT NULL DEFAULT 0,
  dic         VARCHAR(14) NOT NULL DEFAULT '',
  idprovoz    VARCHAR(10) NOT NULL DEFAULT '',
  idkasa      VARCHAR(10) NOT NULL DEFAULT '',
  PRIMARY KEY (stredisko)
) ENGINE=InnoDB DEFAULT CHARSET=cp1250 COLLATE=cp1250_general_ci;

-- One row per cost centre, advanced by every writer of voucher numbers in
-- its transaction: the row lock (on a Galera cluster, the replicated row)
-- serialises the numbering of a centre. The numbers themselves come from
-- pokladna; zmeny only counts the changes.
CREATE TABLE IF NOT EXISTS pokl_cislovani (
  stredisko   VARCHAR(3) NOT NULL,
  zmeny       BIGINT NOT NULL DEFAULT 0,
  PRIMARY KEY (stredisko)
) ENGINE=InnoDB DEFAULT CHARSET=cp1250 COLLATE=cp1250_general_ci;

-- Line counts and sums of pokladna by centre, movement, month of entry
-- (yyyymm of datum, 0 without one), series and payment kind (H "HOTOVĚ",
-- K another text, N none), kept by the triggers below whoever writes: the
-- lists and balances read it instead of every line. pokl_souhrn_stav holds
-- its one row once the summary has been filled from the lines (the cash
-- register fills it at its first start).
CREATE TABLE IF NOT EXISTS pokl_souhrn (
  stredisko   VARCHAR(3) NOT NULL,
  pohyb       CHAR(1) NOT NULL,
  mesic       INT NOT NULL,
  rada2       SMALLINT NOT NULL,
  platba      CHAR(1) NOT NULL,
  radku       BIGINT NOT NULL DEFAULT 0,
  kc          DECIMAL(26,6) NOT NULL DEFAULT 0,
  PRIMARY KEY (stredisko, pohyb, mesic, rada2, platba)
) ENGINE=InnoDB DEFAULT CHARSET=cp1250 COLLATE=cp1250_general_ci;

CREATE TABLE IF NOT EXISTS pokl_souhrn_stav (
  id          TINYINT NOT NULL,
  naplneno    DATETIME NOT NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=cp1250 COLLATE=cp1250_general_ci;

CREATE TRIGGER IF NOT EXISTS pokladna_souhrn_ai AFTER INSERT ON pokladna FOR EACH ROW
  INSERT INTO pokl_souhrn (stredisko, pohyb, mesic, rada2, platba, radku, kc)
  VALUES (new.stredisko, new.pohyb, ifnull(extract(year_month from new.datum), 0), new.rada2,
          case when new.platba is null then 'N' when new.platba = 'HOTOVĚ' then 'H' else 'K' end, 1, new.kc)
  ON DUPLICATE KEY UPDATE radku = radku + values(radku), kc = kc + values(kc);

CREATE TRIGGER IF NOT EXISTS pokladna_souhrn_ad AFTER DELETE ON pokladna FOR EACH ROW
  INSERT INTO pokl_souhrn (stredisko, pohyb, mesic, rada2, platba, radku, kc)
  VALUES (old.stredisko, old.pohyb, ifnull(extract(year_month from old.datum), 0), old.rada2,
          case when old.platba is null then 'N' when old.platba = 'HOTOVĚ' then 'H' else 'K' end, -1, -old.kc)
  ON DUPLICATE KEY UPDATE radku = radku + values(radku), kc = kc + values(kc);

-- A change that keeps a line in its row with its amount (EET codes, the
-- posting date) leaves the summary alone.
CREATE TRIGGER IF NOT EXISTS pokladna_souhrn_au AFTER UPDATE ON pokladna FOR EACH ROW
  INSERT INTO pokl_souhrn (stredisko, pohyb, mesic, rada2, platba, radku, kc)
  SELECT * FROM (
    SELECT old.stredisko, old.pohyb, ifnull(extract(year_month from old.datum), 0), old.rada2,
           case when old.platba is null then 'N' when old.platba = 'HOTOVĚ' then 'H' else 'K' end, -1, -old.kc
    FROM dual WHERE NOT (old.stredisko = new.stredisko and old.pohyb = new.pohyb
                 and ifnull(extract(year_month from old.datum), 0) = ifnull(extract(year_month from new.datum), 0)
                 and old.rada2 = new.rada2 and old.kc = new.kc
                 and case when old.platba is null then 'N' when old.platba = 'HOTOVĚ' then 'H' else 'K' end
                   = case when new.platba is null then 'N' when new.platba = 'HOTOVĚ' then 'H' else 'K' end)
    UNION ALL
    SELECT new.stredisko, new.pohyb, ifnull(extract(year_month from new.datum), 0), new.rada2,
           case when new.platba is null then 'N' when new.platba = 'HOTOVĚ' then 'H' else 'K' end, 1, new.kc
    FROM dual WHERE NOT (old.stredisko = new.stredisko and old.pohyb = new.pohyb
                 and ifnull(extract(year_month from old.datum), 0) = ifnull(extract(year_month from new.datum), 0)
                 and old.rada2 = new.rada2 and old.kc = new.kc
                 and case when old.platba is null then 'N' when old.platba = 'HOTOVĚ' then 'H' else 'K' end
                   = case when new.platba is null then 'N' when new.platba = 'HOTOVĚ' then 'H' else 'K' end)
  ) AS d
  ON DUPLICATE KEY UPDATE radku = radku + values(radku), kc = kc + values(kc);

-- Start log of the suite's modules (the newer layout, eleven columns).
CREATE TABLE IF NOT EXISTS historiem (
  id            INT NOT NULL AUTO_INCREMENT,
  modul         VARCHAR(30) NOT NULL DEFAULT '',
  pc            VARCHAR(60) NOT NULL DEFAULT '',
  stredisko     VARCHAR(3) NOT NULL DEFAULT '',
  poznamka      VARCHAR(60) NOT NULL DEFAULT '',
  datumcas      DATETIME NULL,
  ipadr         VARCHAR(15) NOT NULL DEFAULT '',
  computeruser  VARCHAR(60) NOT NULL DEFAULT '',
  computername  VARCHAR(64) NOT NULL DEFAULT '',
  mdatumcas     DATETIME NULL,
  mverze        VARCHAR(30) NOT NULL DEFAULT '',
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=cp1250 COLLATE=cp1250_general_ci;

-- Queue and log of the sales registered with EET.
CREATE TABLE IF NOT EXISTS eet (
  id                INT NOT NULL AUTO_INCREMENT,
  idkasa            VARCHAR(20) NOT NULL DEFAULT '',
  idprovoz          VARCHAR(20) NOT NULL DEFAULT '',
  uctenka_cislo     VARCHAR(25) NOT NULL DEFAULT '',
  dat_trzby         DATETIME NULL,
  celk_trzba        DECIMAL(12,2) NOT NULL DEFAULT 0,
  zakl_nepodl_dph   DECIMAL(12,2) NOT NULL DEFAULT 0,
  zakl_dan1         DECIMAL(12,2) NOT NULL DEFAULT 0,
  dan1              DECIMAL(12,2) NOT NULL DEFAULT 0,
  zakl_dan2_sniz1   DECIMAL(12,2) NOT NULL DEFAULT 0,
  dan2_sniz1        DECIMAL(12,2) NOT NULL DEFAULT 0,
  zakl_dan3_sniz2   DECIMAL(12,2) NOT NULL DEFAULT 0,
  dan3_sniz2        DECIMAL(12,2) NOT NULL DEFAULT 0,
  cest_sluz         DECIMAL(12,2) NOT NULL DEFAULT 0,
  pouzit_zboz1      DECIMAL(12,2) NOT NULL DEFAULT 0,
  pouzit_zboz2      DECIMAL(12,2) NOT NULL DEFAULT 0,
  pouzit_zboz3      DECIMAL(12,2) NOT NULL DEFAULT 0,
  urceno_cerp_zuct  DECIMAL(12,2) NOT NULL DEFAULT 0,
  cerp_zuct         DECIMAL(12,2) NOT NULL DEFAULT 0,
  dat_odesl         DATETIME NULL,
  uuid_zpravy       VARCHAR(36) NULL,
  pkp               VARCHAR(400) NULL,
  pkpplain          TEXT NULL,
  bkp               VARCHAR(64) NULL,
  zprava_xml        LONGTEXT NULL,
  fik               VARCHAR(100) NULL,
  dat_prijeti       DATETIME NULL,
  chyba             TEXT NULL,
  prvni_zaslani     CHAR(1) NOT NULL DEFAULT 'A',
  rezim             VARCHAR(15) NOT NULL DEFAULT '0',
  -- the service's signed answer as it came, the firm's proof of the FIK
  odpoved_xml       MEDIUMBLOB NULL,
  PRIMARY KEY (id),
  -- pending sales: failed (no FIK) and sent a while ago, optionally of one premises
  KEY ix_eet_cekajici (fik, dat_odesl, idprovoz),
  KEY ix_eet_provoz (idprovoz, fik, dat_odesl),
  -- codes copied back onto the voucher
  KEY ix_eet_uctenka (uctenka_cislo, idprovoz, idkasa)
) ENGINE=InnoDB DEFAULT CHARSET=cp1250 COLLATE=cp1250_general_ci;
