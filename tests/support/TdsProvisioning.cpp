/*
 * Creates and drops test databases in one of two ways. Either an external provision command named
 * by the server does it, or the sample provision and drop scripts run as the administrator in
 * master. A file lock in /tmp serializes these steps across concurrent test processes.
 */
#include "support/TdsProvisioning.h"

#include "support/ProcessRunner.h"
#include "support/SampleScript.h"
#include "support/TdsConnection.h"

#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

// Held while a database is made or dropped, by whichever test process does.
class ProvisionLock {
 public:
  ProvisionLock() : fd_(::open("/tmp/kestrune-tds-fixture.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
    // flock blocks until the lock is free, and closing the descriptor releases it. If the file
    // cannot be opened, work goes on without the lock.
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~ProvisionLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  ProvisionLock(const ProvisionLock&) = delete;
  ProvisionLock& operator=(const ProvisionLock&) = delete;

 private:
  int fd_;
};

// `shown` is the command as a failure names it, without the password.
void runProvision(const std::vector<std::string>& command, const std::string& shown) {
  auto [status, output] = runCommand(command);
  // The message uses `shown`, so the password in the command never appears in it.
  if (status != 0) throw std::runtime_error(shown + " ended with status " + std::to_string(status) + ": " + output);
}

}  // namespace

void provisionDatabase(const TdsServer& server, const std::string& database, const std::string& login,
                       const std::string& password) {
  ProvisionLock lock;
  if (!server.provision.empty()) {
    // The command receives database, login and password as arguments; dropping passes --drop and
    // the database.
    runProvision({server.provision, database, login, password}, server.provision + " " + database + " " + login);
    return;
  }
  TdsConnection admin(server, "master", server.adminUser, server.adminPassword);
  for (const std::string& statement :
       sampleStatements("tsql/provision.sql", {{"DATABASE", database}, {"LOGIN", login}, {"PASSWORD", password}})) {
    admin.run(statement, false);
  }
}

void dropDatabase(const TdsServer& server, const std::string& database) {
  ProvisionLock lock;
  if (!server.provision.empty()) {
    runProvision({server.provision, "--drop", database}, server.provision + " --drop " + database);
    return;
  }
  TdsConnection admin(server, "master", server.adminUser, server.adminPassword);
  for (const std::string& statement : sampleStatements("tsql/drop.sql", {{"DATABASE", database}})) {
    admin.run(statement, false);
  }
}
