#pragma once
// Note lists as short texts in the melody tests: "C4/16 P/32 A#5/12" (name,
// octave, ticks; "P" a rest).
#include <string>

#include "platform/melody/CNoteList.h"

std::string NotesOf(const CNoteList& list);
void AddNotes(CNoteList& list, const std::string& notes);
// A fresh device folder for files of one test ("\<name>").
std::u16string TestFolder(const std::string& name);
