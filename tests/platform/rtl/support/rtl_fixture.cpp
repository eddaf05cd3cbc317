#include "tests/platform/rtl/support/rtl_fixture.h"

#include <stdlib.h>

#include <filesystem>

#include "platform/rtl/files.h"

namespace rtl_test {

TempFolder::TempFolder(const std::string& prefix) {
  std::string tmpl = rtl::StringToUtf8(rtl::GetTempPath()) + prefix + "_XXXXXX";
  if (!mkdtemp(tmpl.data())) ADD_FAILURE() << "cannot create " << tmpl;
  path_ = tmpl;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

}  // namespace rtl_test
