#include "sys/OutputFile.h"

#include "sys/Interruption.h"
#include "sys/IoError.h"
#include "sys/windows/Wide.h"

#include <algorithm>
#include <utility>

namespace sys {
namespace {

[[noreturn]] void fail(IoOperation operation = IoOperation::Other) {
  throw ioFailure(static_cast<int>(GetLastError()), operation);
}

[[noreturn]] void failCreate(DWORD error) { throw ioFailure(static_cast<int>(error), IoOperation::Create); }

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// FileDispositionInfoEx (Windows 10 1709 and later), which the headers
// declare only for programs that require that version.
constexpr auto kFileDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
struct DispositionEx {
  DWORD flags;
};
constexpr DWORD kDispositionDelete = 0x1;   // FILE_DISPOSITION_FLAG_DELETE
constexpr DWORD kDispositionOnClose = 0x8;  // FILE_DISPOSITION_FLAG_ON_CLOSE

// The attributes a file can be given; read-only is never given to the
// temporary file, which must stay deletable.
constexpr DWORD kGivenAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                   FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The full name the system makes of `name` against the current directory,
// with backslashes; "" with the system's error when it makes none.
std::wstring fullPathOf(const std::wstring& name) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return {};
    if (length < full.size()) {
      full.resize(length);
      return full;
    }
    full.resize(length);  // the size it needs, its terminator included
  }
}

// A full name in the form the file calls take at any length: from MAX_PATH
// characters on, with the prefix that lifts that limit ("\\?\", or
// "\\?\UNC\" for a share). A name that has a prefix already stays as it is.
std::wstring withinLimits(const std::wstring& full) {
  if (full.size() < MAX_PATH || full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0) return full;
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// The longest name the directory's filesystem takes (255 on NTFS, exFAT and
// FAT32); 255 when it does not say. Asked through a handle, which reads
// nothing else of the volume.
std::size_t longestName(const std::wstring& directory) {
  HANDLE handle = CreateFileW(withinLimits(directory).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return 255;
  DWORD longest = 0;
  BOOL known = GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, &longest, nullptr, nullptr, 0);
  CloseHandle(handle);
  return known && longest > 0 ? longest : 255;
}

// The name of the file the handle reaches, every link and junction on the
// way resolved, in its "\\?\" form; `fallback` where the system gives none
// (a file system that does not say, a volume without a drive letter).
std::wstring finalPathOf(HANDLE file, const std::wstring& fallback) {
  std::wstring final(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()), VOLUME_NAME_DOS);
    if (length == 0) return fallback;
    if (length < final.size()) {
      final.resize(length);
      return final;
    }
    final.resize(length);  // the size it needs, its terminator included
  }
}

// Whether a name of the full path's other than its root holds a colon: a
// stream of a file ("EventAudit.txt:stream"), which the temporary file could
// never be renamed to, or a name no file system takes.
bool namesAStream(const std::wstring& full) {
  std::size_t root = 0;
  if (full.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    root = 8;
  } else if (full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0) {
    root = 4;
  } else if (full.rfind(L"\\\\", 0) == 0) {
    root = 2;
  }
  if (full.size() >= root + 2 && full[root + 1] == L':') root += 2;  // the drive
  return full.find(L':', root) != std::wstring::npos;
}

bool isHighSurrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// The temporary file's name beside the target: the target's name followed
// by ".kestrune-PID.tmp", the name cut so that the whole is no longer than
// the directory allows (never inside a character of two UTF-16 units).
std::wstring temporaryName(const std::wstring& directory, const std::wstring& name, std::size_t longest) {
  std::wstring suffix = L".kestrune-" + std::to_wstring(GetCurrentProcessId()) + L".tmp";
  std::size_t kept = std::min(name.size(), longest > suffix.size() ? longest - suffix.size() : 1);
  if (kept < name.size() && kept > 1 && isHighSurrogate(name[kept - 1])) --kept;
  return directory + name.substr(0, kept) + suffix;
}

// Has the system remove the file when its handle is closed, however the
// process ends (a forced end included): as a delete on close where the
// system has it (Windows 10 1709 and later), else as a pending delete.
// Where the filesystem takes neither, removing it is left to abandon() and
// to the interruption handler.
void removeWhenClosed(HANDLE file) noexcept {
  DispositionEx onClose{kDispositionDelete | kDispositionOnClose};
  if (SetFileInformationByHandle(file, kFileDispositionInfoEx, &onClose, sizeof onClose)) return;
  FILE_DISPOSITION_INFO pending{TRUE};
  SetFileInformationByHandle(file, FileDispositionInfo, &pending, sizeof pending);
}

// Takes back what removeWhenClosed() set, whichever of the two it was.
// Should that fail, the file goes when it is closed, and putting it in
// place fails: the target is left as it was.
void keepWhenClosed(HANDLE file) noexcept {
  DispositionEx keep{kDispositionOnClose};
  SetFileInformationByHandle(file, kFileDispositionInfoEx, &keep, sizeof keep);
  FILE_DISPOSITION_INFO notPending{FALSE};
  SetFileInformationByHandle(file, FileDispositionInfo, &notPending, sizeof notPending);
}

// Whether `name`, which reaches no file, is a symbolic link whose file is
// missing (`attributes` are the name's own, INVALID_FILE_ATTRIBUTES for
// none). Windows shows such a link as a reparse point. Wine shows nothing
// of it, but will not create a new file in its place: a new name is tried
// with a file the system deletes again as soon as it is closed.
bool isDanglingLink(const std::wstring& name, DWORD attributes) {
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  HANDLE tried = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES | DELETE, kShareAll, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (tried != INVALID_HANDLE_VALUE) {
    CloseHandle(tried);
    return false;
  }
  return GetLastError() == ERROR_FILE_EXISTS;
}

// Gives the file the attributes it is to have once in place; the times are
// left to the system.
void giveAttributes(HANDLE file, DWORD attributes) {
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = attributes & kGivenAttributes;
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (!SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic)) fail();
}

DWORD attributesOf(HANDLE file) {
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) fail();
  return basic.FileAttributes;
}

}  // namespace

class OutputFile::Writer {
 public:
  explicit Writer(std::string path);
  ~Writer() { abandon(); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void write(std::string_view data);
  // Makes the data durable and puts the file in place.
  void commit();

 private:
  // How the data reaches the target.
  enum class Way { Direct, Replace };

  // Makes the file a link names, missing until now, and so learns where it
  // is; it goes again should the dump not be put in its place.
  HANDLE makeNamedFile(const std::wstring& link);
  // Checks the file's folder and its name and opens the temporary file.
  void prepareReplacement(const std::wstring& full, bool exists);
  void openReplacement();
  void abandon() noexcept;

  std::string target_;     // the name the file ends up with
  Way way_ = Way::Direct;
  std::string temporary_;  // the temporary file's name, once it has one
  HANDLE handle_ = INVALID_HANDLE_VALUE;  // what the data is written to
  HANDLE made_ = INVALID_HANDLE_VALUE;    // the file made for a link, held until commit()
};

// This writer has nothing to say on standard error.
OutputFile::OutputFile(std::string path, std::string) : writer_(std::make_unique<Writer>(std::move(path))) {}

OutputFile::~OutputFile() = default;

void OutputFile::flush() {
  stopIfInterrupted();
  writer_->write({buffer_.data(), used_});
  used_ = 0;
}

void OutputFile::commit() {
  flush();
  writer_->commit();
}

OutputFile::Writer::Writer(std::string path) : target_(std::move(path)) {
  std::wstring given = widened(target_);
  std::wstring full = fullPathOf(given);
  DWORD noFullPath = full.empty() ? GetLastError() : ERROR_SUCCESS;
  if (!full.empty() && namesAStream(full)) failCreate(ERROR_INVALID_NAME);
  // A short name is used as given, so that a device's name (CONOUT$) keeps
  // its meaning.
  std::wstring name = full.size() < MAX_PATH ? given : withinLimits(full);
  // A directory, or a read-only file: no one may write it, whatever their
  // rights. (Of a link, these are the link's own; what it names is checked
  // below.)
  auto refused = [](DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0;
  };
  DWORD attributes = GetFileAttributesW(name.c_str());
  if (refused(attributes)) failCreate(ERROR_ACCESS_DENIED);
  // Opening the target as it is, through any link, tells a device from a
  // file, and refuses what plain writing would refuse: a read-only file, one
  // locked by another program.
  HANDLE existing = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  bool exists = existing != INVALID_HANDLE_VALUE;
  if (!exists) {
    DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) failCreate(error);
    if (isDanglingLink(name, attributes)) {
      existing = makeNamedFile(name);
      exists = true;
    }
  } else if (GetFileType(existing) != FILE_TYPE_DISK) {
    handle_ = existing;
    return;
  }
  if (exists) {
    // Where the links lead: the file written in the end, and the folder the
    // temporary file goes to, so that it is renamed within one volume and
    // the link stays a link.
    full = finalPathOf(existing, full);
    if (made_ == INVALID_HANDLE_VALUE) CloseHandle(existing);
    name = withinLimits(full);
    if (made_ == INVALID_HANDLE_VALUE && refused(GetFileAttributesW(name.c_str()))) failCreate(ERROR_ACCESS_DENIED);
  }
  if (full.empty()) failCreate(noFullPath);
  try {
    prepareReplacement(full, exists);
  } catch (...) {
    abandon();  // the file made for a link goes again
    throw;
  }
}

void OutputFile::Writer::prepareReplacement(const std::wstring& full, bool exists) {
  std::wstring name = withinLimits(full);
  std::size_t slash = full.rfind(L'\\');
  std::wstring directory = full.substr(0, slash + 1), base = full.substr(slash + 1);
  if (slash == std::wstring::npos || base.empty()) failCreate(ERROR_INVALID_NAME);
  std::size_t longest = longestName(directory);
  if (base.size() > longest) failCreate(ERROR_FILENAME_EXCED_RANGE);
  // Replacing the file needs it with read, write and delete access: a
  // program that has it open without sharing those (an editor, a viewer)
  // would make the replacement fail once the data is made, so it fails now.
  if (exists && made_ == INVALID_HANDLE_VALUE) {
    HANDLE replaced = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, kShareAll, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (replaced == INVALID_HANDLE_VALUE) failCreate(GetLastError());
    CloseHandle(replaced);
  }
  target_ = narrowed(withinLimits(full));
  temporary_ = narrowed(withinLimits(temporaryName(directory, base, longest)));
  openReplacement();
}

HANDLE OutputFile::Writer::makeNamedFile(const std::wstring& link) {
  HANDLE file = CreateFileW(link.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES | DELETE, kShareAll, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // A file cannot be made where a folder of its path is missing; Wine
    // says the file is missing.
    DWORD error = GetLastError();
    failCreate(error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error);
  }
  // Wine says a file made through a link was there already: only one that
  // someone else has meanwhile put data in is theirs.
  LARGE_INTEGER size{};
  if (GetLastError() == ERROR_ALREADY_EXISTS && (!GetFileSizeEx(file, &size) || size.QuadPart != 0)) return file;
  made_ = file;
  removeWhenClosed(file);
  return file;
}

// The temporary file, hidden, with DELETE access so that it can be removed
// through its handle, and removed by the system should the process end
// before commit().
void OutputFile::Writer::openReplacement() {
  HANDLE file = CreateFileW(widened(temporary_).c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES | DELETE,
                            FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    temporary_.clear();
    failCreate(error);
  }
  handle_ = file;
  way_ = Way::Replace;
  removeWhenClosed(file);
  removeOnInterrupt(temporary_, reinterpret_cast<std::intptr_t>(handle_));
}

void OutputFile::Writer::write(std::string_view data) {
  while (!data.empty()) {
    DWORD written = 0;
    if (!WriteFile(handle_, data.data(), static_cast<DWORD>(data.size()), &written, nullptr)) fail();
    data.remove_prefix(written);
  }
}

// An existing target is replaced with ReplaceFileW, which keeps the replaced
// file's attributes, security and identity (its creation time, its object
// id); a new name is given with MoveFileExW. Either way the file first takes
// the attributes it is to have, which ReplaceFileW under Wine does not give.
void OutputFile::Writer::commit() {
  HANDLE file = handle_;
  bool replacing = false;
  std::wstring target = widened(target_), temporary = widened(temporary_);
  if (made_ != INVALID_HANDLE_VALUE) {
    // Kept, and closed, so that it can be replaced.
    keepWhenClosed(made_);
    CloseHandle(std::exchange(made_, INVALID_HANDLE_VALUE));
  }
  if (way_ == Way::Replace) {
    if (!FlushFileBuffers(file)) fail();
    DWORD replaced = GetFileAttributesW(target.c_str());
    replacing = replaced != INVALID_FILE_ATTRIBUTES;
    giveAttributes(file, replacing ? replaced : attributesOf(file) & ~FILE_ATTRIBUTE_HIDDEN);
    keepWhenClosed(file);
  }

  handle_ = INVALID_HANDLE_VALUE;
  if (way_ == Way::Replace) closedOnInterrupt();
  if (!CloseHandle(file)) {
    DWORD error = GetLastError();
    abandon();
    throw ioFailure(static_cast<int>(error));
  }
  if (way_ == Way::Direct) return;
  bool inPlace = replacing ? ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_WRITE_THROUGH,
                                          nullptr, nullptr)
                           : MoveFileExW(temporary.c_str(), target.c_str(),
                                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!inPlace) {
    DWORD error = GetLastError();
    // ReplaceFileW removed the old file but could not name the new one: the
    // complete dump is all there is, and it is named now, or kept as it is.
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT) {
      inPlace = MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
      if (!inPlace) {
        keepOnInterrupt();
        temporary_.clear();
        failCreate(error);
      }
    } else {
      abandon();
      failCreate(error);
    }
  }
  keepOnInterrupt();
  temporary_.clear();
}

void OutputFile::Writer::abandon() noexcept {
  if (!temporary_.empty()) keepOnInterrupt();
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
  if (!temporary_.empty()) DeleteFileW(widened(temporary_).c_str());
  temporary_.clear();
  if (made_ != INVALID_HANDLE_VALUE) CloseHandle(std::exchange(made_, INVALID_HANDLE_VALUE));  // and it goes
}

}  // namespace sys
