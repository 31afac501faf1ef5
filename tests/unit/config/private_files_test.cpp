#include "config/private_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "mtproto/error.h"
#include "support/temp_dir.h"

namespace config {
namespace {

mode_t mode_of(const std::filesystem::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

std::string read_all(const std::filesystem::path& path) {
  std::ostringstream out;
  out << std::ifstream(path).rdbuf();
  return out.str();
}

template <typename Operation>
std::string error_of(Operation operation) {
  try {
    operation();
  } catch (const mtproto::Error& error) {
    return error.joined();
  }
  return "succeeded";
}

// Runs the test body under a given umask, so created modes are predictable.
class Umask {
 public:
  explicit Umask(mode_t mask) : saved_(::umask(mask)) {}
  ~Umask() { ::umask(saved_); }

 private:
  mode_t saved_;
};

class PrivateFiles : public ::testing::Test {
 protected:
  test_support::TempDir dir_;
};

TEST_F(PrivateFiles, CreatesMissingFileWithMode0600) {
  const Umask umask(0);
  const auto path = dir_ / "telegram.session";
  os::UniqueFd file = open_private_file(path, FileCreation::OpenOrCreate);
  EXPECT_TRUE(file.valid());
  EXPECT_EQ(mode_of(path), 0600);
  EXPECT_NE(::fcntl(file.get(), F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_EQ(::write(file.get(), "x", 1), 1);  // opened for writing
}

TEST_F(PrivateFiles, ExistingFileKeepsItsContentsAndBecomesPrivate) {
  const auto path = dir_ / "session.lock";
  std::ofstream(path) << "contents";
  ::chmod(path.c_str(), 0644);
  os::UniqueFd file = open_private_file(path, FileCreation::OpenOrCreate);
  EXPECT_EQ(mode_of(path), 0600);
  EXPECT_EQ(read_all(path), "contents");
  char first = 0;
  EXPECT_EQ(::read(file.get(), &first, 1), 1);  // opened for reading, at the start
  EXPECT_EQ(first, 'c');
}

TEST_F(PrivateFiles, CreateNewRefusesAnExistingFile) {
  const auto path = dir_ / "login.svg";
  std::ofstream(path) << "old";
  EXPECT_EQ(error_of([&] { open_private_file(path, FileCreation::CreateNew); }),
            "Cannot open private file " + path.string() + ": File exists");
  EXPECT_EQ(read_all(path), "old");
  EXPECT_TRUE(open_private_file(dir_ / "new.svg", FileCreation::CreateNew).valid());
}

TEST_F(PrivateFiles, FileOfTheWrongKindIsRefused) {
  const auto target = dir_ / "target";
  std::ofstream(target) << "keep";
  ::chmod(target.c_str(), 0644);
  std::filesystem::create_symlink(target, dir_ / "link");
  std::filesystem::create_symlink(dir_ / "missing", dir_ / "dangling");
  std::filesystem::create_directory(dir_ / "directory");
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  for (const char* name : {"link", "dangling", "directory", "fifo"}) {
    for (const FileCreation creation : {FileCreation::OpenOrCreate, FileCreation::CreateNew}) {
      SCOPED_TRACE(name);
      const auto path = dir_ / name;
      EXPECT_EQ(error_of([&] { open_private_file(path, creation); }),
                "State file must be a regular file: " + path.string());
    }
  }
  EXPECT_EQ(mode_of(target), 0644);  // the link's target is untouched
  EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));
}

TEST_F(PrivateFiles, OpenFailureCarriesTheSystemError) {
  const auto path = dir_ / "no-such-dir" / "file";
  EXPECT_EQ(error_of([&] { open_private_file(path, FileCreation::OpenOrCreate); }),
            "Cannot open private file " + path.string() + ": No such file or directory");
}

TEST_F(PrivateFiles, PathsThatAreNotTextAreShownWithReplacementCharacters) {
  const std::filesystem::path path = dir_.path() / "bad\xff";
  std::filesystem::create_directory(path);
  EXPECT_EQ(error_of([&] { open_private_file(path, FileCreation::OpenOrCreate); }),
            "State file must be a regular file: " + dir_.path().string() + "/bad\xEF\xBF\xBD");
}

TEST_F(PrivateFiles, DirectoryIsCreatedWithParentsAndMode0700) {
  const Umask umask(022);
  const auto path = dir_ / "a" / "b" / "vintorak";
  ensure_private_dir(path);
  EXPECT_EQ(mode_of(path), 0700);
  EXPECT_EQ(mode_of(dir_ / "a"), 0755);  // parents keep the umask's mode
  EXPECT_EQ(mode_of(dir_ / "a" / "b"), 0755);
  ensure_private_dir(path);  // again: nothing to do
  EXPECT_EQ(mode_of(path), 0700);
}

TEST_F(PrivateFiles, NewDirectoryUnderAnOpenUmaskIsStillOurs) {
  const Umask umask(0);
  const auto path = dir_ / "media";
  ensure_private_dir(path);
  EXPECT_EQ(mode_of(path), 0700);
}

TEST_F(PrivateFiles, ExistingOwnDirectoryIsTightened) {
  const auto path = dir_ / "data";
  std::filesystem::create_directory(path);
  for (const mode_t mode : {0755, 0750, 0700, 0500}) {
    SCOPED_TRACE(mode);
    ::chmod(path.c_str(), mode);
    ensure_private_dir(path);
    EXPECT_EQ(mode_of(path), 0700);
  }
}

// A data directory used before holds session.lock, which is never removed; a directory that
// holds other things (the working directory given as `--data-dir .`) is used as it is.
TEST_F(PrivateFiles, ExistingDirectoryIsTightenedOnlyWhenEmptyOrAlreadyADataDirectory) {
  const auto used = dir_ / "used";
  std::filesystem::create_directory(used);
  std::ofstream(used / "session.lock").close();
  std::filesystem::create_directory(used / "media");
  ::chmod(used.c_str(), 0755);
  ensure_private_dir(used);
  EXPECT_EQ(mode_of(used), 0700);

  const auto project = dir_ / "project";
  std::filesystem::create_directory(project);
  std::ofstream(project / "notes.txt") << "mine";
  for (const mode_t mode : {0755, 0750, 0711}) {
    SCOPED_TRACE(mode);
    ::chmod(project.c_str(), mode);
    ensure_private_dir(project);
    EXPECT_EQ(mode_of(project), mode);
  }
}

TEST_F(PrivateFiles, SharedDirectoryIsRefusedAndLeftAlone) {
  struct Case {
    mode_t mode;
    std::string message;
  };
  const Case cases[] = {
      {01777, "State directory must not be a shared sticky directory: "},
      {01755, "State directory must not be a shared sticky directory: "},
      {02775, "State directory must not be a shared setgid directory: "},
      {02700, "State directory must not be a shared setgid directory: "},
      {0777, "State directory must not be writable by other users: "},
      {0703, "State directory must not be writable by other users: "},
      {0770, "State directory must not be writable by its group: "},
      {0730, "State directory must not be writable by its group: "},
  };
  const auto path = dir_ / "shared";
  std::filesystem::create_directory(path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    EXPECT_EQ(error_of([&] { ensure_private_dir(path); }), c.message + path.string());
    EXPECT_EQ(mode_of(path), c.mode);
  }
}

TEST_F(PrivateFiles, DirectoryOfAnotherUserIsRefusedAndLeftAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a directory away needs root";
  const auto path = dir_ / "theirs";
  std::filesystem::create_directory(path);
  ::chmod(path.c_str(), 0755);
  // In a user namespace the other user may not exist.
  if (::chown(path.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "cannot give the directory away";
  EXPECT_EQ(error_of([&] { ensure_private_dir(path); }),
            "State directory must belong to the current user: " + path.string());
  EXPECT_EQ(mode_of(path), 0755);
}

TEST_F(PrivateFiles, DirectoryOfTheWrongKindIsRefused) {
  const auto target = dir_ / "real";
  std::filesystem::create_directory(target);
  ::chmod(target.c_str(), 0755);
  std::filesystem::create_symlink(target, dir_ / "link");
  std::ofstream(dir_ / "file") << "x";
  // However the last component is written, a link there is refused before anything is made.
  for (const char* name : {"link", "link/", "link//", "link/.", "link/./", "file", "file/"}) {
    SCOPED_TRACE(name);
    const std::filesystem::path path = dir_.path().string() + "/" + name;
    EXPECT_EQ(error_of([&] { ensure_private_dir(path); }),
              "State directory must be a real directory: " + path.string());
  }
  EXPECT_EQ(mode_of(target), 0755);
  EXPECT_TRUE(std::filesystem::is_empty(target));
}

// SQLite opens the session without following any link on its path, so the directory is handed
// back as its real location: links among the parents are resolved, the last one never is.
TEST_F(PrivateFiles, LinksAmongTheParentsAreResolved) {
  const auto real = std::filesystem::canonical(dir_.path()) / "real";
  std::filesystem::create_directory(real);
  std::filesystem::create_symlink(real, dir_ / "up");
  struct Case {
    std::string given;
    std::filesystem::path made;
  };
  const Case cases[] = {
      {"up/data", real / "data"},
      {"up/./deeper//data/", real / "deeper" / "data"},
      {"up/gone/../other", real / "other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(ensure_private_dir(dir_.path().string() + "/" + c.given), c.made);
    EXPECT_EQ(mode_of(c.made), 0700);
  }
  EXPECT_FALSE(std::filesystem::exists(real / "gone"));
  ::chmod(real.c_str(), 0755);
  EXPECT_EQ(ensure_private_dir(dir_.path().string() + "/up/data/.."), real);
  EXPECT_EQ(mode_of(real), 0755);  // it holds other things
}

TEST_F(PrivateFiles, CreationFailureCarriesTheSystemError) {
  std::ofstream(dir_ / "file") << "x";
  const auto path = dir_ / "file" / "sub" / "dir";
  EXPECT_EQ(error_of([&] { ensure_private_dir(path); }),
            "Cannot create directory " + path.string() + ": Not a directory");
}

}  // namespace
}  // namespace config
