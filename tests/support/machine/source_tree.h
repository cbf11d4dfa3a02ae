#pragma once
// Files of the source tree that tests read: the sample board's files (samples/) and others, by
// their path below the source tree's root.

#include <string>
#include <string_view>

namespace testing_support {

// The whole file as bytes; fails the test (and gives "") when it cannot be read.
std::string SourceText(std::string_view relativePath);
// A file of the sample board, by name ("BULVTXT.CFG").
std::string SampleText(std::string_view name);

}  // namespace testing_support
