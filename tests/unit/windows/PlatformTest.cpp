/*
 * Windows tests for three platform helpers: the program title taken from an executable path, the
 * locale date and time text checked against the system's own formatting, and OutputFile. The
 * OutputFile tests share a fixture that makes a temporary directory for each process and removes
 * it afterwards. Paths are handed over as UTF-8, and each test checks the target's bytes directly.
 */
#include "base/DateTimeText.h"
#include "base/Failure.h"
#include "sys/CommandLine.h"
#include "sys/Locale.h"
#include "sys/OutputFile.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>

// The title is the last path component cut at its first dot, whichever slash separates it; the
// first case also expects an all-capital name back as "Kestrune".
TEST(ProgramTitle, WindowsPathsAndExeNames) {
  EXPECT_EQ(sys::programTitle("C:\\Program Files\\Kestrune\\KESTRUNE.EXE"), "Kestrune");
  EXPECT_EQ(sys::programTitle("D:/tools/kestrune.exe"), "kestrune");
  EXPECT_EQ(sys::programTitle("\\\\server\\share\\Kestrune.v2.exe"), "Kestrune");
  // The running test binary: its own name, cut at ".exe".
  EXPECT_EQ(sys::programTitle(sys::programPath(nullptr)), "Kestrune_unit_tests");
}

TEST(DateTimeText, FollowsTheUsersLocaleAsTheSystemFormatsIt) {
  const SYSTEMTIME value{2026, 3, 6, 7, 14, 5, 9, 0};  // Saturday 7 March 2026, 14:05:09
  wchar_t date[64], time[64];
  ASSERT_GT(GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &value, nullptr, date, 64, nullptr), 0);
  ASSERT_GT(GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &value, nullptr, time, 64), 0);
  std::wstring expected = std::wstring(date) + L" " + time;
  // The dump's value carries no weekday, unlike the SYSTEMTIME above, which needs day of week 6 to
  // be a valid Saturday.
  std::string text = sys::localeDateTimeFormat().text({2026, 3, 7, 14, 5, 9});
  // The first call only measures the UTF-8 text, so the wide buffer can be sized exactly before
  // the second call fills it.
  int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  // The system writes a two-digit year where the locale asks for one; the dump always writes four.
  if (expected.find(L"2026") == std::wstring::npos) {
    EXPECT_NE(wide.find(L"2026"), std::wstring::npos);
  } else {
    EXPECT_EQ(wide, expected);
  }
}

namespace {

// Binary mode keeps "\r\n" as written, so the comparisons see the exact bytes.
std::string contents(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class WindowsOutputFile : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t base[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, base), 0u);
    // The process id keeps concurrent test runs from sharing a directory.
    directory_ = std::wstring(base) + L"kestrune-test-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(directory_.c_str(), nullptr);
  }
  void TearDown() override {
    // Only these two names are deleted; RemoveDirectoryW fails on a non-empty directory, so any
    // other file a test leaves keeps the directory in place.
    for (const wchar_t* name : {L"\\dump.txt", L"\\Übersicht.txt"}) DeleteFileW((directory_ + name).c_str());
    RemoveDirectoryW(directory_.c_str());
  }
  std::string utf8(const std::wstring& path) {
    int length = WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, nullptr, 0, nullptr, nullptr);
    // Passing -1 makes length count the terminating null, which the string's size leaves out.
    std::string text(static_cast<std::size_t>(length - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, text.data(), length, nullptr, nullptr);
    return text;
  }
  std::wstring directory_;
};

}  // namespace

TEST_F(WindowsOutputFile, ReplacesTheTargetOnlyWhenCommitted) {
  std::wstring target = directory_ + L"\\dump.txt";
  std::ofstream(target.c_str(), std::ios::binary) << "previous";
  {
    // This file is destroyed without commit, so the check below expects "previous" to survive.
    sys::OutputFile file(utf8(target), "Kestrune");
    file.write("abandoned");
  }
  EXPECT_EQ(contents(target), "previous");
  sys::OutputFile file(utf8(target), "Kestrune");
  file.write("new dump\r\n");
  file.commit();
  EXPECT_EQ(contents(target), "new dump\r\n");
}

TEST_F(WindowsOutputFile, HandlesNamesBeyondTheCodePage) {
  // "Ü" lies outside many ANSI code pages, so this fails if the UTF-8 path is narrowed anywhere.
  std::wstring target = directory_ + L"\\Übersicht.txt";
  sys::OutputFile file(utf8(target), "Kestrune");
  file.write("x");
  file.commit();
  EXPECT_EQ(contents(target), "x");
}

TEST_F(WindowsOutputFile, ReportsTheSystemsConditions) {
  auto failureOf = [](const std::string& path) -> std::string {
    try {
      sys::OutputFile file(path, "Kestrune");
      file.commit();
    } catch (const base::Failure& failure) {
      return failure.message();
    }
    return "no failure";
  };
  EXPECT_EQ(failureOf(utf8(directory_ + L"\\missing\\dump.txt")), "Invalid filename");
  // A directory as the target gives access denied rather than a path error.
  EXPECT_EQ(failureOf(utf8(directory_)), "File access denied");
  std::wstring readOnly = directory_ + L"\\dump.txt";
  std::ofstream(readOnly.c_str()) << "kept";
  SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(failureOf(utf8(readOnly)), "File access denied");
  // The attribute is cleared first so the next case meets only the lock and TearDown can delete
  // the file.
  SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
  // Share mode 0 refuses every other open, giving a sharing violation.
  HANDLE locked = CreateFileW(readOnly.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(failureOf(utf8(readOnly)), "I/O error 32");
  CloseHandle(locked);
  // None of the failed attempts may touch the existing file.
  EXPECT_EQ(contents(readOnly), "kept");
}
