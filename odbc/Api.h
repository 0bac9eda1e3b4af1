#pragma once

// The ODBC headers want the platform's own types declared first on Windows.
#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>
