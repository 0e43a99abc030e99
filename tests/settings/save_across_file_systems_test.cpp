// Saving "config.toml" when it is a symbolic link to a file on another file system (a memory
// file system here): the text reaches the target and the link stays a link.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "settings/io_toml.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMemoryFileSystem = "/dev/shm";

// A new folder on the memory file system, removed with everything in it at the end.
class MemoryFolder {
 public:
  MemoryFolder() {
    std::string name = std::string(kMemoryFileSystem) + "/velmora-save-XXXXXX";
    if (::mkdtemp(name.data()) != nullptr) path_ = name;
  }
  ~MemoryFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  MemoryFolder(const MemoryFolder&) = delete;
  MemoryFolder& operator=(const MemoryFolder&) = delete;

  const fs::path& path() const { return path_; }  // empty when it could not be made

 private:
  fs::path path_;
};

dev_t device_of(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_dev : 0;
}

std::vector<std::string> entries_of(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

using SaveAcrossFileSystemsTest = testing::WorkDirTest;

TEST_F(SaveAcrossFileSystemsTest, ALinkToAnotherFileSystemStaysALinkAndItsTargetTakesTheText) {
  const struct {
    const char* label;
    bool target_exists;
  } cases[] = {{"an existing target", true}, {"a target not made yet", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    MemoryFolder folder;
    ASSERT_FALSE(folder.path().empty()) << "no folder in " << kMemoryFileSystem;
    ASSERT_NE(device_of(folder.path()), device_of(fs::current_path()))
        << kMemoryFileSystem << " is on the working folder's file system";
    const fs::path target = folder.path() / "config.toml";
    if (c.target_exists) write_file("# old\n", target.c_str());
    fs::create_symlink(target, "config.toml");

    auto saved = write_config({.upper = 60.0});
    ASSERT_TRUE(saved.ok()) << display(saved.error());
    EXPECT_TRUE(fs::is_symlink("config.toml"));
    EXPECT_EQ(read_file(target.c_str()), config_text({.upper = 60.0}));
    EXPECT_EQ(entries_of(folder.path()), std::vector<std::string>{"config.toml"})
        << "no temporary file is left";
    EXPECT_EQ(entries(), std::vector<std::string>{"config.toml"});
    fs::remove("config.toml");
  }
}

}  // namespace
}  // namespace velmora
