#ifndef KESMOR_TESTS_SUPPORT_SOURCE_DOCUMENTS_H_
#define KESMOR_TESTS_SUPPORT_SOURCE_DOCUMENTS_H_

// Header only: it needs the test binary's KESMOR_SOURCE_DIR.

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/demo_in_tmux.h"

namespace kesmor::testing {

// A file of the source tree as checked in ("README.md", "doc/kesmor.1").
inline std::string SourceFile(const std::filesystem::path& relative) {
  return ReadBytes(std::filesystem::path(KESMOR_SOURCE_DIR) / relative);
}

// A code block of a document. In Markdown a fenced block (its info string after the ```) or one
// indented by four spaces (no info string); in a manual page an example of EXAMPLES, .nf to .fi,
// its info string on the line before as `.\" example: INFO`.
struct DocumentBlock {
  int line = 0;                      // of its first line of text, from 1
  std::string section;               // the heading it stands under ("## From cron", "EXAMPLES")
  std::string language;              // the info string's first word ("sh", "crontab"); "" for none
  std::vector<std::string> classes;  // the info string's other words ("build", "keys", "root")
  std::string text;                  // its lines, each ended by '\n', roff's escapes undone
  std::string problem;               // what could not be read as the document's own text
  bool Is(std::string_view word) const {
    return std::find(classes.begin(), classes.end(), word) != classes.end();
  }
  std::string Where(std::string_view document) const {
    return std::string(document) + ":" + std::to_string(line) + " (" + section + ")";
  }
};

inline DocumentBlock BlockAt(int line, const std::string& section) {
  DocumentBlock block;
  block.line = line;
  block.section = section;
  return block;
}

inline std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::istringstream in{std::string(text)};
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

inline void SetInfo(DocumentBlock& block, std::string_view info) {
  std::vector<std::string> words = Words(info);
  if (words.empty()) return;
  block.language = words.front();
  block.classes.assign(words.begin() + 1, words.end());
}

// The code blocks of a Markdown text, in order.
inline std::vector<DocumentBlock> MarkdownBlocks(const std::string& markdown) {
  std::istringstream in(markdown);
  std::vector<DocumentBlock> blocks;
  std::string section;
  bool fenced = false;
  bool indented = false;
  bool after_blank = true;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (fenced) {
      if (line.starts_with("```")) {
        fenced = false;
      } else {
        blocks.back().text += line + "\n";
      }
      continue;
    }
    if (line.starts_with("```")) {
      fenced = true;
      indented = false;
      blocks.push_back(BlockAt(number + 1, section));
      SetInfo(blocks.back(), std::string_view(line).substr(3));
      continue;
    }
    if (line.starts_with("    ") && (indented || after_blank)) {
      if (!indented) blocks.push_back(BlockAt(number, section));
      indented = true;
      blocks.back().text += line.substr(4) + "\n";
      continue;
    }
    indented = false;
    after_blank = line.find_first_not_of(' ') == std::string::npos;
    if (line.starts_with("#")) section = line;
  }
  if (fenced) blocks.back().problem = "the block is never closed";
  return blocks;
}

// The lines of a manual page's section, between its .SH line and the next one.
inline std::vector<std::string> ManualSection(const std::string& page, std::string_view name) {
  std::istringstream in(page);
  std::vector<std::string> lines;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(".SH")) {
      if (inside) break;
      inside = line == ".SH " + std::string(name);
      continue;
    }
    if (inside) lines.push_back(line);
  }
  return lines;
}

// A line of an .nf block as it reads on the terminal: \- a dash, \e a backslash, \(aq and \(dq the
// quotes, \& nothing. Anything else that roff would change is a problem.
inline std::string RoffText(const std::string& line, std::string* problem) {
  if (line.starts_with(".") || line.starts_with("'")) *problem = "a roff request: " + line;
  std::string text;
  for (std::size_t at = 0; at < line.size(); ++at) {
    if (line[at] != '\\') {
      text += line[at];
      continue;
    }
    const std::string_view rest = std::string_view(line).substr(at + 1);
    if (rest.starts_with("-")) {
      text += '-';
      at += 1;
    } else if (rest.starts_with("e")) {
      text += '\\';
      at += 1;
    } else if (rest.starts_with("&")) {
      at += 1;
    } else if (rest.starts_with("(aq")) {
      text += '\'';
      at += 3;
    } else if (rest.starts_with("(dq")) {
      text += '"';
      at += 3;
    } else {
      *problem = "an escape the test does not read: " + line;
      text += line[at];
    }
  }
  return text;
}

// The examples of a manual page's EXAMPLES section, in order.
inline std::vector<DocumentBlock> ManualExamples(const std::string& page) {
  std::vector<DocumentBlock> blocks;
  const std::vector<std::string> lines = ManualSection(page, "EXAMPLES");
  // The section's first line in the page, from 1.
  const std::size_t heading = page.find("\n.SH EXAMPLES\n");
  const int first =
      heading == std::string::npos
          ? 0
          : static_cast<int>(std::count(page.begin(), page.begin() + heading + 1, '\n')) + 2;
  constexpr std::string_view kInfo = ".\\\" example:";
  bool inside = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (inside) {
      if (line == ".fi") {
        inside = false;
      } else {
        blocks.back().text += RoffText(line, &blocks.back().problem) + "\n";
      }
      continue;
    }
    if (line != ".nf") continue;
    inside = true;
    blocks.push_back(BlockAt(first + static_cast<int>(i) + 1, "EXAMPLES"));
    if (i > 0 && lines[i - 1].starts_with(kInfo)) {
      SetInfo(blocks.back(), std::string_view(lines[i - 1]).substr(kInfo.size()));
    }
  }
  if (inside) blocks.back().problem = "the example has no .fi";
  return blocks;
}

// The entries of a crontab block: each line that is neither a comment nor blank.
inline std::vector<std::string> CrontabEntries(const DocumentBlock& block) {
  std::vector<std::string> entries;
  std::istringstream in(block.text);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("#") || line.find_first_not_of(" \t") == std::string::npos) continue;
    entries.push_back(line);
  }
  return entries;
}

// The command of a crontab entry, after its five fields of schedule as cron reads them; empty when
// there is none.
inline std::string CrontabCommand(const std::string& entry) {
  std::size_t at = 0;
  for (int field = 0; field < 5 && at != std::string::npos; ++field) {
    at = entry.find_first_not_of(" \t", at);
    if (at != std::string::npos) at = entry.find_first_of(" \t", at);
  }
  if (at != std::string::npos) at = entry.find_first_not_of(" \t", at);
  return at == std::string::npos ? std::string() : entry.substr(at);
}

}  // namespace kesmor::testing

#endif  // KESMOR_TESTS_SUPPORT_SOURCE_DOCUMENTS_H_
