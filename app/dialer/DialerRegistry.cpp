#include "app/dialer/DialerRegistry.h"

int ReadNameOrder() { return ReadRegDword(kKalumoKey, u"NameOrder") != 0 ? 1 : 0; }
