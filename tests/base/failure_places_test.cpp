// The places of the runtime error report as the manual page lists them (DIAGNOSTICS), against the
// program's own list and against the places the source raises; and every place the documents
// name, the README's and doc/'s included.
#include "base/failure_places.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "board/bulletin_table.h"
#include "board/configuration.h"
#include "board/menu_files.h"
#include "support/source_documents.h"

namespace kesmor::testing {
namespace {

// Holds three accounts of the failure places against each other: the table kFailurePlaces, the
// documents, and the calls in the source that raise them. Places are reduced to 32-bit keys
// gathered in std::set, so that a comparison is a set difference or a lookup. The documents and
// the source are read as plain text with regular expressions, which makes their spelling and
// layout part of what the tests demand. The last test works on built menus instead and compares
// their length with the runs the table gives them.
const std::filesystem::path kSource = KESMOR_SOURCE_DIR;

// The text takes nine characters and a NUL, so 16 bytes suffice; 0x01300200 becomes "0130:0200",
// the form the runtime error report uses.
std::string Hex(uint32_t place) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", place >> 16, place & 0xFFFF);
  return text;
}

// The part is widened before the shift, since a uint16_t would be promoted to int and a high part
// could reach its sign bit. Key(0x0130, 0x0200) is 0x01300200.
uint32_t Key(uint16_t part, uint16_t step) { return (uint32_t{part} << 16) | step; }

// Every place of the table, each line of a run apart.
std::set<uint32_t> ListedPlaces() {
  std::set<uint32_t> places;
  for (const ListedPlace& listed : kFailurePlaces) {
    // With lines at 0 the entry is a single place and the loop below does not run. A run gives
    // step|1 up to step|lines and leaves out the bare step: step 0x0300 with 5 lines gives 0301 to
    // 0305.
    if (listed.lines == 0) places.insert(Key(listed.part, listed.step));
    for (int n = 1; n <= listed.lines; ++n) {
      places.insert(Key(listed.part, static_cast<uint16_t>(listed.step | n)));
    }
  }
  return places;
}

// The second halves a text names, "0100" or "0301 to 0305", each of a run apart.
void AddSteps(uint16_t part, const std::string& text, std::set<uint32_t>& places) {
  // Group 2 is matched just for a range. The word boundaries keep longer words out, but a plain
  // four-digit number in the text counts as a step too, so the manual's entries must not hold one.
  static const std::regex kStep(R"(\b([0-9A-F]{4})(?: to ([0-9A-F]{4}))?\b)");
  for (std::sregex_iterator it(text.begin(), text.end(), kStep), end; it != end; ++it) {
    const auto first = static_cast<uint16_t>(std::stoul((*it)[1].str(), nullptr, 16));
    const auto last =
        (*it)[2].matched ? static_cast<uint16_t>(std::stoul((*it)[2].str(), nullptr, 16)) : first;
    // The counter is wider than a step so that a range ending at FFFF terminates; a uint16_t would
    // wrap to 0 and stay below the bound.
    for (uint32_t step = first; step <= last; ++step) {
      places.insert(Key(part, static_cast<uint16_t>(step)));
    }
  }
}

// The manual page's list of places in DIAGNOSTICS: ".TP", ".B 0120", then the text up to the next
// entry.
std::set<uint32_t> ManualPlaces() {
  std::set<uint32_t> places;
  bool in_list = false;
  // An int, so that -1 can stand outside the values a 16-bit part can take.
  int part = -1;  // none yet
  static const std::regex kPart(R"(^\.B ([0-9A-F]{4})$)");
  for (const std::string& line : ManualSection(SourceFile("doc/kesmor.1"), "DIAGNOSTICS")) {
    // This sentence of the manual page is the marker of the list. If it is reworded, the set stays
    // empty and the test reports every listed place as lacking.
    if (line.starts_with("These are all the places there are")) {
      in_list = true;
      continue;
    }
    if (!in_list) continue;
    std::smatch match;
    if (line.starts_with(".PP") || line.starts_with(".SS")) break;
    if (line.starts_with(".TP")) {
      // A new entry forgets the part, so that the next .B line is taken as a tag and not as text
      // of the entry before.
      part = -1;
    } else if (part < 0 && std::regex_match(line, match, kPart)) {
      part = static_cast<int>(std::stoul(match[1].str(), nullptr, 16));
    } else if (part >= 0) {
      // Text is read line by line, so a range such as "0301 to 0305" has to stand on one line of
      // the manual source; split in two it would count as its two ends.
      AddSteps(static_cast<uint16_t>(part), line, places);
    }
  }
  return places;
}

std::string Describe(const std::set<uint32_t>& places) {
  std::string text;
  for (uint32_t place : places) text += " " + Hex(place);
  return text;
}

// The difference has a direction, which is why the manual page test asks for it both ways round.
std::set<uint32_t> Minus(const std::set<uint32_t>& a, const std::set<uint32_t>& b) {
  std::set<uint32_t> left;
  for (uint32_t place : a) {
    if (!b.contains(place)) left.insert(place);
  }
  return left;
}

TEST(FailurePlacesTest, TheManualPageListsEveryPlaceOfTheProgramAndNoOther) {
  const std::set<uint32_t> listed = ListedPlaces();
  // Two empty sets would compare equal, so a floor on the table's size keeps the comparison from
  // passing on nothing.
  ASSERT_GT(listed.size(), 50u);
  const std::set<uint32_t> manual = ManualPlaces();
  EXPECT_EQ(Minus(listed, manual), std::set<uint32_t>{})
      << "places the manual page lacks:" << Describe(Minus(listed, manual));
  EXPECT_EQ(Minus(manual, listed), std::set<uint32_t>{})
      << "places the manual page lists that the program never raises:"
      << Describe(Minus(manual, listed));
}

TEST(FailurePlacesTest, EveryWholePlaceTheDocumentsMentionIsListed) {
  const std::set<uint32_t> listed = ListedPlaces();
  static const std::regex kWhole(R"(\b([0-9A-F]{4}):([0-9A-F]{4})\b)");
  std::vector<std::filesystem::path> documents = {"README.md", "doc/kesmor.1"};
  for (const auto& entry : std::filesystem::directory_iterator(kSource / "doc")) {
    // The iterator yields paths under kSource, while SourceFile is given paths relative to the
    // source root, as in the two fixed entries; the relative path is therefore put together again.
    if (entry.path().extension() == ".md") documents.push_back("doc" / entry.path().filename());
  }
  ASSERT_GT(documents.size(), 2u) << "no doc/*.md";
  for (const std::filesystem::path& document : documents) {
    const std::string text = SourceFile(document);
    for (std::sregex_iterator it(text.begin(), text.end(), kWhole), end; it != end; ++it) {
      const uint32_t place = Key(static_cast<uint16_t>(std::stoul((*it)[1].str(), nullptr, 16)),
                                 static_cast<uint16_t>(std::stoul((*it)[2].str(), nullptr, 16)));
      EXPECT_TRUE(listed.contains(place)) << document << " names " << Hex(place);
    }
  }
}

// The part:: and step:: constants by name, read from the header that defines them.
std::map<std::string, uint16_t> Constants(const std::string& header, const std::string& space) {
  // The search is confined to one namespace body, so a name found in both part and step keeps its
  // own value in each map. If the opening line is not found, begin is npos and substr throws
  // std::out_of_range.
  const std::size_t begin = header.find("namespace " + space + " {");
  const std::size_t end = header.find("}  // namespace " + space, begin);
  const std::string body = header.substr(begin, end - begin);
  static const std::regex kConstant(R"(inline constexpr uint16_t (k\w+) = 0x([0-9A-Fa-f]+);)");
  std::map<std::string, uint16_t> constants;
  for (std::sregex_iterator it(body.begin(), body.end(), kConstant), stop; it != stop; ++it) {
    constants[(*it)[1].str()] = static_cast<uint16_t>(std::stoul((*it)[2].str(), nullptr, 16));
  }
  return constants;
}

// Place(...), PlaceSeries(...) and UnitStep{...} as the source spells them, evaluated: every entry
// of the table is raised somewhere, in a form a reader of the source can find.
TEST(FailurePlacesTest, EveryListedPlaceIsRaisedSomewhere) {
  const std::string header = SourceFile("src/base/failure_places.h");
  const std::map<std::string, uint16_t> parts = Constants(header, "part");
  const std::map<std::string, uint16_t> steps = Constants(header, "step");
  ASSERT_FALSE(parts.empty());
  ASSERT_FALSE(steps.empty());

  // Group 2 is the part, 3 the step and 4 an optional number or-ed to the step. The \s* pieces let
  // a call run over several lines; a call that passes variables instead of constants does not
  // match.
  static const std::regex kRaise(
      R"(\b(Place|PlaceSeries)\(\s*part::(k\w+),\s*step::(k\w+)(?:\s*\|\s*(0x[0-9A-Fa-f]+|\d+))?\s*\))");
  std::set<uint32_t> raised;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kSource / "src")) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".cpp" && extension != ".h") continue;
    if (entry.path().filename() == "failure_places.h") continue;
    const std::string text = ReadBytes(entry.path());
    for (std::sregex_iterator it(text.begin(), text.end(), kRaise), end; it != end; ++it) {
      const std::smatch& raise = *it;
      ASSERT_TRUE(parts.contains(raise[2].str())) << entry.path() << ": " << raise[0];
      ASSERT_TRUE(steps.contains(raise[3].str())) << entry.path() << ": " << raise[0];
      // Base 0 lets stoul take both spellings the pattern admits, 0x0A as well as 10.
      const uint16_t low =
          raise[4].matched ? static_cast<uint16_t>(std::stoul(raise[4].str(), nullptr, 0)) : 0;
      raised.insert(Key(parts.at(raise[2].str()), steps.at(raise[3].str()) | low));
    }
  }
  // A step of the playback both parts share names its place in each.
  static const std::regex kUnitStep(
      R"(\bUnitStep(?:\s+\w+)?\s*[{(]\s*step::(k\w+)(?:\s*\|\s*(0x[0-9A-Fa-f]+|\d+))?\s*[})])");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kSource / "src")) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".cpp" && extension != ".h") continue;
    const std::string text = ReadBytes(entry.path());
    for (std::sregex_iterator it(text.begin(), text.end(), kUnitStep), end; it != end; ++it) {
      const std::smatch& raise = *it;
      ASSERT_TRUE(steps.contains(raise[1].str())) << entry.path() << ": " << raise[0];
      const uint16_t low =
          raise[2].matched ? static_cast<uint16_t>(std::stoul(raise[2].str(), nullptr, 0)) : 0;
      const auto step = static_cast<uint16_t>(steps.at(raise[1].str()) | low);
      // One UnitStep counts for two places, so a step raised this way satisfies the table's
      // entries under both parts.
      raised.insert(Key(part::kJournal, step));
      raised.insert(Key(part::kRecovery, step));
    }
  }
  for (const ListedPlace& listed : kFailurePlaces) {
    // The bare step is looked up, not each line of a run: a PlaceSeries call matches without a
    // number, so it enters the set as its bare step too.
    EXPECT_TRUE(raised.contains(Key(listed.part, listed.step)))
        << Hex(Key(listed.part, listed.step)) << " (" << listed.text
        << ") is listed but raised nowhere; write it Place(part::kName, step::kName | n)";
  }
}

// The runs of menu lines are as long as the menus.
TEST(FailurePlacesTest, TheMenuLineRunsAreAsLongAsTheMenus) {
  BulletinTable table;
  // Framing must not alter the number of plain menu lines, because both forms share one run of
  // places.
  for (bool framed : {false, true}) {
    Configuration config;
    config.framed_menu = framed;
    EXPECT_EQ(PlainMenuLines(config, table).size(),
              static_cast<std::size_t>(PlaceSeries(part::kPlainMenu, step::kWrite).lines()));
  }
  EXPECT_EQ(AnsiMenuLines(Configuration{}, table).size(),
            static_cast<std::size_t>(PlaceSeries(part::kAnsiMenu, step::kWrite).lines()));
}

}  // namespace
}  // namespace kesmor::testing
