#pragma once

#include "data/RevSwitch.h"
#include "data/Settings.h"
#include "odbc/Database.h"
#include "odbc/Query.h"
#include "odbc/Session.h"

#include <functional>
#include <initializer_list>
#include <string>

namespace data {

// The data source every run works through.
inline constexpr const char* kDataSource = "OrvaneCS";

// The Orvane database: reached through the data source OrvaneCS with the
// login of the settings, the connection made when something first needs it.
// Every statement sent is recorded in the trace that KESTRUNE_TRACE_SQL
// names.
class OrvaneDatabase {
 public:
  // `settings` must outlive the database.
  explicit OrvaneDatabase(const Settings& settings);
  OrvaneDatabase(const OrvaneDatabase&) = delete;
  OrvaneDatabase& operator=(const OrvaneDatabase&) = delete;

  // Whether the driver manager knows the data source.
  bool dataSourceDefined();

  // Logs in and opens the switch (RevSwitch::open); the connection then stays
  // until the database goes.
  void open();

  // The audit switch, open once open() has succeeded.
  RevSwitch& revSwitch() { return revSwitch_; }

  // Runs a statement batch that returns no rows, given as its lines, each
  // sent followed by CR LF.
  void run(std::initializer_list<const char*> lines);

  // Runs `work` in one transaction: committed once it returns, rolled back
  // when anything is raised (a failure, an interruption), so that the
  // database is then as it was.
  void inOneTransaction(const std::function<void()>& work);

  // Opens a statement that returns rows, given as for run(), and hands over
  // its rows; valid until the next call or the database goes. Its messages
  // call it qryWork.
  odbc::Query& rows(std::initializer_list<const char*> lines);

 private:
  odbc::LoginParameters loginParameters() const;

  // In this order, so that each goes before what it is built on.
  const Settings& settings_;
  odbc::Session session_;
  odbc::Database database_;
  RevSwitch revSwitch_;
  odbc::Query query_;
};

}  // namespace data
