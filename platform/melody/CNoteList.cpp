/*
 * Keeps a melody as a singly linked list that allocates its nodes and frees them in Clear. One
 * cursor serves both filling and reading: AddNote leaves it on the new node, so a reader calls
 * Rewind before the first NextNote.
 */
#include "platform/melody/CNoteList.h"

#include <cstring>
#include <new>

uint32_t ClampTempo(uint32_t tempo, uint32_t lowest, uint32_t highest) {
  // Replaced before the limits apply, so 0 becomes 160 and not the lowest tempo, unless the limits
  // exclude 160.
  if (tempo == 0) tempo = kMelodyZeroTempo;
  if (tempo < lowest) return lowest;
  if (tempo > highest) return highest;
  return tempo;
}

CNoteList::CNoteList() : tempo(120), head(nullptr), cursor(nullptr), count(0) {
  // Zeroed so that a list never named still reads as an empty name.
  std::memset(name, 0, sizeof name);
}

CNoteList::~CNoteList() { Clear(); }

int CNoteList::AddNote(const MelodyNote& note) {
  auto* node = new (std::nothrow) MelodyNoteNode;
  if (!node) return 0;
  // Copies only the note part; the node's own next stays null, as the new end of the list needs.
  static_cast<MelodyNote&>(*node) = note;
  if (!head) {
    head = node;
  } else {
    // After a read the cursor is no longer the last node; appending still
    // goes to the end.
    MelodyNoteNode* last = cursor ? cursor : head;
    while (last->next) last = last->next;
    last->next = node;
  }
  // Left on the last node, so that a run of appends does not walk the list each time.
  cursor = node;
  ++count;
  return 1;
}

void CNoteList::Append(const CNoteList& other) {
  // Counted first, so that appending a list to itself ends.
  int32_t n = other.count;
  const MelodyNoteNode* node = other.head;
  for (int32_t i = 0; i < n && node; ++i, node = node->next) {
    if (!AddNote(*node)) break;
  }
  tempo = other.tempo;
}

int CNoteList::Rewind() {
  // GetNoteCount comes through here too: asking for the count in the middle of a read starts it
  // over.
  cursor = head;
  return count;
}

MelodyNote* CNoteList::NextNote() {
  MelodyNoteNode* node = cursor;
  if (node) cursor = node->next;
  return node;
}

void CNoteList::Clear() {
  while (head) {
    MelodyNoteNode* next = head->next;
    delete head;
    head = next;
  }
  // Pointed into the freed nodes until now. Tempo and name are kept.
  cursor = nullptr;
  count = 0;
}

void CNoteList::SetName(platform::WStringView text) {
  std::memset(name, 0, sizeof name);
  // Stops one short of the array, so the zero fill above always leaves a terminator.
  for (size_t i = 0; i < text.size() && i < sizeof name - 1; ++i) name[i] = static_cast<char>(text[i] & 0xFF);
}

int CNoteList::GetName(char16_t* buffer, size_t capacity) const {
  if (!buffer || capacity == 0) return 0;
  size_t n = 0;
  while (n < sizeof name - 1 && name[n] && n + 1 < capacity) {
    buffer[n] = static_cast<unsigned char>(name[n]);
    ++n;
  }
  buffer[n] = 0;
  return static_cast<int>(n);
}

int CNoteList::CopyTo(CNoteList& other) const {
  // Adds to the notes other already holds; nothing is cleared first.
  other.Append(*this);
  return 1;
}

int CNoteList::CopyFrom(const CNoteList& other) {
  Append(other);
  return 1;
}
