#pragma once

#include "data/Settings.h"
#include "odbc/Database.h"
#include "odbc/Query.h"
#include "odbc/Session.h"
#include "odbc/Table.h"

#include <string>

// The one place that knows how to reach the Orvane database: the connection
// through the data source "OrvaneCS", the system table dbo.System with its
// audit switch Rev, and the query every other statement runs through.
class TfrmDataMod {
 public:
  // Loads the settings, checks for the data source and opens tblSystem.
  // Creation never fails its caller: a missing data source is reported by
  // a console line of its own, any other failure by the application's
  // exception display under `applicationTitle`, and in both cases creation
  // completes with tblSystem closed (see DataModuleCreate).
  explicit TfrmDataMod(std::string applicationTitle);
  // Closes qryWork, then tblSystem without posting a pending edit, then the
  // connection.
  ~TfrmDataMod();
  TfrmDataMod(const TfrmDataMod&) = delete;
  TfrmDataMod& operator=(const TfrmDataMod&) = delete;

  void CreateAuditTable();
  void DropAuditTable();

  const data::Settings& settings() const { return settings_; }
  // What the application's messages are captioned with.
  const std::string& applicationTitle() const { return applicationTitle_; }

 private:
  // Declared first: the components below are built on them.
  std::string applicationTitle_;
  data::Settings settings_;
  odbc::Session session_;

 public:
  odbc::Database Orvane;
  odbc::Table tblSystem;
  odbc::IntegerField& tblSystemRev;
  odbc::Query qryWork;

 private:
  void createReportingFailures();
  void DataModuleCreate();
  void tblSystemBeforeClose();
  odbc::LoginParameters loginParameters() const;
  void runWork(std::initializer_list<const char*> lines);
};
