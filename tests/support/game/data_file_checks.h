#pragma once
// What every state of a game's four data files must look like, whatever happened to the program
// that wrote them: whole records, every Real48 a number the game can have written (finite, its
// bytes as the codec writes them), no length byte past its field, no negative holding, whole
// prices, and the small counters within their ranges. No test framework here: the fuzzers use it as
// well.

#include <map>
#include <string>
#include <vector>

namespace testing_support {

// The four data files by name ("BULV.CFG" .. "BULV.MSG"): their bytes, "" for a missing one.
using FileSet = std::map<std::string, std::string>;

FileSet ReadDataFiles();  // from the current directory

// Every fault found, one line each; empty when the files are sound.
std::vector<std::string> CheckDataFiles(const FileSet& files);
// The same for one of the four files, by its name.
std::vector<std::string> CheckDataFile(const std::string& name, const std::string& bytes);

}  // namespace testing_support
