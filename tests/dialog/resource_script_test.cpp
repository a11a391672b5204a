// The dialog template against the catalogue: the map boxes of the resource
// script carry the catalogue's labels, in the catalogue's order, one box each.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "app/resource.h"
#include "gamedata/catalogue.h"
#include "tests/support/byte_files.h"

namespace tolvenek {
namespace {

TEST(ResourceScript, MapBoxesCarryTheCatalogueLabels) {
  const std::string script = ReadBytes(TOLVENEK_RESOURCE_SCRIPT);
  ASSERT_NE(script, "<missing>");
  // CONTROL "label", id, ... with a numeric id; "" stands for '"' in a label.
  const std::regex control(R"re(CONTROL\s+"((?:[^"]|"")*)"\s*,\s*(\d+)\s*,)re");
  std::map<int, std::vector<std::string>> labels_by_id;
  for (auto it = std::sregex_iterator(script.begin(), script.end(), control);
       it != std::sregex_iterator(); ++it) {
    const int id = std::stoi((*it)[2]);
    if (id >= kFirstMapBoxId && id <= kLastMapBoxId) {
      labels_by_id[id].push_back(std::regex_replace((*it)[1].str(), std::regex("\"\""), "\""));
    }
  }
  ASSERT_EQ(labels_by_id.size(), BuiltinCatalogue().size());
  for (int i = 0; i < kBuiltinMapCount; ++i) {
    SCOPED_TRACE("box " + std::to_string(kFirstMapBoxId + i));
    const std::vector<std::string>& labels = labels_by_id[kFirstMapBoxId + i];
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0], BuiltinCatalogue()[size_t(i)].label);
  }
}

}  // namespace
}  // namespace tolvenek
