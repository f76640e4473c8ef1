// What winhost sees of the platform's help engine: the text of the topic its
// window shows, and whether it is still open.
#pragma once

#include <string>

namespace tessary::winhost {

// The first line of the topic the help engine's window shows once it has
// one, waiting up to `milliseconds`; empty when no topic appears.
std::string helpTopicTitle(int milliseconds);
// True once the help engine's window has gone, waiting up to `milliseconds`.
bool helpClosed(int milliseconds);

// winhost help show FILE.hlp TOPIC...   opens each topic in turn, prints
//                                        "topic N: TITLE", then quits help
// winhost help window                    prints "help: TITLE" of the topic
//                                        shown, or "help: none"
// Returns the exit status.
int runHelpCommand(int argc, char** argv);

}  // namespace tessary::winhost
