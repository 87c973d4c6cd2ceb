/*
 * Hands every argument on to the framework's file dialog and keeps its own copies of the default
 * extension and file name.
 */
#include "app/shell/CDocFileDialog.h"

CDocFileDialog::CDocFileDialog(bool open, platform::WStringView defaultExt, platform::WStringView fileName,
                               uint32_t flags, platform::WStringView filter, ui::Window* parent)
    : ui::FileDialog(open, defaultExt, fileName, flags, filter, parent),
      m_defaultExt(defaultExt),
      m_fileName(fileName) {}
