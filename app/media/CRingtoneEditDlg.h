#pragma once
// The "Ring Tone" dialog: a melody as RTTTL text (name, tempo, notes),
// entered by typing or on the piano keyboard with its duration strip and
// toggles; plays, sends and uploads the melody and saves it in any of the
// four ring-tone formats when it closes.
#include <cstdint>
#include <string>

#include "app/media/CMelodyPlayButton.h"
#include "app/media/RingtoneKeyboard.h"
#include "app/shell/CCeCommandBar2.h"
#include "platform/core/Text.h"
#include "platform/ui/Dialog.h"

class CMelody;
class CRingtoneListBase;
class CRingtoneView;
namespace ui {
class ComboBox;
class Edit;
}  // namespace ui

// The notes text after a note was inserted, and the caret after it.
struct NoteInsertion {
  platform::WString text;
  int caret = 0;
};

class CRingtoneEditDlg : public ui::Dialog {
 public:
  static constexpr uint32_t kDialogId = 200;
  static constexpr uint32_t kPlayPlace = 1124;
  static constexpr uint32_t kNameEdit = 1000;
  static constexpr uint32_t kTempoLabel = 1133;
  static constexpr uint32_t kTempoList = 1003;
  static constexpr uint32_t kNotesEdit = 1128;
  static constexpr uint32_t kSendButton = 1069;
  static constexpr uint32_t kUploadButton = 1070;
  static constexpr uint32_t kPlayButtonId = 1012;
  static constexpr uint32_t kEditMenu = 217;
  static constexpr uint32_t kDurationBitmap = 201;
  static constexpr uint32_t kToggleBitmap = 202;
  static constexpr int kCellWidth = 23;
  static constexpr int kDurationCells = 6;
  static constexpr int kToggleCells = 3;
  static constexpr int kTempoCount = 32;
  static constexpr int kNewSongTempoIndex = 16;
  static const char16_t* const kTempos[kTempoCount];

  // page: owner (its playing flag, folder, phone link and frame services);
  // may be null, as in tests of the dialog alone.
  explicit CRingtoneEditDlg(CRingtoneView* page, ui::Window* parent = nullptr);
  ~CRingtoneEditDlg() override;

  void SetBoundList(CRingtoneListBase* list) { m_pBoundList = list; }
  void SetNameText(platform::WStringView name) { m_nameText = platform::WString(name); }
  void SetFilePath(platform::WStringView path) { m_filePath = platform::WString(path); }
  void SetMelody(CMelody* melody) { m_pMelody = melody; }

  // name:d=..,o=..,b=..:notes of the controls, in 8-bit text.
  std::string BuildRtttl() const;
  void UpdateButtons();

  // The tempo list's entry for a tempo: the equal one, else the nearest.
  static int TempoIndexFor(uint32_t tempo);
  static NoteInsertion InsertNote(platform::WStringView notes, int caret, platform::WStringView note, bool overwrite);

  // Taps in the dialog's client coordinates: strips and keyboard.
  void OnTap(ui::Point point);
  void CloseEditor();
  void OnSend();
  void OnUpload();

  bool IsPlaying() const;
  const RingtoneKeyboard& Keyboard() const { return m_keyboard; }
  ui::Rect DurationStrip() const { return m_durationStrip; }
  ui::Rect ToggleStrip() const { return m_toggleStrip; }
  const platform::WString& FilePath() const { return m_filePath; }
  bool IsModified() const { return m_bModified != 0; }

  CRingtoneView* m_pPage;
  RingtoneKeyboard m_keyboard;
  CMelodyPlayButton m_playButton;
  CRingtoneListBase* m_pBoundList = nullptr;
  platform::WString m_nameText;
  platform::WString m_filePath;
  int32_t m_bModified = 0;
  int32_t m_bDotted = 0;
  int32_t m_bRest = 0;
  int32_t m_bOverwrite = 0;
  int32_t m_nDurationIndex = 1;
  CMelody* m_pMelody = nullptr;
  int32_t m_nDefaultOctave = 6;
  int32_t m_nDefaultDuration = 4;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnActivate(uint32_t state, ui::Window* other, bool minimized) override;
  void OnPaint() override;
  void OnLButtonDown(uint32_t flags, ui::Point point) override;

 private:
  void LoadSong();
  void UpdateKeyboard();
  void InsertNoteText(platform::WStringView note);
  bool ParseText(CMelody& melody) const;
  ui::Edit* FocusedEdit() const;
  void MapEditMenu();

  CCeCommandBar2 m_commandBar;
  ui::Rect m_durationStrip;
  ui::Rect m_toggleStrip;
  int32_t m_bSendAllowed = 1;
  int32_t m_bUploadAllowed = 1;
};
