-- Orvane's table of the audit switch, made by the owner of the database:
-- columns of Orvane's own around Rev, the key the server's to give, and a
-- second row the switch leaves alone. One statement a line.
CREATE TABLE dbo.System (SystemID int IDENTITY(1, 1) NOT NULL CONSTRAINT PK_System PRIMARY KEY, Name varchar(40) NULL, Version int NULL, Rev int NULL)
SET IDENTITY_INSERT dbo.System ON; INSERT INTO dbo.System (SystemID, Name, Version, Rev) VALUES (1, 'Orvane', 86, NULL), (2, 'Second row', 1, 7); SET IDENTITY_INSERT dbo.System OFF
