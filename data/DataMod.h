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
  // Checks for the data source and opens tblSystem; failures here are shown
  // by the application's exception display under `applicationTitle`, and
  // creation completes with tblSystem closed.
  explicit TfrmDataMod(std::string applicationTitle);
  // Closes qryWork, then tblSystem without posting a pending edit, then the
  // connection.
  ~TfrmDataMod();
  TfrmDataMod(const TfrmDataMod&) = delete;
  TfrmDataMod& operator=(const TfrmDataMod&) = delete;

  void CreateAuditTable();
  void DropAuditTable();

 private:
  // Declared first: the components below are built on them.
  odbc::Session session_;
  data::Settings settings_;

 public:
  odbc::Database Orvane;
  odbc::Table tblSystem;
  odbc::IntegerField& tblSystemRev;
  odbc::Query qryWork;

 private:
  void DataModuleCreate();
  void tblSystemBeforeClose();
  odbc::LoginParameters loginParameters() const;
  void runWork(std::initializer_list<const char*> lines);

  std::string applicationTitle_;
};
