// The one header of services the game may call: screen, keyboard, clock,
// random source and sound. Nothing here knows which backend runs.
#pragma once
#include <optional>
#include <string>

#include "shared/file_place.h"

// How a print ends: a line end, nothing (the cursor stays behind the text), or a
// move to the next 14-column print zone.
enum class PrintEnd { lineEnd, none, nextZone };

void setGraphicsMode();
void clearScreen();
void setColor(float colour);
// An omitted value keeps the cursor's current row or column.
void locate(std::optional<int> row, std::optional<int> column = std::nullopt);
void printText(const std::string& text, PrintEnd end = PrintEnd::lineEnd);
void printNumber(float number, PrintEnd end = PrintEnd::lineEnd);

// Real coordinates, radii and colours are rounded half to even; colour -1 is the
// text colour; pixels off the screen are skipped.
void plotPoint(float x, float y, float colour);
void drawLine(float x1, float y1, float x2, float y2, float colour);
void fillBox(float x1, float y1, float x2, float y2, float colour);
void drawCircle(float x, float y, float radius, float colour);
void floodFill(float x, float y, float fill, float border);

// "" when no key waits; else one key: its character, or "\0" and the scan code.
std::string pollKey();
std::string readLine(const std::string& prompt);
std::string inputItem(const std::string& prompt);

void waitSeconds(float seconds);
void pauseSteps(float steps);
float randomUnit();
void seedFromClock();

void playMusic(const std::string& text);

[[noreturn]] void endProgram();
[[noreturn]] void fatalError(const std::string& message);

// fatalError, with the place it stands for recorded beside the message.
[[noreturn]] void fatalErrorAt(const std::string& message, const FilePlace& place);
