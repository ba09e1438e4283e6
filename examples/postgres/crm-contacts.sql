-- A table contacts of the shape odbc-to-postgres.sql reads, with three contacts, for trying the ODBC job
-- against a PostgreSQL database of your own (the test suite loads it into its test database):
--   createdb crm && psql -d crm -f crm-contacts.sql
create table contacts (id integer primary key, lastname text, firstname text, company text, phone text,
                       mobile text, email text);
insert into contacts values
  (1, 'Berger', 'Anna', 'Paper Mill Ltd.', '030 1234-1', '0171 5550101', 'anna.berger@example.org'),
  (2, 'Stein', 'Bernd', 'Paper Mill Ltd.', '+49 30 1234-2', null, null),
  (3, 'Okafor', 'Chidi', 'Example Ltd.', '+44 20 7946 0018', '+44 7700 900123', 'chidi@example.org');
