/*
 * Turns a note list into a short text and such a text back into notes, so that tests can build and
 * compare melodies in one line. Both directions share one name table, whose index is the note
 * number, with 0 for the rest.
 */
#include "tests/app/media/MelodyTestUtil.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "platform/core/DevicePath.h"

namespace {
const char* const kNames[13] = {"P", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
}

std::string NotesOf(const CNoteList& list) {
  std::string out;
  for (const MelodyNoteNode* n = list.head; n; n = n->next) {
    if (!out.empty()) out += ' ';
    // A number outside 1 to 12 comes out as "P" without an octave, so a rest's stored octave does
    // not show.
    out += n->note >= 1 && n->note <= 12 ? kNames[n->note] + std::to_string(n->octave) : std::string("P");
    out += '/' + std::to_string(n->duration);
  }
  return out;
}

void AddNotes(CNoteList& list, const std::string& notes) {
  std::istringstream in(notes);
  std::string item;
  while (in >> item) {
    size_t slash = item.find('/');
    std::string pitch = item.substr(0, slash);
    // Without a slash, npos + 1 wraps to 0 and stoi gets the whole item, so "C4" throws
    // std::invalid_argument.
    int duration = std::stoi(item.substr(slash + 1));
    MelodyNote n;
    if (pitch == "P") {
      n.Set(0, 1, static_cast<uint8_t>(duration), 0);
    } else {
      size_t digits = pitch.find_first_of("0123456789");
      std::string name = pitch.substr(0, digits);
      int note = 0;
      for (int i = 1; i < 13; ++i)
        if (name == kNames[i]) note = i;
      if (!note) throw std::invalid_argument(item);
      n.Set(note, static_cast<uint8_t>(std::stoi(pitch.substr(digits))), static_cast<uint8_t>(duration), 0);
    }
    list.AddNote(n);
  }
}

std::u16string TestFolder(const std::string& name) {
  std::u16string folder = u"\\" + platform::Utf8ToUtf16(name);
  EXPECT_TRUE(platform::CreateDeviceFolders(folder));
  return folder;
}
