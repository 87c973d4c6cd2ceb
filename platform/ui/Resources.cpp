/*
 * Keeps one registry for the whole process, in which bitmaps, menus, dialogs and accelerator
 * tables are found by number, and texts are found through a callback. One mutex guards the
 * registry, and registering a number again replaces what it held. Encoded bitmaps stay as bytes
 * until the first load, which decodes them and keeps the result. A text is sought in the program's
 * callback first and then in the fixed built-in table.
 */
#include "platform/ui/Resources.h"

#include <map>
#include <mutex>

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Menu.h"
#include "platform/ui/detail/Core.h"

namespace ui {
namespace {

struct Store {
  std::mutex m;
  // An id can be here as bytes, in bitmaps as a picture, or in both once it was decoded. Both
  // AddBitmap forms clear the other map's stale entry.
  std::map<uint32_t, std::vector<uint8_t>> bitmapData;
  std::map<uint32_t, gdi::Bitmap> bitmaps;
  std::map<uint32_t, const MenuTemplate*> menus;
  std::map<uint32_t, const DialogTemplate*> dialogs;
  std::map<uint32_t, std::vector<Accelerator>> accelerators;
  std::function<bool(uint32_t, platform::WString&)> lookup;
};

// Made on the first call, so objects that register during static initialization can use it
// whatever order the source files are initialized in.
Store& TheStore() {
  static Store s;
  return s;
}

// Never changed once built, so LoadString reads it without the store's lock. Marks such as %1 are
// handed out unfilled.
const std::map<uint32_t, const char16_t*>& FrameworkTexts() {
  static const std::map<uint32_t, const char16_t*> texts = {
      {AFX_IDP_PARSE_INT, u"Please enter an integer."},
      {AFX_IDP_PARSE_REAL, u"Please enter a number."},
      {AFX_IDP_PARSE_INT_RANGE, u"Please enter an integer between %1 and %2."},
      {AFX_IDP_PARSE_REAL_RANGE, u"Please enter a number between %1 and %2."},
      {AFX_IDP_PARSE_STRING_SIZE, u"Please enter no more than %1 characters."},
      {AFX_IDP_PARSE_RADIO_BUTTON, u"Please select a button."},
      {AFX_IDP_PARSE_BYTE, u"Please enter an integer between 0 and 255."},
      {AFX_IDP_PARSE_UINT, u"Please enter a positive integer."},
      {IDS_UI_OK, u"OK"},
      {IDS_UI_CANCEL, u"Cancel"},
      {IDS_UI_YES, u"Yes"},
      {IDS_UI_NO, u"No"},
      {IDS_UI_ABORT, u"Abort"},
      {IDS_UI_RETRY, u"Retry"},
      {IDS_UI_IGNORE, u"Ignore"},
      {IDS_UI_ERROR, u"Error"},
      {IDS_UI_OPEN, u"Open"},
      {IDS_UI_SAVE_AS, u"Save As"},
      {IDS_UI_NAME, u"Name:"},
      {IDS_UI_FOLDER, u"Folder:"},
      {IDS_UI_TYPE, u"Type:"},
      {IDS_UI_REPLACE, u"%1 already exists.\nDo you want to replace it?"},
      {IDS_UI_NOT_FOUND, u"%1\nFile not found."},
      {IDS_UI_DEVICE, u"Device"},
  };
  return texts;
}

}  // namespace

void Resources::AddBitmap(uint32_t id, std::span<const uint8_t> data) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> lock(s.m);
  s.bitmapData[id].assign(data.begin(), data.end());
  // Drops the picture decoded from earlier bytes; otherwise LoadBitmap would go on returning the
  // old one.
  s.bitmaps.erase(id);
}

void Resources::AddBitmap(uint32_t id, const gdi::Bitmap& bitmap) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> lock(s.m);
  // The bytes of an earlier registration are no use once a ready picture is given.
  s.bitmapData.erase(id);
  s.bitmaps[id] = bitmap;
}

std::optional<gdi::Bitmap> Resources::LoadBitmap(uint32_t id) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> lock(s.m);
  auto it = s.bitmaps.find(id);
  if (it != s.bitmaps.end()) return it->second;
  auto data = s.bitmapData.find(id);
  if (data == s.bitmapData.end()) return std::nullopt;
  // Decoding happens under the lock, so two threads that ask for the same new id decode it once. A
  // failure is not remembered: the bytes stay and the next call tries again.
  auto decoded = gdi::Bitmap::FromImageData(data->second);
  if (!decoded) return std::nullopt;
  s.bitmaps[id] = *decoded;
  return decoded;
}

namespace {

// The program's static tables by id.
template <class T>
void Keep(std::map<uint32_t, const T*> Store::*table, const T* tmpl) {
  // Null is ignored. The key is the template's own id, and only its address is stored, so the
  // template must outlive its use.
  if (!tmpl) return;
  Store& s = TheStore();
  std::lock_guard<std::mutex> lock(s.m);
  (s.*table)[tmpl->id] = tmpl;
}

// Gives null for an unknown id. The lock covers the search in the map, not later use of the
// template.
template <class T>
const T* Lookup(std::map<uint32_t, const T*> Store::*table, uint32_t id) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> lock(s.m);
  auto it = (s.*table).find(id);
  return it == (s.*table).end() ? nullptr : it->second;
}

}  // namespace

void Resources::AddMenu(const MenuTemplate* tmpl) { Keep(&Store::menus, tmpl); }
const MenuTemplate* Resources::FindMenu(uint32_t id) { return Lookup(&Store::menus, id); }
void Resources::AddDialog(const DialogTemplate* tmpl) { Keep(&Store::dialogs, tmpl); }
const DialogTemplate* Resources::FindDialog(uint32_t id) { return Lookup(&Store::dialogs, id); }

std::vector<const DialogTemplate*> Resources::Dialogs() {
  Store& s = TheStore();
  std::lock_guard<std::mutex> lock(s.m);
  // The pointers are copied out, so the caller can walk the list, and even register more dialogs,
  // without holding the lock.
  std::vector<const DialogTemplate*> out;
  for (const auto& [id, tmpl] : s.dialogs) out.push_back(tmpl);
  return out;
}

// Lets a static object beside a template register it at program start; the template's address is
// kept, so it must not be a temporary.
DialogRegistration::DialogRegistration(const DialogTemplate& tmpl) { Resources::AddDialog(&tmpl); }

void Resources::AddAccelerators(uint32_t id, std::vector<Accelerator> table) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> lock(s.m);
  s.accelerators[id] = std::move(table);
}

// Returns a copy, so a later AddAccelerators does not alter a table already loaded. An unknown id
// gives an empty table.
std::vector<Accelerator> Resources::LoadAccelerators(uint32_t id) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> lock(s.m);
  auto it = s.accelerators.find(id);
  return it == s.accelerators.end() ? std::vector<Accelerator>{} : it->second;
}

void Resources::SetTextLookup(std::function<bool(uint32_t, platform::WString&)> lookup) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> lock(s.m);
  s.lookup = std::move(lookup);
}

bool Resources::LoadString(uint32_t id, platform::WString& text) {
  // The callback is copied under the lock and called after it is released. The mutex is not
  // recursive, so a callback that used Resources itself would otherwise block forever.
  std::function<bool(uint32_t, platform::WString&)> lookup;
  {
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.m);
    lookup = s.lookup;
  }
  if (lookup && lookup(id, text)) return true;
  auto it = FrameworkTexts().find(id);
  if (it == FrameworkTexts().end()) {
    // Clears whatever the callback may have written before it returned false, so a failed load
    // leaves an empty text.
    text.clear();
    return false;
  }
  text = it->second;
  return true;
}

// An unknown id and a text that is really empty both give an empty string; use LoadString to tell
// them apart.
platform::WString Resources::String(uint32_t id) {
  platform::WString t;
  LoadString(id, t);
  return t;
}

}  // namespace ui
