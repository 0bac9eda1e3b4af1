// Sanitizer settings for test processes that load the ODBC driver
// themselves; the runtime asks for them at start-up, other builds ignore them.

extern "C" {

// Full stacks, so that a leak can be told apart by the module it comes from.
const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

const char* __lsan_default_options() { return "print_suppressions=0"; }

// The SQLite ODBC driver reads its data source through unixODBC's
// SQLGetPrivateProfileString, which keeps what it parsed for good.
const char* __lsan_default_suppressions() { return "leak:libsqlite3odbc\n"; }
}
