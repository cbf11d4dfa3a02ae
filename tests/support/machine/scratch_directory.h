#pragma once
// A scratch directory for tests: a fresh directory of its own, made the current directory while the
// object lives and removed afterwards.

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace testing_support {

class ScratchDirectory {
 public:
  ScratchDirectory() {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "bulv-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::system_error(errno, std::generic_category(), "mkdtemp");
    }
    path_ = pattern;
    owner_ = getpid();
    previous_ = fs::current_path().string();
    fs::current_path(path_);
  }
  ~ScratchDirectory() {
    if (getpid() != owner_) return;  // a forked child leaves the directory to the test that made it
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }

  // The whole file as bytes ("" when missing).
  std::string ReadFile(const std::string& name) const {
    std::ifstream in(std::filesystem::path(path_) / name, std::ios::binary);
    if (!in) return "";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void WriteFile(const std::string& name, std::string_view bytes) const {
    std::ofstream out(std::filesystem::path(path_) / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + name);
  }

 private:
  std::string path_;
  std::string previous_;
  int owner_ = 0;  // the process that made the directory, the only one that removes it
};

// A fresh directory, made the current directory while the object lives: the tests' scratch
// directory, with its path as a std::filesystem::path and files written below it at relative paths
// (their folders made as needed).
class TempDirectory {
 public:
  const std::filesystem::path& path() const { return path_; }
  void Write(const std::filesystem::path& relative, std::string_view bytes) const {
    std::filesystem::create_directories((path_ / relative).parent_path());
    scratch_.WriteFile(relative.string(), bytes);
  }

 private:
  ScratchDirectory scratch_;
  std::filesystem::path path_{scratch_.path()};
};

}  // namespace testing_support
