#include "app/shell/PhoneCapability.h"

#include "driverapi/PhoneProfile.h"

int HasProfileCapability(const PhoneProfile* p, int kind) {
  if (!p) return 0;
  switch (kind) {
    case CAP_INFRARED: return p->ConnectionType != CONNECTION_CABLE && p->ConnectionType != CONNECTION_BLUETOOTH;
    case CAP_RINGTONE_UPLOAD: return p->RingtoneUpload;
    case CAP_LOGO_UPLOAD: return p->LogoUpload;
    case CAP_ALWAYS: return 1;
    case CAP_OBEX_DRIVER: return p->DriverFlag;
    case CAP_PHONE_MEMORY: return p->NoPhoneMemory == 0;
    case CAP_IRMC_SYNC: return p->IrmcCapable == 1;
    case CAP_MULTI_FIELD_ENTRIES: return p->MultiFieldEntries == 1;
    case CAP_IRMC_OPTION2: return p->IrmcOption2 == 1;
    case CAP_RINGTONE_DOWNLOAD: return p->RingtoneDownload;
    case CAP_LOGO_DOWNLOAD: return p->LogoDownload;
    default: return 0;
  }
}
