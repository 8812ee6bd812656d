// The key decoder: the escape sequences of each terminal family, UTF-8 and lone bytes.
#include "platform/key_decoder.h"

#include <array>
#include <optional>

#include "base/cp437.h"

namespace kesmor {
namespace {

constexpr char kEsc = '\x1b';
constexpr std::size_t kLongestSequence = 32;

enum Modifier : unsigned { kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8 };

// The PC scan codes of one key: alone (or with Shift where the PC gives the same code), with
// Shift, with Ctrl and with Alt.
struct PcKey {
  uint8_t normal, shift, ctrl, alt;
};

enum Key {
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kHome,
  kUp,
  kPageUp,
  kLeft,
  kRight,
  kEnd,
  kDown,
  kPageDown,
  kInsert,
  kDelete,
};

constexpr PcKey kPcKeys[] = {
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A},
    {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C},
    {0x47, 0x47, 0x77, 0x97}, {0x48, 0x48, 0x8D, 0x98}, {0x49, 0x49, 0x84, 0x99},
    {0x4B, 0x4B, 0x73, 0x9B}, {0x4D, 0x4D, 0x74, 0x9D}, {0x4F, 0x4F, 0x75, 0x9F},
    {0x50, 0x50, 0x91, 0xA0}, {0x51, 0x51, 0x76, 0xA1}, {0x52, 0x52, 0x92, 0xA2},
    {0x53, 0x53, 0x93, 0xA3},
};

// A terminal key and the modifiers it was sent with.
struct TerminalKey {
  Key key;
  unsigned modifiers = 0;
};

uint8_t ScanCode(TerminalKey key) {
  const PcKey& pc = kPcKeys[key.key];
  if (key.modifiers & (kAlt | kMeta)) return pc.alt;
  if (key.modifiers & kCtrl) return pc.ctrl;
  if (key.modifiers & kShift) return pc.shift;
  return pc.normal;
}

// The keys of "ESC [ n ~" in the vt220 family (xterm, tmux, screen, the Linux console, rxvt), by
// n. rxvt and the Linux console send Shift+F3 to Shift+F10 as the keys F13 to F20; their Shift+F1
// and Shift+F2 are the same bytes as F11 and F12 and read as those.
struct TildeName {
  int number;
  TerminalKey key;
};
constexpr TildeName kTildeKeys[] = {
    {1, {kHome}},        {7, {kHome}},        {2, {kInsert}},      {3, {kDelete}},
    {4, {kEnd}},         {8, {kEnd}},         {5, {kPageUp}},      {6, {kPageDown}},
    {11, {kF1}},         {12, {kF2}},         {13, {kF3}},         {14, {kF4}},
    {15, {kF5}},         {17, {kF6}},         {18, {kF7}},         {19, {kF8}},
    {20, {kF9}},         {21, {kF10}},        {23, {kF11}},        {24, {kF12}},
    {25, {kF3, kShift}}, {26, {kF4, kShift}}, {28, {kF5, kShift}}, {29, {kF6, kShift}},
    {31, {kF7, kShift}}, {32, {kF8, kShift}}, {33, {kF9, kShift}}, {34, {kF10, kShift}},
};

std::optional<TerminalKey> TildeKey(int number) {
  for (const TildeName& name : kTildeKeys) {
    if (name.number == number) return name.key;
  }
  return std::nullopt;
}

// The keys named by the final letter of "ESC [ 1 ; m X" or "ESC O X".
struct LetterName {
  char final;
  Key key;
};
constexpr LetterName kLetterKeys[] = {
    {'A', kUp},  {'B', kDown}, {'C', kRight}, {'D', kLeft}, {'H', kHome},
    {'F', kEnd}, {'P', kF1},   {'Q', kF2},    {'R', kF3},   {'S', kF4},
};

std::optional<TerminalKey> LetterKey(char final) {
  for (const LetterName& name : kLetterKeys) {
    if (name.final == final) return TerminalKey{name.key};
  }
  return std::nullopt;
}

// xterm's modifier parameter: 1 + Shift 1, Alt 2, Ctrl 4, Meta 8.
unsigned ModifierParameter(int parameter) {
  return parameter > 1 ? static_cast<unsigned>(parameter - 1) : 0;
}

// The scan codes Alt gives with the character keys, by the character's byte; 0 where the PC has
// none.
constexpr std::array<uint8_t, 128> kAltScanCodes = [] {
  constexpr uint8_t kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                    0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                    0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  struct Pair {
    char byte;
    uint8_t scan;
  };
  // The other keys; 8 and 127 are Backspace (as BS or DEL), 9 Tab and 13 Enter.
  constexpr Pair kOthers[] = {
      {'0', 0x81},  {'-', 0x82}, {'=', 0x83},  {'[', 0x1A}, {']', 0x1B}, {';', 0x27},
      {'\'', 0x28}, {'`', 0x29}, {'\\', 0x2B}, {',', 0x33}, {'.', 0x34}, {'/', 0x35},
      {8, 0x0E},    {127, 0x0E}, {9, 0xA5},    {13, 0x1C},
  };
  std::array<uint8_t, 128> codes{};
  for (int i = 0; i < 26; ++i) {
    codes['a' + i] = kLetters[i];
    codes['A' + i] = kLetters[i];
    // Ctrl+Alt+letter arrives as ESC and the control byte; the PC gives Alt+letter. Ctrl+C stays
    // the keyboard break. (Backspace, Tab and Enter below take their own codes.)
    if (i + 1 != 3) codes[i + 1] = kLetters[i];
  }
  for (int i = 0; i < 9; ++i) codes['1' + i] = static_cast<uint8_t>(0x78 + i);
  for (const Pair& other : kOthers) codes[static_cast<uint8_t>(other.byte)] = other.scan;
  return codes;
}();

uint8_t AltScanCode(uint8_t byte) { return byte < kAltScanCodes.size() ? kAltScanCodes[byte] : 0; }

void Extended(uint8_t scan_code, std::vector<int>& codes) {
  codes.push_back(0);
  codes.push_back(scan_code);
}

// The key code of one byte outside escape sequences and UTF-8.
void PlainByte(uint8_t byte, std::vector<int>& codes) {
  if (byte == 3) {
    codes.push_back(kKeyBreak);
  } else if (byte == 127) {
    codes.push_back(8);  // Backspace as DEL
  } else if (byte == 0) {
    Extended(0x03, codes);  // Ctrl+@
  } else {
    codes.push_back(byte);
  }
}

// Decodes a UTF-8 character at the start of `bytes`: its length and the key code, or 0 when it is
// unfinished.
std::size_t Utf8Character(std::string_view bytes, bool complete, std::vector<int>& codes) {
  auto lead = static_cast<uint8_t>(bytes[0]);
  std::size_t length = lead >= 0xF0 && lead < 0xF8   ? 4
                       : lead >= 0xE0 && lead < 0xF0 ? 3
                       : lead >= 0xC2 && lead < 0xE0 ? 2
                                                     : 0;
  if (length == 0) {
    codes.push_back(kKeyRefused);
    return 1;
  }
  char32_t character = lead & (0x3F >> (length - 1));
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) {
      if (complete) break;
      return 0;
    }
    auto next = static_cast<uint8_t>(bytes[i]);
    if ((next & 0xC0) != 0x80) {
      codes.push_back(kKeyRefused);
      return i;
    }
    character = (character << 6) | (next & 0x3F);
    if (i + 1 == length) {
      std::optional<uint8_t> byte = UnicodeToCp437(character);
      codes.push_back(byte ? *byte : kKeyRefused);
      return length;
    }
  }
  codes.push_back(kKeyRefused);
  return bytes.size();
}

// The outcome of reading an escape sequence.
struct Sequence {
  std::size_t length = 0;  // 0: unfinished
  std::optional<TerminalKey> key;
  int code = -1;  // a plain key code instead of an extended key (the keypad's Enter and digits)
};

// "ESC [ ..." starting at bytes[0] == ESC.
Sequence ControlSequence(std::string_view bytes) {
  Sequence sequence;
  std::size_t at = 2;
  if (at < bytes.size() && bytes[at] == '[') {  // Linux console F1 to F5: ESC [ [ A to E
    if (at + 1 >= bytes.size()) return sequence;
    sequence.length = at + 2;
    char final = bytes[at + 1];
    if (final >= 'A' && final <= 'E')
      sequence.key = TerminalKey{static_cast<Key>(kF1 + final - 'A')};
    return sequence;
  }
  std::vector<int> parameters;
  bool plain = true;  // digits and semicolons only
  int number = -1;
  for (; at < bytes.size(); ++at) {
    auto byte = static_cast<uint8_t>(bytes[at]);
    if (byte >= '0' && byte <= '9') {
      number = (number < 0 ? 0 : number) * 10 + (byte - '0');
      if (number > 9999) number = 9999;
    } else if (byte == ';') {
      parameters.push_back(number);
      number = -1;
    } else if (byte >= 0x30 && byte <= 0x3F) {
      plain = false;  // private markers and sub-parameters: not a key we know
    } else {
      break;
    }
  }
  if (number >= 0 || !parameters.empty()) parameters.push_back(number);
  // rxvt's '$' ends a sequence of its own (Shift with a vt220 key); elsewhere 0x20 to 0x2F are
  // intermediate bytes before the final one.
  if (at < bytes.size() && bytes[at] == '$' && plain && !parameters.empty()) {
    sequence.length = at + 1;
    if (auto key = TildeKey(parameters[0])) {
      key->modifiers |= kShift;
      sequence.key = key;
    }
    return sequence;
  }
  while (at < bytes.size() && static_cast<uint8_t>(bytes[at]) >= 0x20 &&
         static_cast<uint8_t>(bytes[at]) <= 0x2F) {
    plain = false;
    ++at;
  }
  if (at >= bytes.size()) return sequence;
  sequence.length = at + 1;
  char final = bytes[at];
  if (!plain) return sequence;
  int first = parameters.empty() ? -1 : parameters[0];
  unsigned modifiers = parameters.size() > 1 ? ModifierParameter(parameters[1]) : 0;
  std::optional<TerminalKey> key;
  switch (final) {
    case '~':
    case '^':
    case '@':
      key = TildeKey(first);
      if (key && final == '^') key->modifiers |= kCtrl;           // rxvt
      if (key && final == '@') key->modifiers |= kCtrl | kShift;  // rxvt
      break;
    case 'a':
    case 'b':
    case 'c':
    case 'd':  // rxvt Shift+arrow
      key = LetterKey(static_cast<char>(final - 'a' + 'A'));
      if (key) key->modifiers |= kShift;
      break;
    case 'Z':  // Shift+Tab
      sequence.code = 0x100 | 0x0F;
      return sequence;
    default:
      if (parameters.size() <= 2 && (first <= 1)) key = LetterKey(final);
      break;
  }
  if (key) {
    key->modifiers |= modifiers;
    sequence.key = key;
  }
  return sequence;
}

// The numeric keypad in application mode: the final byte of "ESC O X" and the character it stands
// for.
struct KeypadKey {
  char final;
  int code;
};
constexpr KeypadKey kKeypadKeys[] = {
    {'p', '0'}, {'q', '1'}, {'r', '2'}, {'s', '3'}, {'t', '4'}, {'u', '5'},
    {'v', '6'}, {'w', '7'}, {'x', '8'}, {'y', '9'}, {'j', '*'}, {'k', '+'},
    {'l', ','}, {'m', '-'}, {'n', '.'}, {'o', '/'}, {'X', '='}, {'M', 13},  // Enter
};

// "ESC O ..." starting at bytes[0] == ESC.
Sequence Ss3Sequence(std::string_view bytes) {
  Sequence sequence;
  std::size_t at = 2;
  int number = 0;
  while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9') {
    number = number * 10 + (bytes[at] - '0');
    if (number > 99) number = 99;
    ++at;
  }
  if (at >= bytes.size()) return sequence;
  sequence.length = at + 1;
  char final = bytes[at];
  if (final >= 'a' && final <= 'd') {  // rxvt Ctrl+arrow
    sequence.key = LetterKey(static_cast<char>(final - 'a' + 'A'));
    if (sequence.key) sequence.key->modifiers |= kCtrl;
    return sequence;
  }
  for (const KeypadKey& key : kKeypadKeys) {
    if (key.final == final) {
      sequence.code = key.code;
      return sequence;
    }
  }
  sequence.key = LetterKey(final);
  if (sequence.key) sequence.key->modifiers |= ModifierParameter(number);
  return sequence;
}

Sequence EscapeSequence(std::string_view bytes) {
  if (bytes[1] == '[') return ControlSequence(bytes);
  return Ss3Sequence(bytes);
}

void EmitSequence(const Sequence& sequence, bool alt, std::vector<int>& codes) {
  if (sequence.key) {
    TerminalKey key = *sequence.key;
    if (alt) key.modifiers |= kAlt;
    Extended(ScanCode(key), codes);
  } else if (sequence.code >= 0x100) {
    Extended(static_cast<uint8_t>(sequence.code & 0xFF), codes);
  } else if (sequence.code >= 0) {
    codes.push_back(sequence.code);
  }
}

}  // namespace

std::size_t KeyDecoder::DecodeOne(bool complete, std::vector<int>& codes) const {
  std::string_view bytes = pending_;
  auto first = static_cast<uint8_t>(bytes[0]);
  if (first >= 0x80) return Utf8Character(bytes, complete, codes);
  if (first != kEsc) {
    PlainByte(first, codes);
    return 1;
  }
  if (bytes.size() == 1) {
    if (!complete) return 0;
    codes.push_back(27);
    return 1;
  }
  // ESC ESC [ ... and ESC ESC O ...: Alt with a key that sends a sequence (rxvt, older xterms).
  bool alt = bytes[1] == kEsc;
  std::string_view rest = alt ? bytes.substr(1) : bytes;
  if (alt && rest.size() == 1) {
    if (!complete) return 0;
    codes.push_back(27);  // Escape pressed twice
    return 1;
  }
  if (rest[1] == '[' || rest[1] == 'O') {
    Sequence sequence = EscapeSequence(rest);
    if (sequence.length == 0 && rest.size() > kLongestSequence) {
      return bytes.size();  // garbage that never ends: drop it
    }
    if (sequence.length == 0) {
      if (!complete) return 0;
      if (rest.size() == 2 && !alt) {  // ESC [ or ESC O alone: Alt+[ or Alt+O
        Extended(AltScanCode(static_cast<uint8_t>(rest[1])), codes);
      }
      return bytes.size();
    }
    EmitSequence(sequence, alt, codes);
    return sequence.length + (alt ? 1 : 0);
  }
  if (alt) {
    codes.push_back(27);
    return 1;
  }
  // ESC followed by a character: that character with Alt.
  if (uint8_t scan = AltScanCode(static_cast<uint8_t>(bytes[1]))) {
    Extended(scan, codes);
    return 2;
  }
  codes.push_back(27);
  return 1;
}

std::vector<int> KeyDecoder::Feed(std::string_view bytes) {
  pending_.append(bytes);
  std::vector<int> codes;
  while (!pending_.empty()) {
    std::size_t used = DecodeOne(false, codes);
    if (used == 0) break;
    pending_.erase(0, used);
  }
  return codes;
}

std::vector<int> KeyDecoder::Expire() {
  std::vector<int> codes;
  while (!pending_.empty()) {
    std::size_t used = DecodeOne(true, codes);
    pending_.erase(0, used);
  }
  return codes;
}

}  // namespace kesmor
