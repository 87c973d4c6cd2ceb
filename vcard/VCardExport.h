#pragma once
// Marks the vCard library's entry points; everything else stays hidden.
#define VCARD_EXPORT __attribute__((visibility("default")))
