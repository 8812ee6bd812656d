// The terminal's codes from terminfo or plain ANSI, filled in, and each byte's glyph.
#include "platform/terminal_codes.h"

#include <curses.h>
#include <langinfo.h>
#include <term.h>

#include <algorithm>
#include <cctype>
#include <optional>

#include "base/cp437.h"
#include "base/latin_charsets.h"

namespace kesmor {
namespace {

std::string Fill(const std::string& capability, int first, int second = 0) {
  if (capability.empty()) return {};
  // tiparm only reads the string, but its prototype predates const.
  const char* filled = tiparm(capability.c_str(), first, second);
  return filled ? std::string(filled) : std::string();
}

}  // namespace

std::string WithoutPadding(std::string_view capability) {
  // "$<5>" and "$<50/*>" ask tputs for delays that only real hardware terminals needed; the bytes
  // are written directly, so the requests must go.
  std::string out;
  for (std::size_t i = 0; i < capability.size(); ++i) {
    if (capability.substr(i, 2) == "$<") {
      std::size_t end = capability.find('>', i);
      if (end != std::string_view::npos &&
          capability.substr(i + 2, end - i - 2).find_first_not_of("0123456789.*/") ==
              std::string_view::npos) {
        i = end;
        continue;
      }
    }
    out += capability[i];
  }
  return out;
}

namespace {

std::string Capability(const char* name) {
  const char* value = tigetstr(name);
  // tigetstr answers (char*)-1 for a name that is not a string capability.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  const char* not_a_string = reinterpret_cast<const char*>(-1);
  if (value == nullptr || value == not_a_string) return {};
  return WithoutPadding(value);
}

}  // namespace

TerminalCodes TerminalCodes::Ansi() {
  TerminalCodes codes;
  codes.cup = "\x1b[%i%p1%d;%p2%dH";
  codes.cuf = "\x1b[%p1%dC";
  codes.cub = "\x1b[%p1%dD";
  codes.cuu = "\x1b[%p1%dA";
  codes.cud = "\x1b[%p1%dB";
  codes.cub1 = "\b";
  codes.el = "\x1b[K";
  codes.clear = "\x1b[H\x1b[2J";
  codes.sgr0 = "\x1b[m";
  codes.setaf = "\x1b[3%p1%dm";
  codes.setab = "\x1b[4%p1%dm";
  codes.bold = "\x1b[1m";
  codes.blink = "\x1b[5m";
  codes.rev = "\x1b[7m";
  codes.smul = "\x1b[4m";
  codes.civis = "\x1b[?25l";
  codes.cnorm = "\x1b[?25h";
  return codes;
}

TerminalCodes TerminalCodes::FromTerminfo(int fd, const char* term) {
  TerminalCodes codes = Ansi();
  codes.charset = CharsetOfCodeset(nl_langinfo(CODESET));
  int error = 0;
  if (setupterm(term, fd, &error) != OK) return codes;
  codes.cup = Capability("cup");
  codes.cuf = Capability("cuf");
  codes.cub = Capability("cub");
  codes.cuu = Capability("cuu");
  codes.cud = Capability("cud");
  codes.cub1 = Capability("cub1");
  codes.hpa = Capability("hpa");
  codes.vpa = Capability("vpa");
  codes.el = Capability("el");
  codes.rep = Capability("rep");
  codes.clear = Capability("clear");
  codes.sgr0 = Capability("sgr0");
  codes.setaf = Capability("setaf");
  codes.setab = Capability("setab");
  codes.bold = Capability("bold");
  codes.blink = Capability("blink");
  codes.rev = Capability("rev");
  codes.smul = Capability("smul");
  codes.civis = Capability("civis");
  codes.cnorm = Capability("cnorm");
  codes.smcup = Capability("smcup");
  codes.rmcup = Capability("rmcup");
  codes.rmam = Capability("rmam");
  codes.smam = Capability("smam");
  codes.bel = Capability("bel");
  if (codes.charset == Charset::kAscii) {
    codes.acsc = Capability("acsc");
    codes.smacs = Capability("smacs");
    codes.rmacs = Capability("rmacs");
    if (codes.smacs.empty() || codes.rmacs.empty()) codes.acsc.clear();
  }
  int colours = tigetnum("colors");
  codes.colours = codes.setaf.empty() || codes.setab.empty() || colours < 8 ? 0 : colours;
  codes.back_colour_erase = tigetflag("bce") > 0;
  codes.pending_wrap = tigetflag("xenl") > 0 || tigetflag("am") <= 0;
  // Everything needed is copied; filling in parameters needs no loaded terminal.
  del_curterm(cur_term);
  cur_term = nullptr;
  // Without cursor addressing nothing can be drawn (the caller refuses such a terminal); without a
  // clear code the common codes are the best guess.
  if (codes.cup.empty() || codes.clear.empty()) {
    TerminalCodes ansi = Ansi();
    ansi.charset = codes.charset;
    ansi.addresses_cursor = !codes.cup.empty();
    return ansi;
  }
  return codes;
}

std::string TerminalCodes::MoveTo(int row, int column) const {
  return Fill(cup, row - 1, column - 1);
}
std::string TerminalCodes::Forward(int count) const { return Fill(cuf, count); }
std::string TerminalCodes::Back(int count) const { return Fill(cub, count); }
std::string TerminalCodes::Up(int count) const { return Fill(cuu, count); }
std::string TerminalCodes::Down(int count) const { return Fill(cud, count); }
std::string TerminalCodes::ToColumn(int column) const { return Fill(hpa, column - 1); }
std::string TerminalCodes::ToRow(int row) const { return Fill(vpa, row - 1); }
std::string TerminalCodes::Repeat(char character, int count) const {
  return Fill(rep, static_cast<unsigned char>(character), count);
}
std::string TerminalCodes::Foreground(int colour) const { return Fill(setaf, colour); }
std::string TerminalCodes::Background(int colour) const { return Fill(setab, colour); }

namespace {

// The codeset's name in capitals without its punctuation: "iso-8859-1" is ISO88591.
std::string CodesetKey(const std::string& codeset) {
  std::string name;
  for (char c : codeset) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  return name;
}

}  // namespace

Charset TextCharsetOfCodeset(const std::string& codeset) {
  const std::string name = CodesetKey(codeset);
  if (name == "ISO88591" || name == "LATIN1") return Charset::kLatin1;
  if (name == "ISO885915" || name == "LATIN9") return Charset::kLatin9;
  return CharsetOfCodeset(codeset);
}

Charset CharsetOfCodeset(const std::string& codeset) {
  const std::string name = CodesetKey(codeset);
  if (name == "UTF8") return Charset::kUtf8;
  if (name == "IBM437" || name == "CP437" || name == "437") return Charset::kCp437;
  return Charset::kAscii;
}

void AppendGlyph(uint8_t character, Charset charset, std::string* out) {
  // Code page 437's letters and signs at 80h to 9Fh without their accents: Ç ü é ... ¢ £ ¥ ₧ ƒ.
  static constexpr char kUnaccented[] = "CueaaaaceeeiiiAAEaAooouuyOUcLYPf";
  switch (charset) {
    case Charset::kUtf8:
      AppendUtf8(Cp437ToUnicode(character), out);
      return;
    case Charset::kCp437:
      // The terminal would act on control bytes instead of showing their glyphs, and an 8-bit
      // one on 80h to 9Fh as C1 controls (9Bh, the cent sign, is CSI on the Linux console).
      if (character >= 0x80 && character <= 0x9F) {
        out->push_back(kUnaccented[character - 0x80]);
        return;
      }
      if (character >= 32 && character != 127) {
        out->push_back(static_cast<char>(character));
        return;
      }
      break;
    case Charset::kLatin1:
    case Charset::kLatin9: {
      const std::optional<uint8_t> byte = UnicodeToLatin(
          Cp437ToUnicode(character),
          charset == Charset::kLatin1 ? LatinCharset::kLatin1 : LatinCharset::kLatin9);
      if (byte && ((*byte >= 32 && *byte < 127) || *byte >= 0xA0)) {
        out->push_back(static_cast<char>(*byte));
        return;
      }
      break;
    }
    case Charset::kAscii:
      break;
  }
  out->push_back(Cp437ToAscii(character));
}

}  // namespace kesmor
