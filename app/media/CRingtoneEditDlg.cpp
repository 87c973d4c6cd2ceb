/*
 * Edits a melody as text held in the dialog's controls. LoadSong splits a melody's RTTTL text over
 * the controls, and BuildRtttl joins them again; sending, uploading and saving each parse that
 * text into a temporary CMelody, so the melody passed in is not changed here. Taps on the two
 * strips set the duration, dot, rest and overwrite state, and a tap on the piano keyboard turns a
 * key into note text at the caret. The melody must be set before the dialog opens, because
 * OnInitDialog loads it.
 */
#include "app/media/CRingtoneEditDlg.h"

#include <cstdio>
#include <mutex>

#include "app/common/CMelody.h"
#include "app/media/CRingtoneSendDlg.h"
#include "app/media/CRingtoneView.h"
#include "app/media/CSaveFileDlg.h"
#include "app/media/RingtoneStrings.h"
#include "app/shell/CDocFileDialog.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/CUiHelper.h"
#include "app/shell/EditMenuCommands.h"
#include "app/shell/LinkFailure.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/InputPanel.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"
#include "platform/ui/WindowTextSink.h"

using platform::WString;
using platform::WStringView;

namespace {

const ui::DialogItem kItems[] = {
    ui::DlgEdit(CRingtoneEditDlg::kNameEdit, 4, 4, 96, 12),
    ui::Hidden(ui::DlgButton(CRingtoneEditDlg::kPlayPlace, u"", 104, 3, 17, 15)),
    ui::DlgDefButton(ui::IDOK, u"Close", 124, 4, 32, 13),
    ui::DlgLabel(CRingtoneEditDlg::kTempoLabel, u"Tempo:", 4, 22, 26, 10),
    ui::DlgCombo(CRingtoneEditDlg::kTempoList, 32, 20, 36, 90),
    ui::DlgButton(CRingtoneEditDlg::kSendButton, u"Send...", 72, 20, 40, 13),
    ui::DlgButton(CRingtoneEditDlg::kUploadButton, u"Upload...", 116, 20, 40, 13),
    ui::DlgEdit(CRingtoneEditDlg::kNotesEdit, 4, 36, 152, 48, ui::ES_MULTILINE | ui::ES_AUTOVSCROLL | ui::WS_VSCROLL),
    ui::DlgSipPref(),
};
const ui::DialogTemplate kTemplate{CRingtoneEditDlg::kDialogId, u"Ring Tone", 160, 180, u"Tahoma", 8,
                                   ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU, kItems};
const ui::DialogRegistration kTemplateRegistration(kTemplate);

// The handheld's ANSI code page for the 8-bit text: Latin-1, anything
// beyond it a question mark.
std::string ToAnsi(WStringView text) {
  // One byte comes out for each UTF-16 unit, so a character stored as a surrogate pair becomes two
  // question marks.
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
  return out;
}

// Cuts line ends from the end of the text only; those between notes stay.
WString Trimmed(WString text) {
  while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n')) text.pop_back();
  return text;
}

}  // namespace

// The entries must be plain digits, because TempoIndexFor adds them up digit by digit. Their order
// is also the order of the combo box, so an index here selects the same entry there;
// kNewSongTempoIndex, 16, is "160".
const char16_t* const CRingtoneEditDlg::kTempos[kTempoCount] = {
    u"25",  u"28",  u"31",  u"35",  u"40",  u"45",  u"50",  u"56",  u"63",  u"70",  u"80",
    u"90",  u"100", u"112", u"125", u"140", u"160", u"180", u"200", u"225", u"250", u"285",
    u"320", u"355", u"400", u"450", u"500", u"565", u"635", u"715", u"800", u"900"};

CRingtoneEditDlg::CRingtoneEditDlg(CRingtoneView* page, ui::Window* parent)
    : ui::Dialog(kTemplate, parent), m_pPage(page) {
  AddRingtoneStrings();
  editmenu::RegisterMenu();
  // The duration index is a power of two: 0 to 5 stand for 1, 2, 4, 8, 16 and 32, so the starting
  // index 1 gives half notes.
  m_keyboard.ticks = DurationToTicks(1 << m_nDurationIndex, false);
  MapCommand(kSendButton, [this] { OnSend(); });
  MapCommand(kUploadButton, [this] { OnUpload(); });
  auto modified = [this] { m_bModified = 1; };
  MapControl(ui::EN_CHANGE, kNameEdit, modified);
  MapControl(ui::EN_CHANGE, kNotesEdit, modified);
  MapControl(ui::CBN_SELCHANGE, kTempoList, modified);
  MapEditMenu();
}

CRingtoneEditDlg::~CRingtoneEditDlg() = default;

// Compares the tempo with every entry and keeps the smallest distance. For 120, 112 is 8 away and
// 125 is 5 away, so index 14 is returned. On a tie the earlier, slower entry stays: 85 gives 80,
// not 90. Tempos outside the table end at its first or last entry.
int CRingtoneEditDlg::TempoIndexFor(uint32_t tempo) {
  int best = 0;
  uint32_t bestDistance = UINT32_MAX;
  for (int i = 0; i < kTempoCount; ++i) {
    uint32_t value = 0;
    for (const char16_t* c = kTempos[i]; *c; ++c) value = value * 10 + static_cast<uint32_t>(*c - u'0');
    // Both values are unsigned, so the smaller is always taken from the larger; a negative
    // difference would wrap to a huge distance.
    uint32_t distance = value > tempo ? value - tempo : tempo - value;
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

// Works on comma-separated notes: the part from start to end is cut out and the note is put in at
// start. Inserting "4e" into "4c,8d" with the caret at 1 finds the comma at 2 and gives
// "4c,4e,8d", caret 5. A caret outside the text is moved to its nearest end.
NoteInsertion CRingtoneEditDlg::InsertNote(WStringView notes, int caret, WStringView note, bool overwrite) {
  const size_t n = notes.size();
  size_t c = caret < 0 ? 0 : std::min(static_cast<size_t>(caret), n);
  size_t start, end;
  // With "4c,8d,4e" and the caret at 4, start is the comma at 2 and end the comma at 5. That
  // leaves "4c,4e", and writing "8f" gives "4c,8f,4e". When the first note is replaced, start is 0
  // and the rest already begins with its comma, so none is added.
  if (overwrite) {
    // The current note, its leading comma included; at the end the last one.
    size_t before = c == 0 ? WString::npos : notes.rfind(u',', c == n ? n - 1 : c - 1);
    start = before == WString::npos ? 0 : before;
    size_t next = c == n ? WString::npos : notes.find(u',', c);
    end = next == WString::npos ? n : next;
  } else {
    // A note is never split: the new one goes behind the note the caret stands in, at the next
    // comma or the end of the text. Only a caret at 0 puts it in front.
    size_t next = c == 0 ? 0 : notes.find(u',', c);
    start = end = c == 0 ? 0 : (next == WString::npos ? n : next);
  }
  WString rest = WString(notes.substr(0, start)) + WString(notes.substr(end));
  WString inserted(note);
  size_t trailing = 0;
  if (start > 0) {
    // A text that already ends in a comma, such as "4c,", gets no second one.
    if (rest[start - 1] != u',') inserted = u"," + inserted;
  } else if (!overwrite && !rest.empty()) {
    // At the front the note is joined to the next one by a comma, never
    // run into it.
    inserted += u",";
    // Leaves the added comma out of the caret position. "4c" put before "8d" gives "4c,8d" with
    // the caret at 2, so that the next note lands between the two.
    trailing = 1;
  }
  NoteInsertion out;
  out.text = rest.substr(0, start) + inserted + rest.substr(start);
  // The caret stays behind the note, so the next one follows it.
  out.caret = static_cast<int>(start + inserted.size() - trailing);
  return out;
}

bool CRingtoneEditDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  WindowTextSink sink(*this);
  theTextStore.LoadDialogTexts(kDialogId, sink);
  if (m_commandBar.CreateMenuBar(this)) m_commandBar.InsertLocalizedMenuBar(kEditMenu);

  ui::Rect place;
  if (ui::Window* w = GetDlgItem(kPlayPlace)) place = ScreenToClient(w->GetWindowRect());
  m_playButton.CreateButton({place.left, place.top}, this, kPlayButtonId);
  m_playButton.m_bBoundToEditor = 1;
  m_playButton.m_pEditor = this;
  m_playButton.m_pPage = m_pPage;

  auto* tempo = GetDlgItemAs<ui::ComboBox>(kTempoList);
  if (tempo)
    for (const char16_t* t : kTempos) tempo->AddString(t);
  SetDlgItemText(kNotesEdit, u"");

  ui::Rect notes;
  if (ui::Window* w = GetDlgItem(kNotesEdit)) notes = ScreenToClient(w->GetWindowRect());
  // The keyboard and the strips are drawn on the dialog and are no windows of their own, so their
  // rectangles are kept for OnPaint and OnTap. The keyboard is 50 high and starts 8 below the
  // notes box; the strips lie 2 below it, one 6 * 23 = 138 wide from the left, the other 3 * 23 =
  // 69 wide up to the keyboard's right edge.
  m_keyboard.rect = {8, notes.bottom + 8, notes.right, notes.bottom + 58};
  int stripHeight = 18;
  if (auto b = ui::Resources::LoadBitmap(kDurationBitmap)) stripHeight = b->Height();
  int stripTop = m_keyboard.rect.bottom + 2;
  m_durationStrip = ui::Rect::FromSize(8, stripTop, kDurationCells * kCellWidth, stripHeight);
  m_toggleStrip = ui::Rect::FromSize(m_keyboard.rect.right - kToggleCells * kCellWidth, stripTop,
                                     kToggleCells * kCellWidth, stripHeight);

  bool dataFile = m_pPage && m_pPage->m_pServices && m_pPage->m_pServices->IsDataFileOpen();
  CPhoneLink* link = m_pPage ? m_pPage->m_pPhoneLink : nullptr;
  // Both permissions are kept, not just applied to the buttons, because UpdateButtons needs them
  // again when playing ends.
  m_bUploadAllowed = dataFile && link && link->HasCapability(2);
  m_bSendAllowed = dataFile;
  if (ui::Window* w = GetDlgItem(kUploadButton)) w->EnableWindow(m_bUploadAllowed != 0);
  if (ui::Window* w = GetDlgItem(kSendButton)) w->EnableWindow(m_bSendAllowed != 0);

  LoadSong();
  UpdateKeyboard();
  // Filling the controls can itself report a change. The flag is therefore cleared after LoadSong,
  // or closing an untouched melody would ask to save it.
  m_bModified = 0;
  if (ui::Window* w = GetDlgItem(kNotesEdit)) w->SetFocus();
  // By the Win32 convention, false says that the focus has already been set, so the dialog does
  // not move it to its first control.
  return false;
}

// Without a melody the dialog shows a new song: tempo 160, and the default duration 4 and octave 6
// that the members start with.
void CRingtoneEditDlg::LoadSong() {
  auto* tempo = GetDlgItemAs<ui::ComboBox>(kTempoList);
  if (!m_pMelody) {
    if (tempo) tempo->SetCurSel(kNewSongTempoIndex);
    m_nameText = u"New Song";
    SetDlgItemText(kNameEdit, m_nameText);
    return;
  }
  char16_t name[20];
  m_pMelody->GetName(name, 20);
  m_nameText = name;
  SetDlgItemText(kNameEdit, m_nameText);
  int duration = 4, octave = 6;
  // Notes written without a duration or octave of their own rely on these defaults, so they are
  // kept for the header BuildRtttl writes; other values there would change how such notes sound.
  m_pMelody->GetDefaults(&duration, &octave);
  m_nDefaultDuration = duration;
  m_nDefaultOctave = octave;
  std::string text = m_pMelody->RtttlText();
  // The notes start behind the second colon. In "Song:d=4,o=6,b=160:4c,8d" the colons are at 4 and
  // 18, which leaves "4c,8d". With fewer than two colons the notes stay empty.
  size_t first = text.find(':');
  size_t second = first == std::string::npos ? std::string::npos : text.find(':', first + 1);
  std::string notes = second == std::string::npos ? std::string() : text.substr(second + 1);
  SetDlgItemText(kNotesEdit, Trimmed(platform::Utf8ToUtf16(notes)));
  if (tempo) tempo->SetCurSel(TempoIndexFor(m_pMelody->tempo));
}

// Must follow each change of the duration, dot or rest state, since the keyboard holds its own
// copy of them.
void CRingtoneEditDlg::UpdateKeyboard() {
  m_keyboard.ticks = DurationToTicks(1 << m_nDurationIndex, m_bDotted != 0);
  m_keyboard.rest = m_bRest;
}

// Gives text such as "New Song:d=4,o=6,b=160:4c,8d". Before the window exists the name comes from
// m_nameText and the notes are empty.
std::string CRingtoneEditDlg::BuildRtttl() const {
  auto* tempo = GetDlgItemAs<ui::ComboBox>(kTempoList);
  WString tempoText = tempo && tempo->GetCurSel() >= 0 ? tempo->GetLBText(tempo->GetCurSel()) : WString();
  WString name = IsAlive() ? GetDlgItemText(kNameEdit) : m_nameText;
  WString notes = IsAlive() ? GetDlgItemText(kNotesEdit) : WString();
  // Large enough for any values: 9 fixed characters, two integers of at most 11 each and the
  // terminator make 32.
  char header[64];
  std::snprintf(header, sizeof header, ":d=%d,o=%d,b=", m_nDefaultDuration, m_nDefaultOctave);
  return ToAnsi(name) + header + ToAnsi(tempoText) + ":" + ToAnsi(notes);
}

// Tells the user about a text that does not parse, so callers just return on false.
bool CRingtoneEditDlg::ParseText(CMelody& melody) const {
  std::string text = BuildRtttl();
  if (melody.ParseRtttl(text.c_str())) return true;
  theTextStore.MessageBox(kTextDataError);
  return false;
}

// With a page its playing flag decides, whether or not this dialog's button started the sound;
// without one the dialog's own button is asked.
bool CRingtoneEditDlg::IsPlaying() const {
  return m_pPage ? m_pPage->m_bPlaying != 0 : !m_playButton.IsIdle();
}

void CRingtoneEditDlg::UpdateButtons() {
  bool playing = IsPlaying();
  if (ui::Window* w = GetDlgItem(ui::IDOK)) w->EnableWindow(!playing);
  if (ui::Window* w = GetDlgItem(kUploadButton)) w->EnableWindow(!playing && m_bUploadAllowed);
  if (ui::Window* w = GetDlgItem(kSendButton)) w->EnableWindow(!playing && m_bSendAllowed);
}

void CRingtoneEditDlg::OnActivate(uint32_t state, ui::Window* other, bool minimized) {
  ui::Dialog::OnActivate(state, other, minimized);
  if (theUiHelper) theUiHelper->CheckExternalRequest(this);
}

void CRingtoneEditDlg::OnPaint() {
  ui::PaintDC dc(this);
  m_keyboard.Draw(dc);
  // Draws one strip and puts a blue frame two pixels wide around each selected cell, as two
  // one-pixel frames, one inside the other. If the bitmap is missing nothing is drawn, but the
  // strip still takes taps.
  auto cells = [&](uint32_t bitmapId, const ui::Rect& strip, int count, auto selected) {
    auto bitmap = ui::Resources::LoadBitmap(bitmapId);
    if (!bitmap) return;
    dc.BitBlt(strip.left, strip.top, strip.Width(), strip.Height(), *bitmap, 0, 0, gdi::SRCCOPY);
    for (int i = 0; i < count; ++i) {
      if (!selected(i)) continue;
      ui::Rect cell = ui::Rect::FromSize(strip.left + i * kCellWidth, strip.top, kCellWidth, strip.Height());
      dc.FrameRect(cell, gdi::Brush::Solid(gdi::Rgb(0, 0, 255)));
      dc.FrameRect({cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1}, gdi::Brush::Solid(gdi::Rgb(0, 0, 255)));
    }
  };
  cells(kDurationBitmap, m_durationStrip, kDurationCells, [this](int i) { return i == m_nDurationIndex; });
  cells(kToggleBitmap, m_toggleStrip, kToggleCells, [this](int i) {
    return (i == 0 && m_bDotted) || (i == 1 && m_bRest) || (i == 2 && m_bOverwrite);
  });
}

void CRingtoneEditDlg::OnLButtonDown(uint32_t flags, ui::Point point) {
  ui::Dialog::OnLButtonDown(flags, point);
  OnTap(point);
}

// The strips come first and also work while a melody plays; the keyboard does not, since it would
// change the notes and start a preview.
void CRingtoneEditDlg::OnTap(ui::Point p) {
  auto inside = [&p](const ui::Rect& r) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; };
  if (inside(m_durationStrip)) {
    // The right edge lies outside the strip, so the index stays within 0 to 5: with the strip at
    // 8, x = 54 gives 46 / 23 = 2, and the last x, 145, gives 137 / 23 = 5.
    m_nDurationIndex = (p.x - m_durationStrip.left) / kCellWidth;
    UpdateKeyboard();
    InvalidateRect(&m_durationStrip);
    return;
  }
  if (inside(m_toggleStrip)) {
    int cell = (p.x - m_toggleStrip.left) / kCellWidth;
    // The order of the cells, dot, rest, overwrite, must match the one OnPaint uses to frame them.
    int32_t* flag = cell == 0 ? &m_bDotted : (cell == 1 ? &m_bRest : &m_bOverwrite);
    *flag = !*flag;
    UpdateKeyboard();
    InvalidateRect(&m_toggleStrip);
    return;
  }
  if (IsPlaying() || !inside(m_keyboard.rect)) return;
  std::optional<MelodyNote> note = m_keyboard.HitTest(p);
  if (!note) return;
  InsertNoteText(platform::Utf8ToUtf16(NoteToText(*note)));
  m_playButton.m_player.PlayPreview(*note);
}

// Only the start of the selection is used, as the caret; selected text is not deleted. The whole
// text is replaced by the result of InsertNote, which is why the caret has to be set again
// afterwards. The focus returns to the notes so that typing can go on.
void CRingtoneEditDlg::InsertNoteText(WStringView note) {
  auto* edit = GetDlgItemAs<ui::Edit>(kNotesEdit);
  if (!edit) return;
  auto [selStart, selEnd] = edit->GetSel();
  NoteInsertion result = InsertNote(edit->GetWindowText(), selStart, note, m_bOverwrite != 0);
  (void)selEnd;
  edit->SetSel(0, -1);
  edit->ReplaceSel(result.text);
  edit->SetSel(result.caret, result.caret);
  edit->SetFocus();
}

// The base class is not called, because CloseEditor may decide to keep the dialog open; the input
// panel is lowered only if it really ended.
void CRingtoneEditDlg::OnOK() {
  CloseEditor();
  // The program's dialogs lower the input panel on OK.
  if (IsEnded()) ui::InputPanel::Hide();
}

// Ends with IDOK only after a file was saved, and with IDCANCEL when nothing was changed or the
// changes are dropped. In every other case, such as playing, a cancelled question, a text that
// does not parse or a failed save, the editor stays open with its text.
void CRingtoneEditDlg::CloseEditor() {
  if (IsPlaying()) return;
  if (!m_bModified) {
    EndDialog(ui::IDCANCEL);
    return;
  }
  CSaveFileDlg question(true, this);
  intptr_t answer = question.DoModal();
  if (answer == CSaveFileDlg::kDontSave) {
    EndDialog(ui::IDCANCEL);
    return;
  }
  if (answer != CSaveFileDlg::kSave && answer != CSaveFileDlg::kSaveAs) return;
  // Save reuses the known path without asking. Save As, or Save for a melody that has no file yet,
  // leaves the path empty and so leads to the file dialog.
  WString path = answer == CSaveFileDlg::kSave ? m_filePath : WString();
  if (path.empty()) {
    WString initial = !m_filePath.empty() ? m_filePath
                                          : (m_pPage ? m_pPage->m_folder : WString(u"\\My Documents")) + u"\\NewRing";
    CDocFileDialog dialog(false, u"rt", initial, ui::OFN_OVERWRITEPROMPT,
                          LoadText(kTextRingtoneFilter) + u"(*.rt)|*.rt|(*.mid)|*.mid|(*.imy)|*.imy|(*.emy)|*.emy||",
                          this);
    // Left without a path: back to the editor, the melody kept.
    if (dialog.DoModal() != ui::IDOK) return;
    path = dialog.GetPathName();
    if (path.empty()) return;
  }
  CMelody melody;
  // Parsed before the file is touched, so a faulty text cannot replace a good file.
  if (!ParseText(melody)) return;
  if (!melody.SaveFile(path)) {
    theTextStore.MessageBox(kTextRingtoneSaveFailed);
    return;
  }
  // Set only after a successful save, so FilePath keeps the old path when saving fails.
  m_filePath = path;
  EndDialog(ui::IDOK);
}

void CRingtoneEditDlg::OnSend() {
  CMelody melody;
  if (!ParseText(melody)) return;
  // The send dialog gets a pointer to this local melody, which is sound because DoModal returns
  // before the melody goes.
  CRingtoneSendDlg send(m_pPage, &melody, this);
  send.DoModal();
}

void CRingtoneEditDlg::OnUpload() {
  // The user is asked to get the phone ready before the text is parsed. Without a page there is no
  // question, and the upload ends in the failure message below.
  if (m_pPage && !m_pPage->PromptPhoneReady(kTextPhoneReady)) return;
  ui::WaitCursor wait;
  CMelody melody;
  if (!ParseText(melody)) return;
  CPhoneLink* link = m_pPage ? m_pPage->m_pPhoneLink : nullptr;
  ClearLinkFailure();
  if (!link || !link->UploadRingtone(&melody)) TellLinkFailure(kTextUploadFailed);
}

// Null when the focus is on neither the notes nor the name.
ui::Edit* CRingtoneEditDlg::FocusedEdit() const {
  ui::Window* focus = ui::Window::GetFocus();
  for (uint32_t id : {kNotesEdit, kNameEdit}) {
    ui::Window* w = GetDlgItem(id);
    if (w && w == focus) return dynamic_cast<ui::Edit*>(w);
  }
  return nullptr;
}

// The lookup is passed as a function because this runs in the constructor, before the edit
// controls exist; the focus is read each time the function is called.
void CRingtoneEditDlg::MapEditMenu() {
  editmenu::Map([this](uint32_t id, CommandFn fn) { MapCommand(id, std::move(fn)); },
                [this](uint32_t id, UpdateFn fn) { MapUpdateUI(id, std::move(fn)); }, [this] { return FocusedEdit(); });
}
