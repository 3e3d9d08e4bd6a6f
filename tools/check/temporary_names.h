// The names of --fix's temporaries, the same on every system: temporaryPrefix
// and six random letters or digits.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

bool isTemporaryName(const std::string& name);
std::string randomTemporaryName();
// The entries of `folders` named as temporaries, in name order.
std::vector<std::filesystem::path> temporaryNamedIn(
    const std::vector<std::filesystem::path>& folders);
