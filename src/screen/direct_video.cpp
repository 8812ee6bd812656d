#include "screen/direct_video.h"

#include "shell/program.h"

namespace kesmor {
namespace {

int CellOffset(const VideoState& video, int row, int column) {
  return ((row - 1) * video.screen_columns + (column - 1)) * 2;
}

// The write buffer's place in the screen memory. A multitasker's shadow buffer stands for page 0:
// what it holds is what the operator sees, so its start is the screen memory's start.
int BufferStart(const VideoState& video) {
  return (static_cast<int>(video.buffer_segment) - static_cast<int>(video.page_base)) * 16;
}

void PutCell(Program& program, int offset, uint8_t character, uint16_t attribute) {
  std::span<uint8_t> memory = program.platform.screen.bytes();
  int at = BufferStart(program.video) + offset;
  if (at < 0 || static_cast<std::size_t>(at) + 1 >= memory.size()) return;
  memory[at] = character;
  if ((attribute & kKeepAttributes) == 0) memory[at + 1] = static_cast<uint8_t>(attribute);
}

void WriteFrom(Program& program, int offset, uint16_t attribute, std::string_view text) {
  text = text.substr(0, kMaxDirectText);
  if (text.empty()) return;
  for (char character : text) {
    PutCell(program, offset, static_cast<uint8_t>(character), attribute);
    offset += 2;
  }
  program.video.write_position = static_cast<uint16_t>(offset);
}

void FillFrom(Program& program, int offset, int rows, int columns, uint16_t attribute,
              uint8_t character) {
  if (rows <= 0 || columns <= 0) return;
  const int row_step = (program.video.screen_columns - columns) * 2;
  for (int r = 0; r < rows; ++r) {
    if (r > 0) offset += row_step;
    for (int c = 0; c < columns; ++c) {
      PutCell(program, offset, character, attribute);
      offset += 2;
    }
  }
  program.video.write_position = static_cast<uint16_t>(offset);
}

}  // namespace

void WriteAt(Program& program, int row, int column, uint16_t attribute, std::string_view text) {
  WriteFrom(program, CellOffset(program.video, row, column), attribute, text);
}

void WriteCentred(Program& program, int row, int left, int right, uint16_t attribute,
                  std::string_view text) {
  text = text.substr(0, kMaxDirectText);
  int span = left + right + 1 - static_cast<int>(text.size());
  int column = span >= 0 ? span / 2 : -((1 - span) / 2);  // rounded down for negative spans too
  WriteAt(program, row, column, attribute, text);
}

void WriteContinue(Program& program, uint16_t attribute, std::string_view text) {
  WriteFrom(program, program.video.write_position, attribute, text);
}

void FillBox(Program& program, int row, int column, int rows, int columns, uint16_t attribute,
             uint8_t character) {
  FillFrom(program, CellOffset(program.video, row, column), rows, columns, attribute, character);
}

void FillContinue(Program& program, int rows, int columns, uint16_t attribute, uint8_t character) {
  FillFrom(program, program.video.write_position, rows, columns, attribute, character);
}

void SaveBox(Program& program, int row, int column, int rows, int columns,
             std::span<uint8_t> buffer) {
  std::span<const uint8_t> memory = program.platform.screen.bytes();
  const int start = BufferStart(program.video);
  std::size_t next = 0;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      int at = start + CellOffset(program.video, row + r, column + c);
      bool on_screen = at >= 0 && static_cast<std::size_t>(at) + 1 < memory.size();
      if (next + 2 > buffer.size()) return;
      buffer[next] = on_screen ? memory[at] : ' ';
      buffer[next + 1] = on_screen ? memory[at + 1] : 0x07;
      next += 2;
    }
  }
}

void RestoreBox(Program& program, int row, int column, int rows, int columns,
                std::span<const uint8_t> buffer) {
  std::size_t next = 0;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      if (next + 2 > buffer.size()) return;
      PutCell(program, CellOffset(program.video, row + r, column + c), buffer[next],
              buffer[next + 1]);
      next += 2;
    }
  }
}

void SetWritePosition(Program& program, int row, int column) {
  program.video.write_position = static_cast<uint16_t>(CellOffset(program.video, row, column));
}

void SelectWritePage(Program& program, int page) {
  VideoState& video = program.video;
  if (page < 0 || page > video.max_page) return;
  video.write_page = static_cast<uint8_t>(page);
  video.buffer_segment = static_cast<uint16_t>(video.page_base + page * (video.page_length / 16));
}

void SetDisplayPage(Program& program, int page) {
  if (page < 0 || page > program.video.max_page) return;
  program.platform.screen.set_visible_page(page);
}

void PlaceCursor(Program& program, int row, int column) {
  program.platform.screen.SetCursor(row, column, program.video.write_page);
}

uint16_t ReadCursorShape(const Program& program) { return program.platform.screen.cursor_shape(); }

}  // namespace kesmor
