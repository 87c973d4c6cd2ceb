#pragma once
// Joins the text store to the window framework: the store's message boxes
// are the framework's, and the framework's own texts (its standard
// numbers) are looked up in the store first, so a language file replaces
// them too.
class CTextStore;

void InstallUiTextHooks(const CTextStore& store);
