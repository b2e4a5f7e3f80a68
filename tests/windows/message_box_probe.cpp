// Waits for a message box, prints its texts and presses its OK button:
//   message_box_probe TITLE SECONDS
// Exits 0 when a message box of that title came within SECONDS, 1 when none
// did, 2 on a usage error.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

BOOL CALLBACK PrintText(HWND child, LPARAM) {
  char kind[64] = {};
  GetClassNameA(child, kind, sizeof kind);
  if (lstrcmpiA(kind, "Static") != 0) return TRUE;
  std::string text(size_t(GetWindowTextLengthA(child)) + 1, '\0');
  text.resize(size_t(GetWindowTextA(child, &text[0], int(text.size()))));
  if (!text.empty()) printf("%s\n", text.c_str());
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: message_box_probe TITLE SECONDS\n");
    return 2;
  }
  const ULONGLONG until = GetTickCount64() + ULONGLONG(atoi(argv[2])) * 1000;
  HWND box;
  // "#32770" is the class of every dialog box, message boxes included.
  while ((box = FindWindowA("#32770", argv[1])) == nullptr) {
    if (GetTickCount64() > until) return 1;
    Sleep(100);
  }
  EnumChildWindows(box, PrintText, 0);
  fflush(stdout);
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  return 0;
}
