// The manual page as the reference: every subcommand and option --help names has its place in it,
// and "What check finds" lists every kind of finding check reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/source_documents.h"
#include "support/subcommand_run.h"

namespace kesmor::testing {
namespace {

// The options every subcommand takes or most do; the manual tells them once, for all.
const std::set<std::string> kShared = {"-C", "--help", "--menus", "--wait"};

std::string Help(const std::vector<std::string>& arguments) {
  const SubcommandEnd end = RunSubcommand(KESMOR_BINARY, KESMOR_SOURCE_DIR, arguments);
  EXPECT_EQ(end.status, 0) << end.errors;
  return end.out;
}

// The subcommands of `kesmor --help`: the lines "  NAME ..." of its list.
std::vector<std::string> HelpSubcommands() {
  std::istringstream help(Help({"--help"}));
  std::vector<std::string> names;
  static const std::regex kEntry(R"(^  ([a-z]+)\b.*)");
  for (std::string line; std::getline(help, line);) {
    std::smatch entry;
    if (std::regex_match(line, entry, kEntry)) names.push_back(entry[1].str());
  }
  return names;
}

// The options of `kesmor NAME --help`: the lines "  --OPTION ..." under "Options:".
std::vector<std::string> HelpOptions(const std::string& name) {
  std::istringstream help(Help({name, "--help"}));
  std::vector<std::string> options;
  static const std::regex kOption(R"(^  (-[-A-Za-z]+)\b.*)");
  bool listed = false;
  for (std::string line; std::getline(help, line);) {
    listed = listed || line == "Options:";
    std::smatch option;
    if (listed && std::regex_match(line, option, kOption)) options.push_back(option[1].str());
  }
  return options;
}

// Roff's words, its escapes and quotes taken away: `.BI "swap " "a b" "\fR, \fPmove "` gives
// "BI swap a b move".
std::string Plain(std::string roff) {
  roff = std::regex_replace(roff, std::regex(R"(\\f[A-Z])"), "");
  roff = std::regex_replace(roff, std::regex(R"(\\-)"), "-");
  roff = std::regex_replace(roff, std::regex(R"([".,\[\]|])"), " ");
  return roff;
}

// The entries of SUBCOMMANDS by the subcommands their tags name: each entry's text, tag and all,
// as roff source.
std::map<std::string, std::string> ManualEntries() {
  std::map<std::string, std::string> entries;
  const std::vector<std::string> section = ManualSection(SourceFile("doc/kesmor.1"), "SUBCOMMANDS");
  std::vector<std::string> tagged;  // the subcommands of the entry being read
  for (std::size_t i = 0; i < section.size(); ++i) {
    const std::string& line = section[i];
    if (line.starts_with(".TP") || line.starts_with(".PP") || line.starts_with(".SS")) {
      tagged.clear();
      if (line.starts_with(".TP") && i + 1 < section.size()) {
        std::istringstream tag(Plain(section[i + 1].substr(section[i + 1].find(' ') + 1)));
        for (std::string word; tag >> word;) tagged.push_back(word);
      }
      continue;
    }
    for (const std::string& name : tagged) entries[name] += line + "\n";
  }
  return entries;
}

TEST(ManualReferenceTest, EverySubcommandAndOptionOfTheHelpHasItsPlaceInTheManual) {
  const std::vector<std::string> names = HelpSubcommands();
  ASSERT_GE(names.size(), 14u);
  const std::map<std::string, std::string> entries = ManualEntries();
  const std::string page = SourceFile("doc/kesmor.1");
  const std::string reference = Plain(page);
  for (const std::string& name : names) {
    ASSERT_TRUE(entries.contains(name)) << "SUBCOMMANDS has no entry for " << name;
    const std::string entry = Plain(entries.at(name));
    for (const std::string& option : HelpOptions(name)) {
      if (kShared.contains(option)) {
        EXPECT_NE(reference.find(" " + option), std::string::npos)
            << "the manual never names " << option;
      } else {
        EXPECT_NE(entry.find(" " + option), std::string::npos)
            << "the manual's entry for " << name << " lacks " << option << ":\n"
            << entries.at(name);
      }
    }
  }
  EXPECT_FALSE(HelpOptions("revise").empty());
}

// The kinds `check` reports, as its source gives them: Report("kind", ...).
std::set<std::string> SourceKinds() {
  std::set<std::string> kinds;
  static const std::regex kReport(R"(\bReport\(\s*"([a-z][a-z-]*)\")");
  const std::filesystem::path source = std::filesystem::path(KESMOR_SOURCE_DIR) / "src";
  for (const auto& file : std::filesystem::recursive_directory_iterator(source)) {
    if (file.path().extension() != ".cpp") continue;
    const std::string text = ReadBytes(file.path());
    for (std::sregex_iterator it(text.begin(), text.end(), kReport), end; it != end; ++it) {
      kinds.insert((*it)[1].str());
    }
  }
  return kinds;
}

// The kinds the manual's "What check finds" gives: the tags of its entries.
std::set<std::string> ManualKinds() {
  const std::vector<std::string> section = ManualSection(SourceFile("doc/kesmor.1"), "SUBCOMMANDS");
  std::set<std::string> kinds;
  bool inside = false;
  for (std::size_t i = 0; i + 1 < section.size(); ++i) {
    if (section[i].starts_with(".SS")) inside = section[i] == ".SS What check finds";
    if (!inside || !section[i].starts_with(".TP")) continue;
    std::istringstream tag(Plain(section[i + 1].substr(section[i + 1].find(' ') + 1)));
    for (std::string word; tag >> word;) kinds.insert(word);
  }
  return kinds;
}

TEST(ManualReferenceTest, WhatCheckFindsListsEveryKindCheckReports) {
  const std::set<std::string> source = SourceKinds();
  ASSERT_GE(source.size(), 15u);
  EXPECT_EQ(ManualKinds(), source);
}

}  // namespace
}  // namespace kesmor::testing
