#pragma once
// One object of the phone's contact list as the synchronisation sees it: the
// vCard text as the phone sent it or as it will be sent, its key, and the
// touched, deleted and partner flags. Converts to and from phonebook entries
// under the program's CVCardFieldSettings.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/phonebook/CSyncItem.h"

class CVCardItem : public CSyncItem {
 public:
  CVCardItem() = default;
  // A card as the phone sent it.
  CVCardItem(std::string_view text, int32_t id) : m_text(text), m_nId(id), m_bPhoneCard(true) {}
  ~CVCardItem() override = default;
  CVCardItem(const CVCardItem&) = delete;
  CVCardItem& operator=(const CVCardItem&) = delete;

  int32_t GetId() override { return m_nId; }
  void SetId(int32_t id) override {
    if (id != m_nId && m_pKeyChanges) ++*m_pKeyChanges;
    m_nId = id;
  }
  CSyncItem* GetObject() override { return this; }
  void CopyFrom(CLocalItem* item) override;
  int Compare(CSyncItem* other) override;
  void FromEntry(const CPhonebookEntry* entry) override;
  void ToEntry(CPhonebookEntry* entry) override;
  void SetFlag(int32_t flag, ItemFlagValue value) override;
  ItemFlagValue GetFlag(int32_t flag) override;
  // Null for a card without LUID line, with an empty value, or with the
  // new-object marker.
  const LuidKey* GetLuid() override;
  void SetLuid(const LuidKey* key) override;
  // Takes the fields whose properties the card holds; numbers of a card
  // without number kinds (a phone that keeps none) keep the kinds the entry
  // gave them.
  void MergeInto(CPhonebookEntry* entry) override;

  // The card text; empty = none.
  const std::string& GetText() const { return m_text; }
  void SetText(std::string_view text) {
    m_text = text;
    if (m_pKeyChanges) ++*m_pKeyChanges;
  }
  // The text sent by index: without its X-IRMC-LUID line.
  std::string TextWithoutLuid() const;
  // True when the text parses as a vCard; *unreadLines (when given) counts
  // the lines of it the parser could not read and left out, each also told
  // to the debug output with its line number.
  static bool Parses(std::string_view text, int* unreadLines = nullptr);
  // Takes over the properties of the phone's card that no entry field
  // stands for (a picture, a sound, the formatted name while the name is
  // unchanged), so that writing the card back loses none of them.
  void KeepPhoneProperties(std::string_view phoneCard);
  // True once the text holds what the phone's card had beyond the entry.
  bool HoldsPhoneCard() const { return m_bPhoneCard; }
  // Grown whenever the card's id or LUID changes, for the store that finds
  // its cards by them; null: none.
  void SetKeyChangeCounter(uint64_t* counter) { m_pKeyChanges = counter; }

 private:
  platform::WString LuidText();
  template <class Fn>
  void ChangingKey(Fn change);
  void TakeFrom(CLocalItem* item);
  void WriteEntry(const CPhonebookEntry* entry);
  void WriteLuid(const LuidKey* key);

  std::string m_text;
  int32_t m_nId = 0;
  bool m_bPhoneCard = false;
  bool m_bDeleted = false;
  bool m_bTouched = false;
  ItemFlagValue m_partner = 0;
  uint64_t* m_pKeyChanges = nullptr;
};

// The LUID that FromEntry writes for an entry without one: the IrMC store's
// marker of a new object.
inline constexpr char16_t kNewObjectLuid[] = u"????????????";
