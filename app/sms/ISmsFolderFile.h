#pragma once
// What the message store needs of the folder table: the user folders are
// read and written beside the message file ("smsinfo.smf"), or, for message
// files of versions 0 and 1, read from the registry.
#include "platform/core/Text.h"

class ISmsFolderFile {
 public:
  virtual ~ISmsFolderFile() = default;
  virtual bool Load(platform::WStringView folderFilePath, bool fromRegistry) = 0;
  virtual bool Save(platform::WStringView folderFilePath) = 0;
};
