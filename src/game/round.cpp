// One round: the board with the hidden phrase, then letter after letter until the
// phrase is uncovered or the sixth miss completes the figure.
#include "game/round.h"

#include <string>

#include "game/figure.h"
#include "game/game_text.h"
#include "platform/services.h"

namespace {

const std::string hiddenLetter = "\x16";
const std::string alphabetStrip =
    "A  B  C  D  E  F  G  H  I  J  K  L  M  N  O  P  Q  R  S  T  U  V  W  X  Y  Z";
const std::string missTune = "o1l16dp64o0l16g";
const std::string lastMissTune = "o1l16dp64o0l16go0l16mlmbbdo0l16mlmbbdo0l16mlmbbdo0l16mlmbbdo0l16";
const std::string hitClick = "o4l16c";
constexpr int lastMiss = 6;
constexpr int phraseRow = 6;
constexpr int promptRow = 10;
constexpr int echoColumn = 18;
constexpr float ruleColour = 10;

struct RoundState {
    int letterCount = 0;
    int hitCount = 0;
    int missCount = 0;
    std::string usedLetters;
};

bool isLetter(char c) { return c >= 'A' && c <= 'Z'; }

void printLabelled(int row, const std::string& label, const std::string& value, float valueColour) {
    locate(row, 1);
    setColor(15);
    printText(label, PrintEnd::none);
    setColor(valueColour);
    printText(upperCased(value));
}

void drawBoard(const GameState& state, RoundState& round) {
    clearScreen();
    printLabelled(27, "Player's Name: ", state.guesserName, 10);
    // "Catergory" is how the board has always spelt it; players know it so.
    printLabelled(28, "Catergory: ", state.category, 13);
    drawGallows();
    drawLine(1, 11, 610, 11, ruleColour);
    locate(2, 1);
    setColor(14);
    printText(alphabetStrip);
    setColor(15);
    drawLine(1, 32, 610, 32, ruleColour);

    for (int i = 1; i <= int(state.phraseLength); ++i) {
        // Past the end of the text a character is empty, as a substring would be.
        const std::string character =
            size_t(i) <= state.phrase.size() ? state.phrase.substr(size_t(i) - 1, 1) : "";
        locate(phraseRow, i);
        if (!character.empty() && isLetter(character[0])) {
            setColor(12);
            printText(hiddenLetter);
            setColor(15);
            ++round.letterCount;
        } else {
            printText(character);
        }
    }
}

// Polls until a letter arrives; Esc ends the program, every other key is dropped.
char awaitLetter() {
    for (;;) {
        const std::string key = upperCased(pollKey());
        if (key.size() == 1 && isLetter(key[0])) return key[0];
        if (key == escKey) endProgram();
    }
}

// Waits out the message on the row below the prompt, then blanks it.
void clearMessage() {
    waitSeconds(1);
    locate(std::nullopt, 1);
    printText(std::string(30, ' '));
}

}  // namespace

void playRound(GameState& state) {
    RoundState round;
    drawBoard(state, round);

    for (;;) {
        locate(promptRow, 1);
        printText("Guess a letter: [ ]");
        const char guess = awaitLetter();
        const std::string guessText(1, guess);
        locate(promptRow, echoColumn);
        setColor(14);
        printText(guessText);
        setColor(15);
        pauseSteps(7000);

        if (round.usedLetters.find(guess) != std::string::npos) {
            printText(guessText, PrintEnd::none);
            printText(" has been used!!!", PrintEnd::none);
            clearMessage();
        } else if (state.phrase.find(guess) == std::string::npos) {
            printText("No ", PrintEnd::none);
            printText(guessText, PrintEnd::none);
            printText("'s in puzzle!", PrintEnd::none);
            ++round.missCount;
            playMusic(round.missCount == lastMiss ? lastMissTune : missTune);
            drawFigurePart(round.missCount, 15, 0);
            if (round.missCount == lastMiss) {
                state.roundResult = "lost";
                return;
            }
            clearMessage();
        } else {
            // Every occurrence, left to right, each with its own click.
            for (size_t foundAt = state.phrase.find(guess); foundAt != std::string::npos;
                 foundAt = state.phrase.find(guess, foundAt + 1)) {
                locate(phraseRow, int(foundAt) + 1);
                printText(guessText);
                playMusic(hitClick);
                pauseSteps(3000);
                ++round.hitCount;
            }
        }

        round.usedLetters += guess;
        if (round.hitCount == round.letterCount) {
            state.roundResult = "won";
            return;
        }
        setColor(0);
        locate(2, alphabetColumn(guess));
        printText(" ");
        setColor(15);
    }
}
