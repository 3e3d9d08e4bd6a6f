// An X server of a test's own (Xvfb) for the window program's tests.
#pragma once
#include <sys/types.h>

#include <string>

// An X server on the first free display; DISPLAY names it while it lives.
class VirtualDisplay {
public:
    // `screen` as Xvfb takes it: WIDTHxHEIGHTxDEPTH.
    explicit VirtualDisplay(const std::string& screen = "800x600x24");
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    bool ready() const { return !name_.empty(); }

private:
    pid_t pid_ = -1;
    std::string name_;
};
