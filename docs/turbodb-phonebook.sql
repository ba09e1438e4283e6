-- Standard phone-book layout. Index names are what [Ziel] IndexName names (for example id or info3).
-- Creates the TurboDB stand-in table `phonebook`: run on the file <folder>/phonebook.tdb, for example
--   sqlite3 /srv/harvelo/phonebook.tdb < docs/turbodb-phonebook.sql
-- For another table name, replace every `phonebook` below (the file name must match the table name).
CREATE TABLE phonebook (
  name VARCHAR(50),
  vorname VARCHAR(50),
  anrede VARCHAR(50),
  abteilung VARCHAR(50),
  standort VARCHAR(50),
  funktion VARCHAR(50),
  vertreter VARCHAR(50),
  firma VARCHAR(100),
  firma2 VARCHAR(100),
  plz VARCHAR(15),
  bes_plz VARCHAR(15),
  ort VARCHAR(100),
  ortsteil VARCHAR(50),
  strasse VARCHAR(100),
  postfach VARCHAR(15),
  land VARCHAR(50),
  buero VARCHAR(30),
  mobil VARCHAR(30),
  alternativ VARCHAR(30),
  privat VARCHAR(30),
  telefax VARCHAR(30),
  email VARCHAR(50),
  email2 VARCHAR(50),
  stichwort VARCHAR(60),
  branche VARCHAR(50),
  info1 VARCHAR(255),
  info2 VARCHAR(255),
  info3 VARCHAR(255),
  info4 VARCHAR(255),
  buero_nr VARCHAR(30),
  mobil_nr VARCHAR(30),
  altern_nr VARCHAR(30),
  privat_nr VARCHAR(30),
  kpx BOOLEAN DEFAULT 0,
  info TEXT,
  id VARCHAR(50),
  image BLOB,
  merker VARCHAR(255),
  refcode VARCHAR(255),
  datevid VARCHAR(80),
  sourcefield VARCHAR(80),
  uid INTEGER PRIMARY KEY
);
CREATE INDEX name ON phonebook (name, vorname);
CREATE INDEX vorname ON phonebook (vorname);
CREATE INDEX firma ON phonebook (firma, name);
CREATE INDEX abteilung ON phonebook (abteilung, name);
CREATE INDEX standort ON phonebook (standort);
CREATE INDEX ort ON phonebook (ort);
CREATE INDEX anrede ON phonebook (anrede);
CREATE INDEX funktion ON phonebook (funktion);
CREATE INDEX vertreter ON phonebook (vertreter);
CREATE INDEX info1 ON phonebook (info1);
CREATE INDEX info2 ON phonebook (info2);
CREATE INDEX info3 ON phonebook (info3);
CREATE INDEX buero_nr ON phonebook (buero_nr);
CREATE INDEX mobil_nr ON phonebook (mobil_nr);
CREATE INDEX altern_nr ON phonebook (altern_nr);
CREATE INDEX privat_nr ON phonebook (privat_nr);
CREATE INDEX refcode ON phonebook (refcode);
CREATE INDEX merker ON phonebook (merker);
CREATE INDEX datevid ON phonebook (datevid);
CREATE INDEX datevtyp ON phonebook (info1, refcode);
CREATE INDEX id ON phonebook (id);
