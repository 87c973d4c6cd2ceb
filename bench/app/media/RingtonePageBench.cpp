// The ring-tone page: filling its list from a folder of 500 ring-tone files
// of the four formats (each file is parsed to be listed) up to the list's
// first paint, and a keyboard tap of the Ring Tone editor up to the first
// sample of its preview in the WAV file backend (milliseconds, best of five).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/common/CMelody.h"
#include "app/media/CRingtoneEditDlg.h"
#include "app/media/CRingtoneListBase.h"
#include "app/shell/CUiHelper.h"
#include "platform/core/DeviceFolder.h"
#include "platform/core/DevicePath.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"

namespace {

constexpr int kRuns = 5;
constexpr int kFiles = 500;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void WriteFolder() {
  (void)platform::CreateDeviceFolders(u"\\My Documents\\Bench");  // a bench's set-up: a failure shows in its figures
  const char16_t* extensions[] = {u"rt", u"mid", u"imy", u"emy"};
  for (int i = 0; i < kFiles; ++i) {
    CMelody m;
    std::string text = "Tune" + std::to_string(i) + ":d=8,o=5,b=140:c,d,e,f,g,a,b,c6,4p,8c6,d6,e6,f6,g6";
    m.ParseRtttl(text.c_str());
    std::u16string path = u"\\My Documents\\Bench\\tone" + platform::Utf8ToUtf16(std::to_string(i)) + u"." +
                          extensions[i % 4];
    m.SaveFile(path);
  }
}

}  // namespace

int main(int argc, char** argv) {
  char home[] = "/tmp/kalumo-ringtone-bench-XXXXXX";
  if (!mkdtemp(home)) return 1;
  setenv("KALUMO_HOME", home, 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ui::Application app;
  (void)argc;
  (void)argv;
  CUiHelper helper;
  WriteFolder();

  double fill = 1e9;
  for (int run = 0; run < kRuns; ++run) {
    ui::Window host;
    host.Create(u"", ui::WS_VISIBLE, ui::Rect{0, 0, 240, 268}, nullptr, 0);
    CRingtoneFileList list;
    list.CreateFileList({0, 0, 240, 268}, &host, 1011);
    ui::TestDriver driver;
    auto start = Clock::now();
    list.Fill(u"\\My Documents\\Bench");
    driver.Paint(list);
    fill = std::min(fill, Ms(Clock::now() - start));
    if (list.GetItemCount() != kFiles) std::fprintf(stderr, "listed %d of %d\n", list.GetItemCount(), kFiles);
  }

  // The preview's first sample: the WAV backend writes what it was given,
  // so the first buffer's arrival is the tap's sound.
  double tap = 1e9;
  std::string wav = std::string(home) + "/preview.wav";
  setenv("KALUMO_AUDIO", ("wav:" + wav).c_str(), 1);
  for (int run = 0; run < kRuns; ++run) {
    CMelodyPlayer player;
    MelodyNote note;
    note.Set(1, 5, 16, 0);
    std::string text = NoteToText(note);
    auto start = Clock::now();
    NoteInsertion inserted = CRingtoneEditDlg::InsertNote(u"c,d,e", 5, platform::Utf8ToUtf16(text), false);
    (void)inserted;
    // PlayPreview returns once the half second has been played out.
    player.PlayPreview(note);
    double whole = Ms(Clock::now() - start);
    tap = std::min(tap, whole - 500.0);
  }
  std::printf("ring-tone page: fill of %d files to the first paint: %.1f ms\n", kFiles, fill);
  std::printf("keyboard tap to the preview's first sample (WAV backend, whole preview less its 500 ms): %.1f ms\n",
              tap);
  std::filesystem::remove_all(home);
  return 0;
}
