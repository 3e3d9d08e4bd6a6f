// Reading a line with echo and editing, and reading one item of an answer.
#include "platform/line_input.h"

#include "platform/keyboard.h"
#include "platform/raster.h"
#include "platform/screen.h"
#include "platform/services.h"

// Works on its own copy of the line. Keys of two bytes, the scan codes, and empty keys change
// nothing.
LineEdit editLine(LineEdit line, const std::string& key) {
    if (key.size() != 1) return line;
    const auto code = static_cast<unsigned char>(key[0]);
    if (code == '\r') {
        line.finished = true;
    } else if (code == '\b') {
        // Backspace on an empty line does nothing; pop_back there would be undefined.
        if (!line.text.empty()) line.text.pop_back();
    } else if (code == 27) {
        // Escape empties the line but does not end it.
        line.text.clear();
    } else if ((code >= 32 || code == '\t') && line.text.size() < lineLimit) {
        line.text += key;
    }
    return line;
}

// Blanks around the item are dropped: ` 12 ` gives `12`. Quotes protect commas, so `"a,b"` gives
// `a,b`, while a bare `a,b` gives nothing because the comma counts as more text. A blank line is
// an empty item, not a failure.
std::optional<std::string> parseItem(const std::string& line) {
    const size_t begin = line.find_first_not_of(" \t");
    if (begin == std::string::npos) return "";
    std::string item;
    size_t rest;
    if (line[begin] == '"') {
        const size_t close = line.find('"', begin + 1);
        // Without a closing quote the whole rest of the line is the item, trailing blanks
        // included.
        if (close == std::string::npos) return line.substr(begin + 1);
        item = line.substr(begin + 1, close - begin - 1);
        rest = close + 1;
    } else {
        rest = line.find(',', begin);
        // With no comma `rest` is npos, and substr stops at the line's end.
        item = line.substr(begin, rest - begin);
        item.erase(item.find_last_not_of(' ') + 1);
    }
    if (rest != std::string::npos && line.find_first_not_of(' ', rest) != std::string::npos)
        return std::nullopt;
    return item;
}

namespace {
// Where the typed characters lie: the line's first cell may be the pending one
// past the row's end, and it moves up as the screen scrolls.
struct TypedLine {
    int startRow;
    int startColumn;

    // Counts cells from the top left of the screen, row after row. A start column of textColumns +
    // 1 thus puts the first character in column 1 of the next row.
    TextPosition cell(size_t index) const {
        const long linear = long(startRow - 1) * textColumns + (startColumn - 1) + long(index);
        // Rounds down for negative values too, where plain division would round toward zero. Once
        // scrolling has moved the start above the screen, cell -1 must be the last column of row
        // 0, not a cell of row 1.
        const long row = linear >= 0 ? linear / textColumns : (linear + 1) / textColumns - 1;
        return {int(row) + 1, int(linear - row * textColumns) + 1};
    }

    // Taken from the last character's cell, not the next one, so that after a full row the cursor
    // stays pending past its end and nothing scrolls before another character comes.
    TextPosition cursorAfter(size_t length) const {
        if (length == 0) return {startRow, startColumn};
        const TextPosition last = cell(length - 1);
        return {last.row, last.column + 1};
    }
};

void redraw(TextScreen& screen, TypedLine& typed, const std::string& before,
            const std::string& after) {
    // Cells up to the first difference are already right and stay untouched.
    size_t same = 0;
    while (same < before.size() && same < after.size() && before[same] == after[same]) ++same;
    for (size_t i = same; i < after.size(); ++i) {
        if (typed.cell(i).row > textRows) {
            // One row is enough, as each step moves on by one cell. Lowering `startRow` along with
            // the picture keeps every later cell() call true.
            scrollUp(screen.frame, cellHeight);
            --typed.startRow;
        }
        const TextPosition at = typed.cell(i);
        const auto code = static_cast<unsigned char>(after[i] == '\t' ? ' ' : after[i]);
        drawCell(screen.frame, at.row, at.column, code, screen.colour);
    }
    for (size_t i = after.size(); i < before.size(); ++i) {
        const TextPosition at = typed.cell(i);
        // Cells that have scrolled off the top can no longer be blanked.
        if (at.row >= 1) drawCell(screen.frame, at.row, at.column, ' ', screen.colour);
    }
    const TextPosition cursor = typed.cursorAfter(after.size());
    screen.row = cursor.row;
    screen.column = cursor.column;
}

void showInputCursor(TextScreen& screen) {
    Frame& frame = screen.frame;
    int row = screen.row, column = screen.column;
    // A full row: the next character goes to the next row, or scrolls from the last.
    if (column > textColumns && row < textRows) {
        ++row;
        column = 1;
    } else if (column > textColumns) {
        column = textColumns;
    }
    // An unchanged cursor must not raise the generation, or each pass would count as new drawing.
    if (frame.inputCursorShown && frame.inputCursorRow == row &&
        frame.inputCursorColumn == column && frame.inputCursorColour == screen.colour)
        return;
    frame.inputCursorShown = true;
    frame.inputCursorRow = row;
    frame.inputCursorColumn = column;
    frame.inputCursorColour = uint8_t(screen.colour);
    ++frame.generation;
}

void hideInputCursor(Frame& frame) {
    frame.inputCursorShown = false;
    ++frame.generation;
}
}  // namespace

std::string readLine(const std::string& prompt) {
    printText(prompt, PrintEnd::none);
    TextScreen& screen = platformScreen();
    // Taken after the prompt is printed, so editing cannot reach back into it.
    TypedLine typed{screen.row, screen.column};
    LineEdit line;
    while (!line.finished) {
        showInputCursor(screen);
        const std::string before = line.text;
        line = editLine(line, waitForKey());
        redraw(screen, typed, before, line.text);
    }
    hideInputCursor(screen.frame);
    newRow(screen);
    return line.text;
}

std::string inputItem(const std::string& prompt) {
    for (;;) {
        // An answer with more than one item is refused, and the prompt is printed again with the
        // next try.
        if (auto item = parseItem(readLine(prompt))) return *item;
        printText("Redo from start");
    }
}
