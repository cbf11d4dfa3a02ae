#include "tests/support/game/write_journal.h"

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

namespace testing_support {
namespace {

constexpr char kStart[4] = {'J', 'W', 'R', '<'};
constexpr char kEnd[4] = {'>', 'J', 'W', 'R'};

template <class T>
void Put(std::string& out, T value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <class T>
bool Take(const std::string& in, size_t& at, T& value) {
  if (at + sizeof value > in.size()) return false;
  std::memcpy(&value, in.data() + at, sizeof value);
  at += sizeof value;
  return true;
}

}  // namespace

void JournalWrite(int fd, std::string_view file, int64_t offset, std::span<const uint8_t> bytes) {
  std::string entry(kStart, sizeof kStart);
  Put(entry, static_cast<uint32_t>(file.size()));
  entry += file;
  Put(entry, offset);
  Put(entry, static_cast<uint32_t>(bytes.size()));
  entry.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  entry.append(kEnd, sizeof kEnd);
  size_t done = 0;
  while (done < entry.size()) {
    const ssize_t n = write(fd, entry.data() + done, entry.size() - done);
    if (n <= 0) _exit(97);  // a journal that cannot be kept makes the soak meaningless
    done += static_cast<size_t>(n);
  }
}

std::vector<JournaledWrite> ReadJournal(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<JournaledWrite> writes;
  // A kill can cut a write() of an entry short (at a page's edge): in a journal that several
  // processes append to, the others' entries go on after the torn one, which is skipped.
  for (size_t at = all.find(std::string_view(kStart, sizeof kStart)); at != std::string::npos;
       at = all.find(std::string_view(kStart, sizeof kStart), at + 1)) {
    size_t next = at + sizeof kStart;
    uint32_t nameSize = 0, size = 0;
    JournaledWrite w;
    if (!Take(all, next, nameSize) || next + nameSize > all.size()) continue;
    w.file = all.substr(next, nameSize);
    next += nameSize;
    if (!Take(all, next, w.offset) || !Take(all, next, size) ||
        next + size + sizeof kEnd > all.size()) {
      continue;
    }
    w.bytes = all.substr(next, size);
    next += size;
    if (all.compare(next, sizeof kEnd, kEnd, sizeof kEnd) != 0) continue;
    writes.push_back(std::move(w));
    at = next + sizeof kEnd - 1;
  }
  return writes;
}

FileSet Replay(FileSet files, const std::vector<JournaledWrite>& writes) {
  for (const JournaledWrite& w : writes) {
    std::string& bytes = files[w.file];
    const size_t end = static_cast<size_t>(w.offset) + w.bytes.size();
    if (bytes.size() < end) bytes.resize(end, '\0');
    bytes.replace(static_cast<size_t>(w.offset), w.bytes.size(), w.bytes);
  }
  return files;
}

}  // namespace testing_support
