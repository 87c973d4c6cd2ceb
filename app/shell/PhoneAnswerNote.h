#pragma once
// The phone's answer to the last exchange that failed, kept for the message
// that tells the failure (LinkFailure.h). Thread-safe: workers note, the
// user-interface thread tells.
#include "platform/core/Text.h"

struct PhoneRequest;

// Keeps the answer of a request that failed.
void NotePhoneAnswer(const PhoneRequest& request);
// The paragraph a message adds for that answer ("The phone answered with
// error 4.", "The phone did not answer in time.", ...); empty for none.
platform::WString PhoneAnswerNote(const PhoneRequest& request);
// The last answer noted (empty when none since ClearPhoneAnswer).
platform::WString LastPhoneAnswerNote();
void ClearPhoneAnswer();
