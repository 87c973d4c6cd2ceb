#pragma once
// The program's application object: prepares the localised texts, the
// command-line word, the contact store session and the code-page converter,
// moves the frequently-used phrases file into the registry and creates the
// main frame; at exit it releases the process-wide singletons.
#include <memory>

#include "app/shell/CMainFrame.h"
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
  platform::WString m_commandLineWord;
  std::unique_ptr<CMainFrame> m_pFrame;
};
