-- Layout of the ldap table that LDAP runs fill.
-- Creates the TurboDB stand-in table `ldap`: run on the file <folder>/ldap.tdb, for example
--   sqlite3 /srv/harvelo/ldap.tdb < docs/turbodb-ldap.sql
-- For another table name, replace every `ldap` below (the file name must match the table name).
CREATE TABLE ldap (
  name VARCHAR(50),
  tel1 VARCHAR(35),
  tel2 VARCHAR(35),
  tel3 VARCHAR(35),
  tel4 VARCHAR(35),
  tel5 VARCHAR(35),
  tel6 VARCHAR(35),
  tel7 VARCHAR(50),
  mail VARCHAR(50),
  fax VARCHAR(35),
  info1 VARCHAR(50),
  info2 VARCHAR(50),
  info3 VARCHAR(50),
  rawtel1 VARCHAR(50),
  rawtel2 VARCHAR(50),
  rawtel3 VARCHAR(50),
  rawtel4 VARCHAR(50),
  rawtel5 VARCHAR(50),
  rawtel6 VARCHAR(50),
  rawtel7 VARCHAR(50),
  merker VARCHAR(255),
  refcode VARCHAR(255),
  sourcefield VARCHAR(255),
  image BLOB,
  uid INTEGER PRIMARY KEY
);
CREATE INDEX name ON ldap (name);
CREATE INDEX info1 ON ldap (info1);
CREATE INDEX merker ON ldap (merker);
CREATE INDEX refcode ON ldap (refcode);
CREATE INDEX rawtel1 ON ldap (rawtel1);
CREATE INDEX rawtel2 ON ldap (rawtel2);
CREATE INDEX rawtel3 ON ldap (rawtel3);
CREATE INDEX rawtel4 ON ldap (rawtel4);
CREATE INDEX rawtel5 ON ldap (rawtel5);
CREATE INDEX rawtel6 ON ldap (rawtel6);
CREATE INDEX rawtel7 ON ldap (rawtel7);
