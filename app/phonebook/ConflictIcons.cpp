// The Conflict Resolving dialog's pictures, registered once.
#include <mutex>

void RegisterConflictIconData();

void RegisterConflictIcons() {
  static std::once_flag once;
  std::call_once(once, RegisterConflictIconData);
}
