#pragma once
// The application home: the sandbox the phone gives every application, here
// one folder holding Documents, Library/Caches and tmp.
//
// Its location is the environment variable TRADEPORTAL_HOME, read on every
// call so that a test can point it at a fresh temporary folder; without it,
// $XDG_DATA_HOME/tradeportal or ~/.local/share/tradeportal. The folders are
// created on first use.

#include <string>

namespace appHome {

std::string root();
std::string documents();  // <home>/Documents
std::string library();  // <home>/Library
std::string caches();  // <home>/Library/Caches
std::string tmp();  // <home>/tmp

}  // namespace appHome
