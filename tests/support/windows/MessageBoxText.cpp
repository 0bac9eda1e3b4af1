// Prints, in UTF-8, the text of the message box whose caption is the first
// argument, as the box's own text control holds it. Status 1 when no such
// box is open.
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  HWND box = FindWindowA("#32770", argv[1]);  // the dialog class of a message box
  if (box == nullptr) return 1;
  constexpr int kTextControl = 0xFFFF;
  wchar_t text[4096];
  UINT length = GetDlgItemTextW(box, kTextControl, text, sizeof text / sizeof text[0]);
  std::string utf8(static_cast<std::size_t>(length) * 4, '\0');
  int size = length == 0 ? 0
                         : WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), utf8.data(),
                                               static_cast<int>(utf8.size()), nullptr, nullptr);
  std::fwrite(utf8.data(), 1, static_cast<std::size_t>(size), stdout);
  return std::fflush(stdout) == 0 ? 0 : 3;
}
