#pragma once

#include <string>

// KESTRUNE_VERSION: the project version, the one the program is built with.
inline const std::string kBanner = "Kestrune " KESTRUNE_VERSION ": Orvane usage audit administration\n";

inline const std::string kUsage =
    "Kestrune provides utility functions and diagnostics\n"
    "for Orvane licenses.\n"
    "\n"
    "Usage:  Kestrune /StartAudit\n"
    "        Kestrune /StopAudit\n"
    "        Kestrune /DumpAudit filename\n"
    "Parameters:\n"
    "   /StartAudit  Configures Orvane 8.6 and above to begin auditing.\n"
    "   /StopAudit   Configures Orvane 8.6 and above to stop auditing,\n"
    "                and clears the current audit data.\n"
    "   /DumpAudit [filename]\n"
    "                dumps the current license usage audit to file\n"
    "                filename (default EventAudit.txt).\n";

inline const std::string kClosedSystemTable =
    "Error: tblSystem: Cannot perform this operation on a closed dataset\n";

// The statements that switch the audit on, as sent.
inline const std::string kCreateTable =
    "CREATE TABLE [dbo].[EventAudit] (\r\n"
    "\t[AuditID] [bigint] IDENTITY (1, 1) NOT NULL ,\r\n"
    "\t[AuditDate] [datetime] NOT NULL ,\r\n"
    "\t[EventID] [int] NOT NULL ,\r\n"
    "\t[WinUser] [varchar] (32) NULL ,\r\n"
    "\t[WinComputer] [varchar] (15) NULL ,\r\n"
    "\t[LogonUser] [varchar] (32) NULL\r\n"
    ")\r\n";
inline const std::string kAddPrimaryKey =
    "ALTER TABLE [dbo].[EventAudit] WITH NOCHECK ADD\r\n"
    "\tCONSTRAINT [PK_SecAudit] PRIMARY KEY CLUSTERED\r\n"
    "\t(\r\n"
    "\t\t[AuditID]\r\n"
    "\t)\r\n";
inline const std::string kAddDefault =
    " ALTER TABLE [dbo].[EventAudit] ADD\r\n"
    "\tCONSTRAINT [DF_SecAudit_AuditDate] DEFAULT (getdate()) FOR [AuditDate]\r\n";
inline const std::string kDropTable = "DROP TABLE [dbo].[EventAudit]\r\n";

// Opening dbo.System reads Rev; beginning the edit finds the key and reads
// the first row in key order.
inline const std::string kOpenSystem = "SELECT \"Rev\" FROM \"dbo\".\"System\"\n";
inline const std::string kEditSystem = "SELECT \"ID\", \"Rev\" FROM \"dbo\".\"System\" ORDER BY \"ID\"\n";
inline const std::string kPostSystem = "UPDATE \"dbo\".\"System\" SET \"Rev\" = ? WHERE \"ID\" = ?\n";

// A trace file holds each statement followed by an empty line.
inline std::string traced(const std::string& statement) { return statement + "\n"; }
