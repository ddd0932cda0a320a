#include "platform/file_names.h"

#include <gtest/gtest.h>

namespace rs {
namespace {

// Report names and configured paths come with either separator; the parts are the same.
TEST(FileNames, PartsOfPathsWithEitherSeparator) {
  struct Case {
    const char* path;
    const char* name;
    const char* folder;
    const char* stem;
  } cases[] = {
      {"reports/Sales.2021.fr3", "Sales.2021.fr3", "reports/", "Sales.2021"},
      {"Sales\\2020\\a b.fr3", "a b.fr3", "Sales\\2020\\", "a b"},
      {"mixed\\folder/report.fr3", "report.fr3", "mixed\\folder/", "report"},
      {"report", "report", "", "report"},
      {"/srv/site/.hidden", ".hidden", "/srv/site/", ".hidden"},  // a leading dot is no extension
      {"folder/", "", "folder/", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FileNamePart(c.path), c.name);
    EXPECT_EQ(FolderPart(c.path), c.folder);
    EXPECT_EQ(FileStem(c.path), c.stem);
  }
  EXPECT_EQ(Slashes("\\sid\\index.files/1.html"), "/sid/index.files/1.html");
}

// Paths of the local file system (the command line's, the log files'): "\" is part of a name.
TEST(FileNames, LocalFolderSeparatesAtSlashesOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"out/report.fr3", "out/"},  {"/srv/a b/x.log", "/srv/a b/"}, {"a\\b.fr3", ""},
      {"logs/a\\b.log", "logs/"}, {"report.fr3", ""},              {"/x", "/"},
  };
  for (const auto& [path, folder] : cases) EXPECT_EQ(LocalFolderPart(path), folder) << path;
}

TEST(FileNames, ChangeFileExtReplacesOrAppends) {
  EXPECT_EQ(ChangeFileExt("out/report.jpg", ".1.jpg"), "out/report.1.jpg");
  EXPECT_EQ(ChangeFileExt("out/report", ".tif"), "out/report.tif");
  EXPECT_EQ(ChangeFileExt("out.d/report", ".gif"), "out.d/report.gif");  // the folder's dot stays
  EXPECT_EQ(ChangeFileExt("a.b.c", ".x"), "a.b.x");
  EXPECT_EQ(ChangeFileExt("index.html", "."), "index.");
}

}  // namespace
}  // namespace rs
