-- A database for one run, owned by the login that runs Kestrune, made by an
-- administrator in master (where the server needs no more than T-SQL for
-- it). One statement a line; $(DATABASE), $(LOGIN) and $(PASSWORD) are
-- filled in by the reader and hold no ' and no ].
CREATE DATABASE [$(DATABASE)]
IF SUSER_ID(N'$(LOGIN)') IS NULL CREATE LOGIN [$(LOGIN)] WITH PASSWORD = N'$(PASSWORD)', CHECK_POLICY = OFF
ALTER LOGIN [$(LOGIN)] WITH PASSWORD = N'$(PASSWORD)'
ALTER AUTHORIZATION ON DATABASE::[$(DATABASE)] TO [$(LOGIN)]
