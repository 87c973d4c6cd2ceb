#pragma once
// A one-line text form of a vObject tree, so that tests compare whole trees:
// NAME=value{child child ...}; text values in quotes with bytes outside
// printable ASCII as \xHH, raw data as raw:<hex>.
#include <string>

struct VObject;

std::string DumpTree(const VObject* node);
// Every object of a top-level list, separated by " | ".
std::string DumpList(const VObject* list);
