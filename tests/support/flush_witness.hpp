#pragma once
// POSIX only: a flush for the whole-file writer's seam that notes, each time it is called, which
// file it flushes, what that file holds and what the target holds then, so that a test sees the
// flush come on the temporary file, before it takes the target's name.

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace velmora::testing_support {

struct SeenAtFlush {
  std::string file;         // the flushed file's name
  std::string file_text;    // what it holds
  std::string target_text;  // what the target holds meanwhile
};

struct FlushWitness {
  std::string target;  // the file the save replaces
  std::vector<SeenAtFlush> seen{};
};
inline FlushWitness flush_witness;

inline std::string text_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Notes what stands where, then flushes as the system's flush does.
inline bool witnessed_flush(int fd) {
  std::error_code ec;
  const auto file = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
  flush_witness.seen.push_back(
      {file.filename().string(), text_of(file), text_of(flush_witness.target)});
  return ::fsync(fd) == 0;
}

}  // namespace velmora::testing_support
