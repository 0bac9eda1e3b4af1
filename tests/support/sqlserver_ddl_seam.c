/* Preloaded into kestrune in front of the ODBC driver manager. SQLite parses
 * SQL Server's CREATE TABLE but not "ALTER TABLE ... ADD CONSTRAINT"; this
 * seam stands in for SQL Server on exactly those statements: instead of them
 * it records their text, through the real driver, in the table
 * dbo.AcceptedDdl. Everything else reaches the real driver unchanged. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <sql.h>
#include <stdlib.h>
#include <string.h>

typedef SQLRETURN (*ExecDirect)(SQLHSTMT, SQLCHAR *, SQLINTEGER);

static int isAddConstraint(const char *text) {
  const char *alter = strstr(text, "ALTER TABLE [dbo].[EventAudit]");
  return alter != NULL && strstr(alter, "CONSTRAINT [") != NULL;
}

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT statement, SQLCHAR *text, SQLINTEGER length) {
  static ExecDirect real;
  if (real == NULL) *(void **)&real = dlsym(RTLD_NEXT, "SQLExecDirect");
  size_t size = length == SQL_NTS ? strlen((const char *)text) : (size_t)length;
  char *copy = malloc(size + 1);
  if (copy == NULL) return SQL_ERROR;
  memcpy(copy, text, size);
  copy[size] = '\0';
  if (!isAddConstraint(copy)) {
    free(copy);
    return real(statement, text, length);
  }
  /* The text as an SQL string literal: quotes doubled. */
  const char *prefix = "INSERT INTO dbo.AcceptedDdl (Statement) VALUES ('";
  char *insert = malloc(strlen(prefix) + 2 * size + 3);
  if (insert == NULL) {
    free(copy);
    return SQL_ERROR;
  }
  char *out = stpcpy(insert, prefix);
  for (const char *in = copy; *in; ++in) {
    if (*in == '\'') *out++ = '\'';
    *out++ = *in;
  }
  strcpy(out, "')");
  SQLRETURN rc = real(statement, (SQLCHAR *)insert, SQL_NTS);
  free(insert);
  free(copy);
  return rc;
}
