// When the window backend lets SDL read the display's events, and how long its
// sound device stays open once quiet.
#include <gtest/gtest.h>

#include <limits>
#include <thread>

#include "platform/sdl/audio.h"
#include "platform/sdl/event_pump.h"
#ifdef VEXTREL_X11_EVENTS
#include <SDL_syswm.h>
#include <X11/Xutil.h>

#include "platform/sdl/x11_events.h"
#include "platform/sdl/x11_picture.h"
#include "support/x_display.h"
#endif

namespace {
constexpr double never = std::numeric_limits<double>::infinity();

const char* name(PumpStep step) {
    constexpr const char* names[] = {"none", "askDisplay", "pump"};
    return names[int(step)];
}

TEST(SdlEventPump, PumpsWhenTheDisplayMayHoldEventsAndAsksItsSocketOtherwise) {
    struct Case {
        const char* what;
        PumpSigns signs;
        PumpStep expected;
    };
    const Case cases[] = {
        {"an unwatched display pumps at every look",
         {.secondsSinceCheck = 0.001, .secondsSincePump = 0.001},
         PumpStep::pump},
        {"a watched display with nothing to show asks its socket",
         {.secondsSinceCheck = 0.001, .secondsSincePump = 0.001, .watched = true},
         PumpStep::askDisplay},
        {"events already in Xlib's queue",
         {.secondsSinceCheck = 0.002, .secondsSincePump = 0.05, .watched = true, .queued = true},
         PumpStep::pump},
        {"a present or a pump's events since the last pump",
         {.secondsSinceCheck = 0.002,
          .secondsSincePump = 0.05,
          .watched = true,
          .displayUsed = true},
         PumpStep::pump},
        {"just short of the fallback",
         {.secondsSinceCheck = 0.002, .secondsSincePump = 0.0999, .watched = true},
         PumpStep::askDisplay},
        {"at the fallback",
         {.secondsSinceCheck = 0.002, .secondsSincePump = 0.1, .watched = true},
         PumpStep::pump},
        {"never pumped",
         {.secondsSinceCheck = never, .secondsSincePump = never, .watched = true},
         PumpStep::pump},
        // Within a millisecond of the last look nothing is asked, whatever waits.
        {"too soon, unwatched",
         {.secondsSinceCheck = 0.0009, .secondsSincePump = 1},
         PumpStep::none},
        {"too soon, with queued events",
         {.secondsSinceCheck = 0.0009,
          .secondsSincePump = 1,
          .watched = true,
          .displayUsed = true,
          .queued = true},
         PumpStep::none},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(name(pumpStep(c.signs)), name(c.expected)) << "case=" << c.what;
    }
}

// Tunes as (start, end) on the backend's clock, one after another: the time
// from which the device may close after the last of them.
double closeAfter(std::initializer_list<std::pair<double, double>> tunes) {
    QuietSpells spells;
    double closeAt = never;
    for (const auto& [start, end] : tunes) {
        noteTuneStart(spells, start);
        closeAt = noteTuneEnd(spells, end);
    }
    return closeAt;
}

TEST(SdlSoundDevice, ClosesSoonAfterARareTuneAndKeepsTwoSecondsBetweenCloseOnes) {
    const double grace = 4.0 * 512 / 44100;
    struct Case {
        const char* what;
        std::initializer_list<std::pair<double, double>> tunes;
        double closeAt;
    };
    const Case cases[] = {
        {"the first tune, soon after the start", {{1.5, 2}}, 4},
        {"the first tune, long after the start", {{3, 3.5}}, 3.5 + grace},
        {"the title's notes, one every few seconds",
         {{3, 3.2}, {8.6, 8.8}, {14.2, 14.4}},
         14.4 + grace},
        {"a tune right after a rare one", {{3, 3.5}, {4, 6}}, 8},
        {"a rare tune after close ones", {{1, 2}, {3, 4}, {7, 7.5}}, 7.5 + grace},
        // Only a quiet spell longer than the wait makes a tune rare.
        {"a quiet spell of exactly the wait", {{1, 2}, {4, 5}}, 7},
        {"a quiet spell just over the wait", {{1, 2}, {4.01, 5}}, 5 + grace},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(closeAfter(c.tunes), c.closeAt, 1e-9) << "case=" << c.what;
    }
}

#ifdef VEXTREL_X11_EVENTS
// SDL's own wait wakes when another thread adds an event to its queue (the
// benchmark's keys and closes, SDL's device notices); a wait on the display's
// socket must too, and once woken it must not stay woken.
TEST(WindowEvents, AnEventFromAnotherThreadEndsAWaitOnTheDisplay) {
    const VirtualDisplay display;
    ASSERT_TRUE(display.ready());
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("events", 0, 0, 64, 48, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        const auto events = X11Events::open(window);
        ASSERT_NE(events, nullptr);
        // What the window's creation sent first, so that the socket is quiet.
        while (events->readable(200)) SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

        std::thread([] {
            SDL_Event event{};
            event.type = SDL_USEREVENT;
            SDL_PushEvent(&event);
        }).join();
        // A wait of ten seconds: without the wake-up it would end empty.
        EXPECT_TRUE(events->readable(10000));
        EXPECT_FALSE(events->readable(0));
        EXPECT_TRUE(SDL_HasEvent(SDL_USEREVENT));
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
}
// Before any picture reaches it the window is black as it maps, not whatever
// lay under it (the X server's root pattern here).
TEST(WindowPicture, AWindowIsBlackFromItsMapOn) {
    const VirtualDisplay display;
    ASSERT_TRUE(display.ready());
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("black", 0, 0, 64, 48, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
    Display* x = info.info.x11.display;
    // A white desktop, so that a window showing what lies under it is not black.
    const Window root = DefaultRootWindow(x);
    XSetWindowBackground(x, root, WhitePixel(x, DefaultScreen(x)));
    XClearWindow(x, root);
    blackUntilDrawn(window);
    SDL_ShowWindow(window);
    XImage* image = XGetImage(x, info.info.x11.window, 0, 0, 64, 48, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    int lit = 0;
    for (int y = 0; y < 48; ++y)
        for (int column = 0; column < 64; ++column) lit += XGetPixel(image, column, y) != 0;
    XDestroyImage(image);
    EXPECT_EQ(lit, 0);
    SDL_DestroyWindow(window);
    SDL_Quit();
}
#endif
}  // namespace
