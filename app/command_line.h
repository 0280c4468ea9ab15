// The command line of shoe-runner, parsed with CLI11.
//
// Other front-end files add their own options without touching this one: define, at namespace
// scope in your .cpp file,
//
//     static bool buy = false;
//     static const CommandLineOptions::Registration reg([](CLI::App& app) {
//         app.add_flag("--buy", buy, "Autoplay: spend coins on the cheaper upgrade");
//     });
//
// The callback runs before parsing, so the option shows in --help and is checked like the others.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/app_options.h"

namespace CLI {
class App;
}

class CommandLineOptions {
public:
    using Adder = std::function<void(CLI::App&)>;
    struct Registration {
        explicit Registration(Adder adder) { CommandLineOptions::add(std::move(adder)); }
    };
    static void add(Adder adder);
    static const std::vector<Adder>& all();
};

struct CommandLineResult {
    AppOptions options;
    bool exitNow = false;  // --help was answered, or the line was bad
    int exitCode = 0;
};

// Parses argv. A bad argument prints one line to stderr and gives exit code 2; --help prints the
// option list to stdout and gives 0.
CommandLineResult parseCommandLine(int argc, const char* const* argv);
