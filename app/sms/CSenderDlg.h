#pragma once
// "Write SMS" (dialog 136): a message is written in the editor, its
// recipients typed, taken from the last-used numbers or picked, and it is
// sent at once (each recipient its own copy, filed and sent through the
// message store) or saved to the Outbox. The counter shows the characters
// and the parts the store will file the text in; the command bar holds the
// edit commands and the phrases.
#include <cstdint>
#include <vector>

#include "app/common/CLastUsedNumbers.h"
#include "app/shell/CCeCommandBar2.h"
#include "app/common/CNameNumberArray.h"
#include "app/sms/CSMSEdit.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"

class CSmsView;

class CSenderDlg : public ui::Dialog {
 public:
  static constexpr uint32_t kDialogId = 136, kMenuId = 137;
  static constexpr uint32_t kEditor = 1011, kBlinkButton = 1167, kTypeCombo = 1166, kPrefButton = 1103,
                            kSaveButton = 1045, kRecipientsCombo = 1003, kCounter = 1007, kTypeLabel = 1006,
                            kSendButton = 1004, kToButton = 1002;
  static constexpr uint32_t kMorePhrases = 32891, kFirstPhrase = 59138;
  static constexpr int kMaxPhrases = 10;
  enum MessageType : int32_t { kTypeText = 0, kTypeFlash = 1, kTypeBlink = 2 };

  explicit CSenderDlg(CSmsView* page, ui::Window* parent = nullptr);
  ~CSenderDlg() override;
  // The framework's dynamic creation: a dialog without a page.
  static ui::Dialog* CreateObject();

  // Set by the caller before the run; m_recipients holds the recipients
  // still to reach afterwards.
  CNameNumberArray m_recipients;
  platform::WString m_initialText;

  // The text as the store files it: markers kept, CR of CR LF dropped.
  static platform::WString FiledText(platform::WStringView editorText);
  // A flash message only when the store can send the text as one (class 0
  // goes as UCS-2); else a plain text message (-1).
  static int32_t MessageClassFor(int type, platform::WStringView filed);
  struct Count {
    int characters = 0;
    int parts = 0;
  };
  // What the store files for this text and type: its characters and parts.
  static Count CountText(platform::WStringView filed, int type);
  // The signature line appended (switch on) or taken off (switch off).
  static platform::WString ApplySignature(platform::WStringView text, platform::WStringView signature, bool on);
  // Typed recipients: pieces between "," and ";", each a number as typed.
  static void ParseRecipientText(platform::WStringView text, CNameNumberArray& out);
  // The first recipient, and ",..." when there are more.
  static platform::WString RecipientsDisplay(const CNameNumberArray& recipients);

  CSMSEdit& Editor() { return m_editor; }
  ui::ComboBox* RecipientsCombo() const;
  CCeCommandBar2& CommandBar() { return m_commandBar; }
  bool FromList() const { return m_bFromList != 0; }
  bool UndoFromList() const { return m_bUndoFromList != 0; }
  int PhraseCount() const { return m_nPhraseCount; }
  int MessageTypeChosen() const;
  // Parses the combo as Send, Save and To... do.
  void ParseRecipients();

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnActivate(uint32_t state, ui::Window* other, bool minimized) override;

 private:
  void MapEditMenu();
  ui::Edit* FocusedEdit() const;
  void ShowRecipients();
  void RebuildPhraseMenu();
  void InsertAtCaret(platform::WStringView text);
  void OnPhrases(bool rebuildMenu);
  void OnTo();
  void OnTypeChanged();
  void OnToggleField();
  void UpdateCounter();
  void OnSendOrSave(bool send);
  void Close(intptr_t result);

  ui::ComboBox m_typeCombo;
  int32_t m_bFromList = 0;
  int32_t m_nPhraseCount = 0;
  platform::WString m_phrases[kMaxPhrases];
  CLastUsedNumbers m_lastUsed;
  int32_t m_bUndoFromList = 0;
  CSMSEdit m_editor;
  CSmsView* m_pPage = nullptr;
  CCeCommandBar2 m_commandBar;
  ui::Menu* m_pPhraseMenu = nullptr;
  bool m_bShowingRecipients = false;
};
