-- What the example jobs need on the PostgreSQL server, run once as a superuser:
--   sudo -u postgres psql -f setup.sql
-- The roles morvane and mobile are the ones every table harvelo creates grants its rights to; the jobs log
-- in as morvane. harvelo creates the phone-book table at its first opening and makes the role postgres its
-- owner, which needs a superuser or a member of postgres: morvane is made a member for that first run.
create role morvane login password 'change-me';
create role mobile;
create database morvane owner morvane;
grant postgres to morvane;
