// What the window program makes of errors that the X server reports.
#pragma once

// SDL ends a wait on window events by sending its window an event over a second
// connection. When that wait ends on the program's last event, the window can
// be gone before the server takes the send, and the error it reports arrives as
// SDL closes that connection, where Xlib's default handler would end the program
// with status 1. Such a send is no fault; every other error is handled as
// before. Called before SDL starts, which hands back to this handler on its way
// out.
void tolerateSendsToGoneWindows();
