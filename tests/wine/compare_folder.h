// The folder in which the Linux build and the Windows build (under Wine)
// are given the same runs, one after the other: an 8.3 name in capitals
// under /tmp, so that its DOS path (C:\TMP\WD...) reads the same on both
// systems, laid out afresh before each run and read back afterwards.
#ifndef TESTS_WINE_COMPARE_FOLDER_H_
#define TESTS_WINE_COMPARE_FOLDER_H_

#include <filesystem>
#include <map>
#include <string>

namespace wine_tests {

class Folder {
 public:
  Folder();
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder();
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  [[nodiscard]] std::string dos_path() const { return "C:\\TMP\\" + name_; }
  [[nodiscard]] const std::string& name() const { return name_; }

  // Empties the folder and lays out the files ("SUB/" a directory).
  void lay_out(const std::map<std::string, std::string>& files) const;

  // Every entry below the folder: a directory as "name/", a file with its
  // bytes. TXTSWAP's copy is named in capitals whatever its case: the Linux
  // build's interpreter makes it under its DOS name, cmd.exe as the command
  // writes it.
  [[nodiscard]] std::map<std::string, std::string> contents() const;

 private:
  std::string name_;
  std::filesystem::path path_;
};

// "@DIR@" in a text stands for the folder's DOS path, "@NAME@" for its own
// name.
std::string filled(std::string text, const Folder& folder);

}  // namespace wine_tests

#endif  // TESTS_WINE_COMPARE_FOLDER_H_
