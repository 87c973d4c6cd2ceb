#pragma once
// The one table of message folder numbers and names: seven fixed folders
// and the user's own (710, 720, ...). The user folders are kept in the
// folder file "smsinfo.smf" beside the message file (read from the
// registry for message files of versions 0 and 1), and every folder tree
// of the message page and its dialogs is filled from the table.
#include <cstdint>
#include <functional>
#include <vector>

#include "app/sms/ISmsFolderFile.h"
#include "platform/core/Text.h"
#include "platform/ui/TreeControl.h"

class CSmsFolderTable : public ISmsFolderFile {
 public:
  static constexpr int kFixedMax = 700;
  static constexpr int kMaxPath = 260;
  static constexpr int kNameUnits = 256;
  static constexpr int kNumberUnits = 20;
  static constexpr int kUserImage = 6;
  static constexpr char16_t kRegistryKey[] = u"SOFTWARE\\Kelto\\Kalumo\\NewFolder";

  struct Entry {
    platform::WString name;
    int32_t number = 0;
  };

  // Publishes itself as the process-wide table (the last one made).
  CSmsFolderTable();
  ~CSmsFolderTable() override;
  CSmsFolderTable(const CSmsFolderTable&) = delete;
  CSmsFolderTable& operator=(const CSmsFolderTable&) = delete;
  static CSmsFolderTable* Current();

  void AddFolder(int number, platform::WStringView name);
  void SetFixedMax(int number) { m_nFixedMax = number; }
  int FixedMax() const { return m_nFixedMax; }
  // The seven fixed folders with their texts, fixed maximum 700.
  void AddFixedFolders();

  // Keeps the path and replaces the user folders by those of the folder
  // file (or of the registry key). Lines whose number is fixed or taken
  // already are skipped. A missing file or key gives none.
  bool Load(platform::WStringView folderFilePath, bool fromRegistry) override;
  // Writes the user folders to the folder file (empty: the kept path),
  // which is replaced only by a complete new file and is kept from then on.
  // False when that failed.
  bool Save(platform::WStringView folderFilePath) override;

  bool FindByName(platform::WStringView name, int* number = nullptr) const;
  void GetName(int number, platform::WString& name) const;
  bool Contains(int number) const;
  // The smallest of fixed maximum + 10, + 20, ... that no folder uses and
  // that no message still carries (see SetNumberInUse).
  int NextFreeNumber() const;
  // -1 when the folder file could not be written (the folder stays out).
  int CreateFolder(platform::WStringView name);
  bool IsFixed(int number) const { return number <= m_nFixedMax; }
  bool Rename(int number, platform::WStringView name);
  bool Delete(int number);
  // allFolders false: the root, "Messages" and the user folders, and the
  // fixed folders listed in also.
  ui::TreeItem FillTree(ui::TreeControl& tree, bool allFolders, const std::vector<int>& also = {}) const;
  // Whether messages are still filed under a number (the message store);
  // such a number is never handed to a new folder.
  void SetNumberInUse(std::function<bool(int)> inUse) { m_numberInUse = std::move(inUse); }

  const std::vector<Entry>& Entries() const { return m_entries; }
  const platform::WString& FolderFilePath() const { return m_path; }

 private:
  int ImageOf(size_t position) const;
  bool SaveIfKept();

  std::vector<Entry> m_entries;
  platform::WString m_path;
  int32_t m_nFixedMax = -1;
  std::function<bool(int)> m_numberInUse;
};
