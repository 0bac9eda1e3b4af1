-- Drops the database provision.sql made, as the administrator in master.
DROP DATABASE [$(DATABASE)]
