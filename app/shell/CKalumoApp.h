#pragma once
// The program's application object: prepares the localised texts, the
// command-line word, the contact store session and the code-page converter,
// moves the frequently-used phrases file into the registry and creates the
// main frame; at exit it releases the process-wide singletons. It holds the
// data folder's lock from the start to the end.
#include <memory>

#include "app/shell/CMainFrame.h"
#include "platform/core/DataFolderLock.h"
#include "platform/ui/Application.h"

class CKalumoApp : public ui::Application {
 public:
  static constexpr const char16_t* kLanguageFile = u"\\Windows\\kal2Res.txt";
  static constexpr const char16_t* kPhrasesFile = u"\\Windows\\fumsg.utf";
  static constexpr const char16_t* kPhrasesKey = u"SOFTWARE\\Kelto\\Kalumo\\FUMessage";

  CKalumoApp();
  ~CKalumoApp() override;

  bool InitInstance() override;
  int ExitInstance() override;

  const platform::WString& CommandLineWord() const { return m_commandLineWord; }
  CMainFrame* Frame() const { return m_pFrame.get(); }
  // Moves the phrases file into the registry and deletes it; false when
  // there was no file to read.
  static bool ImportPhrases(platform::WStringView devicePath = kPhrasesFile);

 private:
  // The data folder's lock and a settings store that can be read (a
  // damaged one set aside); false, after saying why, when the program
  // must end: another copy runs on the folder, or it cannot be written.
  bool TakeDataFolder();
  // A data folder others can read: its contents made private, told once.
  void KeepFolderPrivate(const std::string& home, unsigned folderMode);

  std::unique_ptr<platform::DataFolderLock> m_pFolderLock;
  platform::WString m_commandLineWord;
  std::unique_ptr<CMainFrame> m_pFrame;
};
