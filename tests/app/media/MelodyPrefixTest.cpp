// Every prefix of a valid ring-tone file loads without a fault: a cut
// transfer or a full card leaves such files behind.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "app/common/CEMelodyCodec.h"
#include "app/common/CIMelodyCodec.h"
#include "app/common/CMelody.h"
#include "platform/melody/CMidiMelodyConverter.h"
#include "platform/core/DevicePath.h"
#include "platform/melody/CMidiMelodyConverter.h"
#include "tests/app/media/MelodyTestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

// Each file is cut at every length from nothing to whole, written to one device path and loaded
// into a new CMelody. Getting to the end without a crash is the main check; the expectations
// inside only pin down what a load may report.
TEST(MelodyPrefixTest, EveryPrefixOfEveryFormatLoadsWithoutAFault) {
  CMelody melody;
  melody.SetName(u"Prefix");
  melody.tempo = 125;
  AddNotes(melody, "P/16 C4/16 C#5/8 D#4/12 P/3 G8/96 A0/2 B7/64 F#5/24 E4/4");
  std::string imy = CIMelodyCodec::WriteText(melody);
  // The repeat goes in as the last item before the line that closes the file. If the written text
  // held no such line, find would give npos and insert would throw std::out_of_range.
  imy.insert(imy.find("\r\nEND"), "(c2#d3@3)");  // and a repeat block
  std::vector<uint8_t> mid = CMidiMelodyConverter::BuildMidiImage(melody);
  struct File {
    const char16_t* name;
    std::string bytes;
  } files[] = {
      {u"p.rt", melody.RtttlText()},
      {u"p.imy", imy},
      {u"p.emy", CEMelodyCodec::WriteText(melody)},
      {u"p.mid", std::string(mid.begin(), mid.end())},
  };
  std::vector<File> all(std::begin(files), std::end(files));
  // Files of other writers, with meta events, sysex and several tracks.
  if (testsupport::RunCommand("/usr/bin/python3 -c 'import mido' 2>/dev/null") == 0) {
    std::string script = (testsupport::SourceDir() / "tests/app/media/midi_peer.py").string();
    for (const char* kind : {"format1", "sysex", "channels"}) {
      auto file = testsupport::MakeTempDir("fixture") / "f.mid";
      std::string command = "/usr/bin/python3 '" + script + "' fixture " + kind + " '" + file.string() + "'";
      ASSERT_EQ(testsupport::RunCommand(command), 0);
      auto bytes = testsupport::ReadFileBytes(file);
      all.push_back({u"f.mid", std::string(bytes.begin(), bytes.end())});
    }
  }
  std::u16string folder = TestFolder("prefix");
  for (const auto& f : all) {
    std::u16string path = folder + u"\\" + f.name;
    std::string host = *platform::ResolveDevicePath(path);
    // Both ends count: n = 0 writes an empty file and n = size the whole one, the only length that
    // must load.
    for (size_t n = 0; n <= f.bytes.size(); ++n) {
      testsupport::WriteFileBytes(host, std::vector<uint8_t>(f.bytes.begin(), f.bytes.begin() + n));
      CMelody m;
      int ok = m.LoadFile(path);
      if (n == f.bytes.size()) {
        EXPECT_EQ(ok, 1) << platform::Utf16ToUtf8(f.name);
      }
      // A shorter prefix may load or be refused, but a refused one must not leave half-read notes
      // in the melody.
      if (!ok) {
        EXPECT_EQ(m.count, 0);
      }
    }
  }
}

}  // namespace
