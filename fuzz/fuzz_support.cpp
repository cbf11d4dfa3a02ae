#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fuzz {
namespace {

namespace fs = std::filesystem;

std::string& ScratchPath() {
  static std::string path;
  return path;
}

void RemoveScratchDirectory() {
  std::error_code ignored;
  if (!ScratchPath().empty()) fs::remove_all(ScratchPath(), ignored);
}

pc::MachineSetup SetupFor(pc::Console& console, pc::Clock& clock, pc::RandomSource& random) {
  pc::MachineSetup setup;
  setup.console = &console;
  setup.clock = &clock;
  setup.random = &random;
  setup.openLine = [](int) { return nullptr; };  // no serial port is ever opened
  setup.openNamedLine = [](int, std::string_view) { return nullptr; };  // nor a handed-down socket
  return setup;
}

}  // namespace

void EnterScratchDirectory() {
  std::string pattern = (fs::temp_directory_path() / "bulv-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  ScratchPath() = pattern;
  fs::current_path(pattern);
  std::atexit(RemoveScratchDirectory);
}

void WriteFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", name.c_str());
    std::abort();
  }
}

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void RemoveFile(const std::string& name) { unlink(name.c_str()); }

Game::Game(uint64_t seed, int day)
    : machine(SetupFor(keyboard, clock, random)), door(machine), session(door) {
  random.Seed(seed);
  clock.SetDate(2026, 12, day);
  clock.SetTime(12, 0, 0);
}

std::vector<std::string> SplitInput(const uint8_t* data, size_t size, int parts) {
  std::vector<std::string> split;
  size_t at = 0;
  for (int k = 0; k < parts - 1; ++k) {
    size_t length = 0;
    if (at + 2 <= size) length = static_cast<size_t>(data[at] | (data[at + 1] << 8));
    at = std::min(at + 2, size);
    length = std::min(length, size - at);
    split.emplace_back(reinterpret_cast<const char*>(data) + at, length);
    at += length;
  }
  split.emplace_back(reinterpret_cast<const char*>(data) + at, size - at);
  return split;
}

std::string JoinParts(const std::vector<std::string>& parts) {
  std::string joined;
  for (size_t k = 0; k + 1 < parts.size(); ++k) {
    joined += static_cast<char>(parts[k].size() & 0xFF);
    joined += static_cast<char>(parts[k].size() >> 8);
    joined += parts[k];
  }
  if (!parts.empty()) joined += parts.back();
  return joined;
}

void AbortOnFaults(const std::vector<std::string>& faults, const char* when) {
  if (faults.empty()) return;
  std::fprintf(stderr, "unsound files %s:\n", when);
  for (const std::string& fault : faults) std::fprintf(stderr, "  %s\n", fault.c_str());
  std::abort();
}

}  // namespace fuzz
