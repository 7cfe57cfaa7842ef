/*
 * Checks the table that pairs full CSS property names with their aliases, and the two maps looked
 * up by name: one turns a full name or an alias into the full name, the other turns a full name
 * into its alias. The first test walks the table and holds both maps against it, so a bad row
 * shows up there. The others pin single lookups, names that must miss, and that threads asking at
 * once get the same map.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>

#include "core/spell/property_names.hpp"

namespace quorvane {
namespace {

// The table's rows are all filled (a short initializer would leave empty rows at the end),
// sorted by full name with q-anim last, and no name is given twice; both maps hold every row.
TEST(PropertyNamesTest, TableInvariants) {
  EXPECT_EQ(PROPERTY_ABBREVIATIONS.back().full_name, "q-anim");
  EXPECT_EQ(PROPERTY_ABBREVIATIONS.front().full_name, "accent-color");
  // The bound leaves the last row out: q-anim sorts before names such as zoom, so comparing it
  // with the row above it would fail.
  for (std::size_t i = 1; i + 1 < PROPERTY_ABBREVIATIONS.size(); ++i) {
    EXPECT_LT(PROPERTY_ABBREVIATIONS[i - 1].full_name, PROPERTY_ABBREVIATIONS[i].full_name) << i;
  }

  std::set<std::string_view> full, aliases, all;
  std::set<std::string_view> self_paired;
  for (const auto& row : PROPERTY_ABBREVIATIONS) {
    EXPECT_TRUE(full.insert(row.full_name).second) << row.full_name;
    EXPECT_TRUE(aliases.insert(row.alias).second) << row.alias;
    all.insert(row.full_name);
    all.insert(row.alias);
    // A row whose alias is its own name adds one string to the combined set, not two. With the 22
    // such names listed below, that set ends at twice the row count less 22.
    if (row.full_name == row.alias) self_paired.insert(row.full_name);
    EXPECT_FALSE(row.alias.empty()) << row.full_name;
    EXPECT_LE(row.full_name.size(), 29u);
    EXPECT_LE(row.alias.size(), 14u);
  }
  const std::set<std::string_view> expected_self = {
      "all",  "box-flex", "box-orient", "box-pack", "caret",   "clip",  "flex",    "flex-flow",
      "font", "font-smooth", "gap",     "grid",     "ime-mode", "inset", "mask",   "mask-clip",
      "order", "overlay",  "page",      "widows",   "zoom",    "q-anim"};
  EXPECT_EQ(self_paired, expected_self);
  for (const auto& row : PROPERTY_ABBREVIATIONS) {
    if (row.alias != row.full_name) {
      EXPECT_EQ(full.count(row.alias), 0u) << row.alias << " is another row's name";
    }
  }

  // Every full name and alias finds its row, and nothing else is in the maps.
  const PropertyMap& shorten = shorten_map();
  for (const auto& row : PROPERTY_ABBREVIATIONS) {
    SCOPED_TRACE(std::string(row.full_name));
    EXPECT_EQ(lookup_property_name(row.full_name), row.full_name);
    EXPECT_EQ(lookup_property_name(row.alias), row.full_name);
    ASSERT_TRUE(shorten.contains(row.full_name));
    EXPECT_EQ(shorten.at(row.full_name), row.alias);
  }
  // The lookups above found each expected key, so equal sizes leave no room for a stray one.
  EXPECT_EQ(property_name_map().size(), all.size());
  EXPECT_EQ(shorten.size(), PROPERTY_ABBREVIATIONS.size());
}

// Lookup is an exact match: another case, a leading space, a custom property or an empty name
// gives nullopt, not the nearest row.
TEST(PropertyNamesTest, Lookups) {
  struct Case {
    std::string name;
    std::optional<std::string_view> full;
  };
  const std::vector<Case> cases = {
      {"bg", "background"},
      {"background", "background"},
      {"bg-c", "background-color"},
      {"all", "all"},
      {"q-anim", "q-anim"},
      {"c", "color"},
      {"h", "height"},
      {"w", "width"},
      {"z", "z-index"},
      {"q", "quotes"},
      {"pb", "padding-bottom"},
      {"Background", std::nullopt},
      {"BG", std::nullopt},
      {" bg", std::nullopt},
      {"--brand", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lookup_property_name(c.name), c.full);
  }
}

TEST(PropertyNamesTest, ShortenMapHoldsFullNamesOnly) {
  const PropertyMap& map = shorten_map();
  EXPECT_EQ(map.at("background-color"), "bg-c");
  EXPECT_EQ(map.at("all"), "all");
  EXPECT_EQ(map.count("bg-c"), 0u);
  EXPECT_EQ(map.count("--brand"), 0u);
}

TEST(PropertyNamesTest, ConcurrentFirstUseSeesOneCompleteMap) {
  std::vector<std::thread> threads;
  // Sized up front, so that each thread writes its own element and no growth moves the storage
  // under another thread.
  std::vector<const PropertyMap*> seen(8);
  for (int i = 0; i < 8; ++i) {
    // The index is taken by value, because the loop goes on changing it while the thread runs.
    threads.emplace_back([&, i] {
      seen[i] = &property_name_map();
      EXPECT_EQ(lookup_property_name("bd-b-l-rad"), "border-bottom-left-radius");
    });
  }
  // Joining first makes the threads' writes visible to the comparison below.
  for (auto& t : threads) t.join();
  for (const auto* map : seen) EXPECT_EQ(map, seen[0]);
}

}  // namespace
}  // namespace quorvane
