-- After the first run has created the phone book telefonbuch, morvane no longer needs to be a member of
-- postgres: it keeps its rights on the table, and gets the right to number new rows. Run as a superuser:
--   sudo -u postgres psql -d morvane -f after-first-run.sql
revoke postgres from morvane;
grant usage on sequence telefonbuch_uid_seq to morvane;
