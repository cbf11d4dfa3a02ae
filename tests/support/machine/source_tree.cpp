#include "tests/support/machine/source_tree.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace testing_support {

std::string SourceText(std::string_view relativePath) {
  const std::string path = std::string(BULV_SOURCE_DIR) + "/" + std::string(relativePath);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << relativePath << " cannot be read";
    return "";
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string SampleText(std::string_view name) { return SourceText("samples/" + std::string(name)); }

}  // namespace testing_support
