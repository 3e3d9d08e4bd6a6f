// The screen's text as a screen reader should say it, for the page's text mirror.
#pragma once
#include <string>
#include <vector>

// Lines read back from the screen (UTF-8, one per text row) as lines to be read
// aloud: blanks collapsed and blank rows left out; a phrase's hidden letters
// spelled out, a bar as "blank"; cells that hold no character (pictures) left
// out of a line with text, and a run of rows holding only pictures said once as
// "(picture)".
std::vector<std::string> spokenLines(const std::vector<std::string>& readBack);
