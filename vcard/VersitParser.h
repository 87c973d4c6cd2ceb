#pragma once
// The versit parser: vCard 2.1 and vCalendar 1.0 text to vObject trees.
#include "vcard/VCardExport.h"

struct VObject;

extern "C" {

typedef void (*MimeErrorHandler)(const char* message);

// Parses exactly length bytes (a NUL is an ordinary character). Returns the
// top-level objects linked through next, or null when the parse failed. The
// caller releases the list with freeObjectList.
VCARD_EXPORT VObject* Parse_MIME(const char* text, unsigned long length);

// The same for a file named by its device path.
VCARD_EXPORT VObject* Parse_MIME_FromFileName(const char* path);

// Every later error message goes to handler (null: errors are dropped).
// Returns the handler now registered.
VCARD_EXPORT MimeErrorHandler registerMimeErrorHandler(MimeErrorHandler handler);

}  // extern "C"
