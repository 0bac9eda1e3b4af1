/* A SQLite extension that makes a connection look more like SQL Server's:
 * "<main database>.dbo" is attached as the schema dbo, so that dbo.Name and
 * [dbo].[Name] find their tables, and a double-quoted name is always an
 * identifier (SQLite would otherwise take an unknown one for a string). */
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

int sqlite3_extension_init(sqlite3 *db, char **error, const sqlite3_api_routines *api) {
  SQLITE_EXTENSION_INIT2(api);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, (int *)0);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, (int *)0);
  const char *main = sqlite3_db_filename(db, "main");
  char *sql = sqlite3_mprintf("ATTACH DATABASE '%q.dbo' AS dbo", main ? main : "");
  int rc = sql ? sqlite3_exec(db, sql, 0, 0, error) : SQLITE_NOMEM;
  sqlite3_free(sql);
  return rc;
}
